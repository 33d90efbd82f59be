// Tests of the Vantrel codec through its C interface: stream layout, byte
// order, line and largest-count cuts, refusals, capacity limits, round trips.
#include "vantrel.h"
#include "vantrel_variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Variant = VantrelVariant;
// The shared variant table under a local name. Tests that loop over it cover a variant added to
// the table without being edited themselves.
constexpr const auto& kVariants = kVantrelVariants;

// Linear search that returns a reference into the table itself. An unknown name throws, which
// GoogleTest reports as a failure of the running test, so a misspelt name in a case table cannot
// pass unnoticed.
const Variant& variantNamed(std::string_view name) {
  for (const Variant& v : kVariants) {
    if (name == v.name) return v;
  }
  throw std::invalid_argument(std::string(name));
}

// A write is noticed only if it changes this value, so samples and counts used where untouchedFrom
// matters should differ from 0xA5.
constexpr uint8_t kUntouched = 0xA5;
// Longer than several of the widest records (RLE32_L32 takes 8 bytes), so a small overrun lands in
// owned memory and is reported by the test instead of corrupting the heap. It also keeps data()
// non-null for a capacity of 0.
constexpr size_t kGuardBytes = 64;

// A destination of `capacity` bytes followed by a guard zone; the codec is told
// only the capacity, so any byte it writes into the guard is an overrun.
struct GuardedBuffer {
  // Inside the initialisers `capacity` is the parameter, so the size of bytes does not depend on
  // the order in which the members are declared.
  explicit GuardedBuffer(size_t capacity) : capacity(capacity), bytes(capacity + kGuardBytes, kUntouched) {}

  uint8_t* data() { return bytes.data(); }
  // The codec takes 32-bit sizes, so a capacity must fit in uint32_t; the largest used here is
  // 16,777,215.
  uint32_t cap() const { return static_cast<uint32_t>(capacity); }
  Bytes head(size_t n) const { return Bytes(bytes.begin(), bytes.begin() + n); }
  // Bytes [from, capacity + guard) still hold the fill pattern.
  bool untouchedFrom(size_t from) const {
    // The scan runs to the end of the guard, so from = 0 proves that nothing was written at all,
    // and from = n proves that writing ended at or before n.
    return std::all_of(bytes.begin() + from, bytes.end(), [](uint8_t b) { return b == kUntouched; });
  }

  size_t capacity;
  Bytes bytes;
};

// Repeats whole samples, not bytes: {0x12, 0x34} three times gives six bytes.
Bytes repeat(const Bytes& sample, size_t times) {
  Bytes out;
  out.reserve(sample.size() * times);
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), sample.begin(), sample.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The longest stream an input can give is one record per sample: 16 bytes of RLE16_L16 are 8
// samples, hence 8 records of 4 bytes, 32 in all. Dividing first drops a partial sample at the
// end.
uint32_t worstCase(const Variant& v, const Bytes& input) {
  return static_cast<uint32_t>(input.size() / v.sampleBytes * v.recordBytes());
}

// Encodes with the byte order currently set, so callers choose the flag beforehand. The buffer
// holds the worst case, so capacity is no reason for a refusal; a refused input comes back as an
// empty vector, which callers have to check or compare.
Bytes encodeAll(const Variant& v, const Bytes& input, uint32_t lineWidth) {
  Bytes out(worstCase(v, input));
  const uint32_t n = v.encode(input.data(), static_cast<uint32_t>(input.size()), lineWidth, out.data(),
                              static_cast<uint32_t>(out.size()));
  out.resize(n);
  return out;
}

// One parsed record, with the count already turned into a number whatever its stored byte order.
struct Record {
  Bytes sample;
  uint32_t count;
};

// Reads a stream the way the layout defines it, independently of the decoders.
std::vector<Record> parseRecords(const Variant& v, const Bytes& stream, int32_t flag) {
  std::vector<Record> records;
  // Bytes after the last whole record are ignored here, so the caller checks that the length is a
  // multiple of the record size.
  for (size_t at = 0; at + v.recordBytes() <= stream.size(); at += v.recordBytes()) {
    Record r{Bytes(stream.begin() + at, stream.begin() + at + v.sampleBytes), 0};
    for (uint32_t k = 0; k < v.countBytes; ++k) {
      // Count bytes are folded in from the most significant down. Flag 0 stores them in that
      // order; flag 1 stores them reversed, so reading starts at the last one. With flag 1, a
      // stored 03 00 is read as 00 then 03, giving 3.
      const uint32_t byte = stream[at + v.sampleBytes + (flag == 0 ? k : v.countBytes - 1 - k)];
      r.count = (r.count << 8) | byte;
    }
    records.push_back(r);
  }
  return records;
}

// The byte order is state inside the library that outlives a call. Each test therefore starts from
// flag 0, and TearDown puts it back even when a test ended early on a failed ASSERT.
class Vantrel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetEndianness(0), 0); }
  void TearDown() override { SetEndianness(0); }
};

// ---------------------------------------------------------------------------
// Exact streams

struct StreamCase {
  const char* variant;
  // Counted in samples, not bytes: a run is cut wherever the sample index reaches a multiple of
  // it.
  uint32_t lineWidth;
  // The value passed to SetEndianness: 0 puts the most significant count byte first, 1 the least
  // significant.
  int32_t flag;
  Bytes input;
  Bytes stream;
};

const Bytes kAA{0xAA};

// Streams worked out by hand. A run of 300 one-byte samples with one-byte counts gives 255 + 45,
// stored as FF and 2D. With lineWidth 256, 512 samples give 255 + 1 for each line, because
// counting restarts at the line start; with lineWidth 254, 510 samples give 254 + 254 + 2.
const std::vector<StreamCase>& streamCases() {
  // Built on the first call, when the tests are running, so kAA is already initialised by then.
  static const std::vector<StreamCase> cases = {
      // A run of 56 78 cut at the line start.
      {"RLE16_L16", 4, 0, concat({repeat({0x12, 0x34}, 3), repeat({0x56, 0x78}, 5)}),
       {0x12, 0x34, 0x00, 0x03, 0x56, 0x78, 0x00, 0x01, 0x56, 0x78, 0x00, 0x04}},
      {"RLE16_L16", 4, 1, concat({repeat({0x12, 0x34}, 3), repeat({0x56, 0x78}, 5)}),
       {0x12, 0x34, 0x03, 0x00, 0x56, 0x78, 0x01, 0x00, 0x56, 0x78, 0x04, 0x00}},
      {"RLE8_L8", 1000, 0, repeat({0x00}, 300), {0x00, 0xFF, 0x00, 0x2D}},
      {"RLE8_L24", 1000, 0, {0x07, 0x07, 0x07, 0x09}, {0x07, 0x00, 0x00, 0x03, 0x09, 0x00, 0x00, 0x01}},
      {"RLE8_L24", 1000, 1, {0x07, 0x07, 0x07, 0x09}, {0x07, 0x03, 0x00, 0x00, 0x09, 0x01, 0x00, 0x00}},
      // Largest count: exactly M is one record, M + 1 adds a record with count 1.
      {"RLE8_L8", 1000, 0, repeat(kAA, 255), {0xAA, 0xFF}},
      {"RLE8_L8", 1000, 0, repeat(kAA, 256), {0xAA, 0xFF, 0xAA, 0x01}},
      {"RLE8_L8", 1000, 0, repeat(kAA, 510), {0xAA, 0xFF, 0xAA, 0xFF}},
      {"RLE16_L16", 70000, 0, repeat({1, 2}, 65535), {1, 2, 0xFF, 0xFF}},
      {"RLE16_L16", 70000, 1, repeat({1, 2}, 65536), {1, 2, 0xFF, 0xFF, 1, 2, 0x01, 0x00}},
      {"RLE32_L16", 70000, 0, repeat({1, 2, 3, 4}, 65536), {1, 2, 3, 4, 0xFF, 0xFF, 1, 2, 3, 4, 0x00, 0x01}},
      {"RLE32_L8", 1000, 0, repeat({1, 2, 3, 4}, 256), {1, 2, 3, 4, 0xFF, 1, 2, 3, 4, 0x01}},
      // A largest-count cut that meets a line start never yields a count of 0.
      {"RLE8_L8", 255, 0, repeat(kAA, 765), {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF}},
      {"RLE8_L8", 256, 0, repeat(kAA, 512), {0xAA, 0xFF, 0xAA, 0x01, 0xAA, 0xFF, 0xAA, 0x01}},
      {"RLE8_L8", 254, 0, repeat(kAA, 510), {0xAA, 0xFE, 0xAA, 0xFE, 0xAA, 0x02}},
      // lineWidth 1: one record per sample, equal or not.
      {"RLE16_L8", 1, 0, {1, 2, 1, 2, 3, 4, 3, 4}, {1, 2, 1, 1, 2, 1, 3, 4, 1, 3, 4, 1}},
      // A 4-sample-wide image with one colour per row: one record per row.
      {"RLE32_L8", 4, 0, concat({repeat({9, 8, 7, 6}, 8), repeat({5, 5, 5, 5}, 4)}),
       {9, 8, 7, 6, 4, 9, 8, 7, 6, 4, 5, 5, 5, 5, 4}},
      // One-byte counts read the same in both orders.
      {"RLE24_L8", 3, 0, concat({repeat({1, 2, 3}, 4), {4, 5, 6}}), {1, 2, 3, 3, 1, 2, 3, 1, 4, 5, 6, 1}},
      {"RLE24_L8", 3, 1, concat({repeat({1, 2, 3}, 4), {4, 5, 6}}), {1, 2, 3, 3, 1, 2, 3, 1, 4, 5, 6, 1}},
      // Samples are compared as whole values, never byte by byte in part.
      {"RLE24_L24", 100, 0, {1, 2, 3, 1, 2, 4, 1, 2, 4},
       {1, 2, 3, 0, 0, 1, 1, 2, 4, 0, 0, 2}},
      {"RLE32_L32", 100, 1, repeat({0xDE, 0xAD, 0xBE, 0xEF}, 3), {0xDE, 0xAD, 0xBE, 0xEF, 3, 0, 0, 0}},
      {"RLE32_L24", 2, 0, repeat({0, 0, 0, 0}, 3), {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1}},
  };
  return cases;
}

// Each stream is produced into a destination of exactly its length and
// decodes back to its input.
TEST_F(Vantrel, EncodesExactStreamsAndDecodesThemBack) {
  for (const StreamCase& c : streamCases()) {
    const Variant& v = variantNamed(c.variant);
    SCOPED_TRACE(std::string(c.variant) + " lineWidth " + std::to_string(c.lineWidth) + " flag " +
                 std::to_string(c.flag) + " samples " + std::to_string(c.input.size() / v.sampleBytes));
    ASSERT_EQ(SetEndianness(c.flag), 0);

    GuardedBuffer stream(c.stream.size());
    // The capacity equals the expected length, so an encoder that asked for spare room would fail
    // here.
    ASSERT_EQ(v.encode(c.input.data(), static_cast<uint32_t>(c.input.size()), c.lineWidth, stream.data(),
                       stream.cap()),
              c.stream.size());
    EXPECT_EQ(stream.head(c.stream.size()), c.stream);
    EXPECT_TRUE(stream.untouchedFrom(c.stream.size()));

    GuardedBuffer samples(c.input.size());
    // Decodes the stream from the table, not the one just encoded, so matching mistakes in the
    // encoder and decoder cannot cancel out.
    ASSERT_EQ(v.decode(c.stream.data(), static_cast<uint32_t>(c.stream.size()), samples.data(), samples.cap()),
              c.input.size());
    EXPECT_EQ(samples.head(c.input.size()), c.input);
    EXPECT_TRUE(samples.untouchedFrom(c.input.size()));
  }
}

// ---------------------------------------------------------------------------
// Byte order switch

TEST_F(Vantrel, SetEndiannessAcceptsOnlyZeroAndOne) {
  const Bytes input = concat({repeat({0x12, 0x34}, 3), repeat({0x56, 0x78}, 5)});
  const Bytes bigEndian{0x12, 0x34, 0x00, 0x03, 0x56, 0x78, 0x00, 0x01, 0x56, 0x78, 0x00, 0x04};
  const Bytes littleEndian{0x12, 0x34, 0x03, 0x00, 0x56, 0x78, 0x01, 0x00, 0x56, 0x78, 0x04, 0x00};
  const Variant& v = variantNamed("RLE16_L16");

  for (const int32_t kept : {0, 1}) {
    for (const int32_t refused : {2, -1, INT32_MIN, INT32_MAX}) {
      SCOPED_TRACE("kept " + std::to_string(kept) + " refused " + std::to_string(refused));
      ASSERT_EQ(SetEndianness(kept), 0);
      EXPECT_EQ(SetEndianness(refused), -1);
      // Encoding after the refused call shows that the earlier setting is still in force; the
      // return value alone would not reveal a flag that was changed anyway.
      EXPECT_EQ(encodeAll(v, input, 4), kept == 0 ? bigEndian : littleEndian);
    }
  }
}

TEST_F(Vantrel, DecodingWithTheOtherFlagReadsOtherCounts) {
  const Bytes stream{0xAB, 0xCD, 0x00, 0x03};
  Bytes out(4096);
  ASSERT_EQ(SetEndianness(1), 0);
  // With flag 1 the count bytes 00 03 read as 0x0300 = 768 samples of two bytes, 1536 bytes in
  // all; with flag 0 the same bytes mean 3 samples. The 4096-byte output has room for both, so
  // neither result is a capacity refusal.
  ASSERT_EQ(Decode_RLE16_L16(stream.data(), 4, out.data(), static_cast<uint32_t>(out.size())), 768u * 2);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 768 * 2), repeat({0xAB, 0xCD}, 768));
  ASSERT_EQ(SetEndianness(0), 0);
  EXPECT_EQ(Decode_RLE16_L16(stream.data(), 4, out.data(), static_cast<uint32_t>(out.size())), 3u * 2);
}

// ---------------------------------------------------------------------------
// Refusals

TEST_F(Vantrel, EncodersRefuseBadInputWithoutWriting) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Bytes input(8 * v.sampleBytes, 0x11);
    const uint32_t whole = static_cast<uint32_t>(input.size());
    struct Refusal {
      const char* what;
      const uint8_t* source;
      uint32_t length;
      uint32_t lineWidth;
      bool nullDestination;
    };
    // Each row spoils one argument and keeps the others valid, so a zero result can be put down to
    // that argument. An encoder needs at least two samples, which is why a single one is refused.
    std::vector<Refusal> refusals = {
        {"empty", input.data(), 0, 8, false},
        {"one sample", input.data(), v.sampleBytes, 8, false},
        {"one byte short of two samples", input.data(), 2 * v.sampleBytes - 1, 8, false},
        {"lineWidth 0", input.data(), whole, 0, false},
        {"null source", nullptr, whole, 8, false},
        {"null destination", input.data(), whole, 8, true},
    };
    // With one-byte samples every length is a whole number of samples, so this case exists only
    // for wider ones. For three-byte samples it passes 7 of the 24 input bytes.
    if (v.sampleBytes > 1) refusals.push_back({"partial sample", input.data(), 2 * v.sampleBytes + 1, 8, false});
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.what);
      // Room for the worst case, so a result of 0 cannot come from the capacity.
      GuardedBuffer out(worstCase(v, input));
      EXPECT_EQ(v.encode(r.source, r.length, r.lineWidth, r.nullDestination ? nullptr : out.data(), out.cap()), 0u);
      EXPECT_TRUE(out.untouchedFrom(0));
    }
    EXPECT_EQ(v.encode(input.data(), whole, 8, nullptr, 0), 0u);
  }
}

TEST_F(Vantrel, DecodersRefuseBadStreamsWithoutWriting) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    // Two well-formed records with nonzero counts, so the lengths tried below stay inside the
    // buffer and the contents themselves give no reason to refuse.
    const Bytes stream = repeat(concat({Bytes(v.sampleBytes, 0x22), Bytes(v.countBytes, 0x01)}), 2);
    const uint32_t whole = static_cast<uint32_t>(stream.size());
    struct Refusal {
      const char* what;
      const uint8_t* source;
      uint32_t length;
      bool nullDestination;
    };
    // One byte past a record still holds a complete first record, yet nothing may be written: the
    // length has to be checked before decoding starts.
    const Refusal refusals[] = {
        {"empty", stream.data(), 0, false},
        {"one byte short of a record", stream.data(), v.recordBytes() - 1, false},
        {"one byte past a record", stream.data(), v.recordBytes() + 1, false},
        {"null source", nullptr, whole, false},
        {"null destination", stream.data(), whole, true},
    };
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.what);
      GuardedBuffer out(1024);
      EXPECT_EQ(v.decode(r.source, r.length, r.nullDestination ? nullptr : out.data(), out.cap()), 0u);
      EXPECT_TRUE(out.untouchedFrom(0));
    }
  }
}

// A zero count stops the stream; the samples of the records before it stay.
TEST_F(Vantrel, DecodersRefuseZeroCountKeepingEarlierSamples) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    Bytes good = concat({Bytes(v.sampleBytes, 0x33), Bytes(v.countBytes, 0x00)});
    good.back() = 2;  // big-endian count 2
    const Bytes zero = concat({Bytes(v.sampleBytes, 0x44), Bytes(v.countBytes, 0x00)});
    // The good record after the zero count must leave no trace. A decoder that skipped the bad
    // record and carried on would write four samples instead of two.
    const Bytes stream = concat({good, zero, good});
    GuardedBuffer out(64);
    // The result is 0 although two samples were written, so a caller cannot learn from it how much
    // of the output was filled.
    EXPECT_EQ(v.decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), out.cap()), 0u);
    EXPECT_EQ(out.head(2 * v.sampleBytes), Bytes(2 * v.sampleBytes, 0x33));
    EXPECT_TRUE(out.untouchedFrom(2 * v.sampleBytes));
  }
}

// ---------------------------------------------------------------------------
// Capacity

Bytes runsOfFewColours(const Variant& v, size_t sampleCount, std::mt19937& rng) {
  // Three colours only, so neighbouring runs often share one and merge into a longer run.
  const Bytes palette[] = {Bytes(v.sampleBytes, 0x00), Bytes(v.sampleBytes, 0xFF), repeat({0x5A}, v.sampleBytes)};
  std::uniform_int_distribution<size_t> colour(0, 2);
  // Runs of up to 600 samples pass the largest one-byte count of 255, so those variants have to
  // split them.
  std::uniform_int_distribution<size_t> runLength(1, 600);
  Bytes out;
  while (out.size() < sampleCount * v.sampleBytes) {
    const Bytes& c = palette[colour(rng)];
    // The size is tested again for each sample, which cuts the last run so that the image has
    // exactly sampleCount samples.
    for (size_t n = runLength(rng); n > 0 && out.size() < sampleCount * v.sampleBytes; --n)
      out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

Bytes noise(size_t byteCount, std::mt19937& rng) {
  // Drawn as int and narrowed afterwards, since the standard does not allow uint8_t as the type of
  // this distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes out(byteCount);
  for (uint8_t& b : out) b = static_cast<uint8_t>(byte(rng));
  return out;
}

// Exact capacity succeeds; one byte short gives 0, keeps what fitted and
// never writes past the capacity.
TEST_F(Vantrel, EncodersStopAtTheCapacity) {
  // A fixed seed, so that a failure comes back with the same images on the next run.
  std::mt19937 rng(20240501);
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Bytes input = runsOfFewColours(v, 3000, rng);
    const Bytes stream = encodeAll(v, input, 700);
    // Line cuts alone guarantee this: 3000 samples at width 700 cover five lines, hence at least
    // five records. It ensures that something remains to compare once the last record is dropped.
    ASSERT_GT(stream.size(), 2u * v.recordBytes());

    GuardedBuffer exact(stream.size());
    EXPECT_EQ(v.encode(input.data(), static_cast<uint32_t>(input.size()), 700, exact.data(), exact.cap()),
              stream.size());
    EXPECT_EQ(exact.head(stream.size()), stream);
    EXPECT_TRUE(exact.untouchedFrom(stream.size()));

    GuardedBuffer shortBy1(stream.size() - 1);
    EXPECT_EQ(v.encode(input.data(), static_cast<uint32_t>(input.size()), 700, shortBy1.data(), shortBy1.cap()),
              0u);
    // The encoder writes whole records or none, so one missing byte costs the entire last record.
    // For RLE16_L16 a 20-byte stream with a capacity of 19 keeps 16 bytes.
    const size_t fitted = stream.size() - v.recordBytes();
    EXPECT_EQ(shortBy1.head(fitted), Bytes(stream.begin(), stream.begin() + fitted));
    EXPECT_TRUE(shortBy1.untouchedFrom(fitted));
  }
}

TEST_F(Vantrel, DecodersStopAtTheCapacity) {
  std::mt19937 rng(20240502);
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Bytes input = runsOfFewColours(v, 3000, rng);
    const Bytes stream = encodeAll(v, input, 700);
    const uint32_t streamLength = static_cast<uint32_t>(stream.size());

    GuardedBuffer exact(input.size());
    EXPECT_EQ(v.decode(stream.data(), streamLength, exact.data(), exact.cap()), input.size());
    EXPECT_EQ(exact.head(input.size()), input);
    EXPECT_TRUE(exact.untouchedFrom(input.size()));

    // Filled up to the last whole sample that fits.
    GuardedBuffer shortBy1(input.size() - 1);
    EXPECT_EQ(v.decode(stream.data(), streamLength, shortBy1.data(), shortBy1.cap()), 0u);
    // Unlike the encoder, which drops a whole record, the decoder splits a run and loses just the
    // last sample. With four-byte samples, 12000 bytes into a capacity of 11999 fill 11996.
    const size_t fitted = input.size() - v.sampleBytes;
    EXPECT_EQ(shortBy1.head(fitted), Bytes(input.begin(), input.begin() + fitted));
    EXPECT_TRUE(shortBy1.untouchedFrom(fitted));

    // The pointer is valid, as it points at the guard zone, so the refusal comes from the capacity
    // of 0 and not from a null destination.
    GuardedBuffer none(0);
    EXPECT_EQ(v.decode(stream.data(), streamLength, none.data(), 0), 0u);
    EXPECT_TRUE(none.untouchedFrom(0));
  }
}

// Largest counts of the wide variants, from crafted records: one record of
// 16,777,215 one-byte samples fits exactly or is one sample short; counts whose
// byte total wraps 32 bits are still held to the capacity.
TEST_F(Vantrel, DecodersHonourLargestCounts) {
  // One sample 5A with the count 0xFFFFFF = 16,777,215, the largest that three bytes hold. Its
  // bytes are equal, so it reads the same in both byte orders.
  const Bytes largest24{0x5A, 0xFF, 0xFF, 0xFF};
  GuardedBuffer full(16777215);
  EXPECT_EQ(Decode_RLE8_L24(largest24.data(), 4, full.data(), full.cap()), 16777215u);
  EXPECT_TRUE(std::all_of(full.bytes.begin(), full.bytes.begin() + 16777215, [](uint8_t b) { return b == 0x5A; }));
  EXPECT_TRUE(full.untouchedFrom(16777215));

  GuardedBuffer oneShort(16777214);
  EXPECT_EQ(Decode_RLE8_L24(largest24.data(), 4, oneShort.data(), oneShort.cap()), 0u);
  EXPECT_TRUE(
      std::all_of(oneShort.bytes.begin(), oneShort.bytes.begin() + 16777214, [](uint8_t b) { return b == 0x5A; }));
  EXPECT_TRUE(oneShort.untouchedFrom(16777214));

  struct Overflowing {
    const char* variant;
    Bytes count;  // as stored with flag 0
    uint32_t capacity;
  };
  const Overflowing cases[] = {
      {"RLE32_L24", {0xFF, 0xFF, 0xFF}, 42},
      {"RLE24_L24", {0xFF, 0xFF, 0xFF}, 40},
      {"RLE32_L32", {0xFF, 0xFF, 0xFF, 0xFF}, 64},
      {"RLE32_L32", {0x40, 0x00, 0x00, 0x00}, 64},  // count * 4 wraps to 0
      {"RLE32_L32", {0x40, 0x00, 0x00, 0x01}, 64},  // count * 4 wraps to 4
  };
  // A size check made on a wrapped product would take 0x40000001 samples of four bytes for 4 bytes
  // and accept them. The output must instead be filled up to the capacity and the result be 0.
  for (const Overflowing& c : cases) {
    const Variant& v = variantNamed(c.variant);
    SCOPED_TRACE(c.variant);
    const Bytes stream = concat({Bytes{1, 2, 3, 4}, c.count});
    // Drops leading sample bytes to suit the variant: three-byte samples start at offset 1 and
    // become 2, 3, 4, while four-byte ones keep 1, 2, 3, 4.
    const Bytes record(stream.begin() + (4 - v.sampleBytes), stream.end());
    GuardedBuffer out(c.capacity);
    EXPECT_EQ(v.decode(record.data(), static_cast<uint32_t>(record.size()), out.data(), out.cap()), 0u);
    // The capacity rounded down to whole samples: 42 bytes hold ten four-byte samples, 40 bytes,
    // and 40 bytes hold thirteen three-byte ones, 39 bytes.
    const size_t fitted = c.capacity / v.sampleBytes * v.sampleBytes;
    EXPECT_EQ(out.head(fitted), repeat(Bytes(record.begin(), record.begin() + v.sampleBytes), fitted / v.sampleBytes));
    EXPECT_TRUE(out.untouchedFrom(fitted));
  }
}

// ---------------------------------------------------------------------------
// Round trips

// What makes a stream the encoder's: counts never 0, no record spans a line,
// and two neighbouring records carry the same sample only across a line start
// or after a largest count.
void expectEncoderStructure(const Variant& v, const std::vector<Record>& records, uint32_t lineWidth,
                            size_t sampleCount) {
  // Position in samples, not bytes, of the first sample of the current record.
  size_t at = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // Has to come before the line check, where a count of 0 would make at + r.count - 1 point
    // before the record. A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_GT(r.count, 0u) << "record " << i;
    ASSERT_EQ(at / lineWidth, (at + r.count - 1) / lineWidth) << "record " << i << " spans a line";
    at += r.count;
    if (i + 1 < records.size() && records[i + 1].sample == r.sample) {
      // `at` is already past this record here. For RLE8_L8 at width 256, counts 255, 1, 255 of one
      // colour pass: the first cut follows a largest count, the second falls on sample 256, a line
      // start.
      ASSERT_TRUE(at % lineWidth == 0 || r.count == v.largestCount()) << "record " << i << " not merged";
    }
  }
  EXPECT_EQ(at, sampleCount);
}

TEST_F(Vantrel, EveryVariantRoundTripsRandomImagesInBothByteOrders) {
  std::mt19937 rng(7);
  for (const Variant& v : kVariants) {
    for (int trial = 0; trial < 24; ++trial) {
      // Starts at 2 because encoders refuse a single sample.
      std::uniform_int_distribution<size_t> samples(2, 4000);
      const size_t sampleCount = samples(rng);
      // Every third trial is noise, where runs are mostly short; the others have long runs that
      // reach the line and count cuts.
      const Bytes input = trial % 3 == 0 ? noise(sampleCount * v.sampleBytes, rng) : runsOfFewColours(v, sampleCount, rng);
      // Reaches past the sample count, so some images are narrower than one line and have no line
      // cut at all.
      std::uniform_int_distribution<uint32_t> widths(1, static_cast<uint32_t>(sampleCount) + 3);
      // Width 1 is forced in a quarter of the trials, since a random draw would seldom hit it; it
      // gives one record per sample.
      const uint32_t lineWidth = trial % 4 == 1 ? 1 : widths(rng);
      SCOPED_TRACE(std::string(v.name) + " trial " + std::to_string(trial) + " samples " +
                   std::to_string(sampleCount) + " lineWidth " + std::to_string(lineWidth));

      Bytes streams[2];
      // The flag doubles as the index into streams, and it stays set for the decode below, which
      // must read counts in the order they were written.
      for (const int32_t flag : {0, 1}) {
        ASSERT_EQ(SetEndianness(flag), 0);
        streams[flag] = encodeAll(v, input, lineWidth);
        ASSERT_GT(streams[flag].size(), 0u);
        ASSERT_EQ(streams[flag].size() % v.recordBytes(), 0u);
        expectEncoderStructure(v, parseRecords(v, streams[flag], flag), lineWidth, sampleCount);

        GuardedBuffer out(input.size());
        ASSERT_EQ(v.decode(streams[flag].data(), static_cast<uint32_t>(streams[flag].size()), out.data(), out.cap()),
                  input.size());
        EXPECT_EQ(out.head(input.size()), input);
      }
      // The flag changes the order of count bytes and nothing else.
      Bytes swapped = streams[0];
      // Reverses the count bytes of each record and leaves the sample alone: 12 34 00 03 becomes
      // 12 34 03 00. With one-byte counts nothing moves, so both streams must then be identical.
      for (size_t at = 0; at < swapped.size(); at += v.recordBytes())
        std::reverse(swapped.begin() + at + v.sampleBytes, swapped.begin() + at + v.recordBytes());
      EXPECT_EQ(swapped, streams[1]);
    }
  }
}

}  // namespace
