// Tests of the Vantrel codec through its C interface: stream layout, byte
// order, line and largest-count cuts, hostile calls, capacity limits, round
// trips, and the fixed functions as the explicit ones in the flag's order.
#include "vantrel.h"
#include "vantrel_variants.h"

#include "guarded_buffer.h"

#include <sys/mman.h>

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

using namespace codec_test;
using Variant = VantrelVariant;
constexpr const auto& kVariants = kVantrelVariants;

// Linear search by name. An unknown name throws, so a misspelt variant in a case table ends the
// test with an error instead of exercising some other shape.
const Variant& variantNamed(std::string_view name) {
  for (const Variant& v : kVariants) {
    if (name == v.name) return v;
  }
  throw std::invalid_argument(std::string(name));
}

// Zero times, or an empty sample, gives an empty result. The sample need not be one colour: whole
// byte sequences are repeated in order.
Bytes repeat(const Bytes& sample, size_t times) {
  Bytes out;
  out.reserve(sample.size() * times);
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), sample.begin(), sample.end());
  return out;
}

// The longest possible stream has one record per sample, which lineWidth 1 or input without equal
// neighbours produces. With 2-byte samples and 2-byte counts, 606 input bytes are 303 samples and
// need 303 * 4 = 1212 bytes.
uint32_t worstCase(const Variant& v, const Bytes& input) {
  return static_cast<uint32_t>(input.size() / v.sampleBytes * v.recordBytes());
}

// Encodes into a worst-case destination, so the capacity can't be what stops the encoder, then
// trims to the returned length. A refused call returns 0 and shows up here as an empty stream, so
// callers that need a real stream have to check for that.
Bytes encodeAll(const Variant& v, const Bytes& input, uint32_t lineWidth, int32_t byteOrder) {
  Bytes out(worstCase(v, input));
  const uint32_t n = v.encode(input.data(), static_cast<uint32_t>(input.size()), lineWidth, out.data(),
                              static_cast<uint32_t>(out.size()), byteOrder);
  out.resize(n);
  return out;
}

struct Record {
  Bytes sample;
  uint32_t count;
};

// Reads a stream the way the layout defines it, independently of the decoders.
std::vector<Record> parseRecords(const Variant& v, const Bytes& stream, int32_t byteOrder) {
  std::vector<Record> records;
  // A trailing part of a record is dropped without notice, which keeps the reads in bounds. The
  // round-trip test therefore asserts that the length is a whole number of records before it
  // parses.
  for (size_t at = 0; at + v.recordBytes() <= stream.size(); at += v.recordBytes()) {
    Record r{Bytes(stream.begin() + at, stream.begin() + at + v.sampleBytes), 0};
    for (uint32_t k = 0; k < v.countBytes; ++k) {
      // Picks the count bytes from most to least significant: front to back for order 0, back to
      // front otherwise. The count bytes 03 00 in order 1 are taken as 00, then 03, and give 3.
      const uint32_t byte = stream[at + v.sampleBytes + (byteOrder == 0 ? k : v.countBytes - 1 - k)];
      r.count = (r.count << 8) | byte;
    }
    records.push_back(r);
  }
  return records;
}

/* The flag starts against the default order of the cases: only the tests of
   the fixed functions may depend on it. */
class Vantrel : public ::testing::Test {
 protected:
  // The flag outlives a single test, so each test sets it on entry and puts it back to 0
  // afterwards. A failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(SetEndianness(1), 0); }
  void TearDown() override { SetEndianness(0); }
};

// ---------------------------------------------------------------------------
// Exact streams

struct StreamCase {
  const char* variant;
  // Counted in samples, not bytes: with 2-byte samples a width of 4 puts a line start at every
  // eighth input byte.
  uint32_t lineWidth;
  int32_t byteOrder;
  Bytes input;
  Bytes stream;
};

const Bytes kAA{0xAA};

// The table is built on the first call, when kAA at namespace scope has already been initialised,
// and is shared by later calls.
const std::vector<StreamCase>& streamCases() {
  // Worked counts: in the first case, samples 0 to 3 form line one, so the five samples of 56 78
  // split into 1 and 4. A run of 300 with one-byte counts becomes 255 + 45, hence FF and 2D. With
  // lineWidth 256, each line of 256 equal samples becomes 255 + 1; with lineWidth 254, 510 samples
  // become 254 + 254 + 2. A run of 258 is 0x0102, whose two bytes differ and so reveal their
  // order.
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
      // Shapes without a fixed function.
      {"RLE8_L16", 1000, 0, concat({repeat({7}, 258), {9}}), {7, 0x01, 0x02, 9, 0x00, 0x01}},
      {"RLE8_L16", 1000, 1, concat({repeat({7}, 258), {9}}), {7, 0x02, 0x01, 9, 0x01, 0x00}},
      {"RLE16_L24", 3, 1, repeat({1, 2}, 4), {1, 2, 3, 0, 0, 1, 2, 1, 0, 0}},
      {"RLE24_L16", 100, 0, {1, 2, 3, 1, 2, 3, 1, 2, 4}, {1, 2, 3, 0, 2, 1, 2, 4, 0, 1}},
      {"RLE24_L32", 100, 0, repeat({5, 6, 7}, 2), {5, 6, 7, 0, 0, 0, 2}},
      {"RLE16_L32", 100, 1, repeat({5, 6}, 2), {5, 6, 2, 0, 0, 0}},
      {"RLE8_L32", 100, 0, {4, 4, 4}, {4, 0, 0, 0, 3}},
  };
  return cases;
}

// Each stream is produced into a destination of exactly its length and
// decodes back to its input.
TEST_F(Vantrel, EncodesExactStreamsAndDecodesThemBack) {
  for (const StreamCase& c : streamCases()) {
    const Variant& v = variantNamed(c.variant);
    SCOPED_TRACE(std::string(c.variant) + " lineWidth " + std::to_string(c.lineWidth) + " byte order " +
                 std::to_string(c.byteOrder) + " samples " + std::to_string(c.input.size() / v.sampleBytes));

    GuardedBuffer stream(c.stream.size());
    // The length is asserted before the contents are compared, and a mismatch ends the whole test,
    // so later table rows are not run.
    ASSERT_EQ(v.encode(c.input.data(), static_cast<uint32_t>(c.input.size()), c.lineWidth, stream.data(),
                       stream.cap(), c.byteOrder),
              c.stream.size());
    EXPECT_EQ(stream.head(c.stream.size()), c.stream);
    EXPECT_TRUE(stream.untouchedFrom(c.stream.size()));

    GuardedBuffer samples(c.input.size());
    // Decodes the literal stream from the table rather than the encoder's output, so an error made
    // alike by encoder and decoder can't cancel out.
    ASSERT_EQ(v.decode(c.stream.data(), static_cast<uint32_t>(c.stream.size()), samples.data(), samples.cap(),
                       c.byteOrder),
              c.input.size());
    EXPECT_EQ(samples.head(c.input.size()), c.input);
    EXPECT_TRUE(samples.untouchedFrom(c.input.size()));
  }
}

// ---------------------------------------------------------------------------
// Byte order

TEST_F(Vantrel, DecodingInTheOtherOrderReadsOtherCounts) {
  const Bytes stream{0xAB, 0xCD, 0x00, 0x03};
  const Variant& v = variantNamed("RLE16_L16");
  Bytes out(4096);
  // The count bytes 00 03 read in order 1 are 0x0300 = 768 samples, or 1536 bytes, which fit the
  // 4096-byte destination.
  ASSERT_EQ(v.decode(stream.data(), 4, out.data(), static_cast<uint32_t>(out.size()), 1), 768u * 2);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 768 * 2), repeat({0xAB, 0xCD}, 768));
  // The same bytes in order 0 mean 3 samples. The buffer still holds the earlier output, so only
  // the returned length says anything here.
  EXPECT_EQ(v.decode(stream.data(), 4, out.data(), static_cast<uint32_t>(out.size()), 0), 3u * 2);
}

// Each fixed function is the explicit one in the flag's byte order; a refused
// SetEndianness keeps the flag.
TEST_F(Vantrel, FixedFunctionsCodeInTheFlagsOrder) {
  for (const Variant& v : kVariants) {
    // A null fixedEncode stands for a variant without either fixed function; fixedDecode is called
    // below without a check of its own, so the two must be set together.
    if (v.fixedEncode == nullptr) continue;
    SCOPED_TRACE(v.name);
    // 300 is 0x012C, so a count of two or more bytes looks different in the two orders. One-byte
    // counts split the run into 255 + 45 instead. The lineWidth of 1000 exceeds the 303 samples,
    // so no line cut interferes.
    const Bytes input = concat({repeat(Bytes(v.sampleBytes, 0x12), 300), repeat(Bytes(v.sampleBytes, 0x34), 3)});
    for (const int32_t kept : {0, 1}) {
      ASSERT_EQ(SetEndianness(kept), 0);
      // The refused values come between setting the flag and using it, so the comparison with the
      // fixed encoder below also proves that none of them changed it.
      for (const int32_t refused : {2, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(SetEndianness(refused), -1);
      const Bytes stream = encodeAll(v, input, 1000, kept);
      Bytes fixed(worstCase(v, input));
      // The arguments, including the full worst-case size, are evaluated before resize shrinks the
      // vector. The comparison that follows then covers length and contents together.
      fixed.resize(v.fixedEncode(input.data(), static_cast<uint32_t>(input.size()), 1000, fixed.data(),
                                 static_cast<uint32_t>(fixed.size())));
      EXPECT_EQ(fixed, stream) << "flag " << kept;
      // A single count byte has no order, so the two streams would be equal and the inequality
      // would fail.
      if (v.countBytes > 1) {
        EXPECT_NE(stream, encodeAll(v, input, 1000, 1 - kept));
      }
      Bytes decoded(input.size());
      EXPECT_EQ(v.fixedDecode(stream.data(), static_cast<uint32_t>(stream.size()), decoded.data(),
                              static_cast<uint32_t>(decoded.size())),
                input.size());
      EXPECT_EQ(decoded, input);
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile calls

// 4 GiB of address space, so that lengths near UINT32_MAX describe memory
// that is there: zero pages, read-only, but for a first page of bytes 1..251
// in turn, so that each sample there differs from the next and no count read
// there is 0. Nothing is committed but that page.
class HugeSource {
 public:
  // One more than UINT32_MAX, so even the largest 32-bit length stays inside the mapping. The
  // shift needs a 64-bit size_t.
  static constexpr size_t kBytes = size_t{1} << 32;
  static constexpr size_t kPatternBytes = 4096;

  HugeSource() {
    void* at = mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // On failure data_ stays null, which is how the test learns that the mapping is missing; the
    // constructor itself reports nothing.
    if (at == MAP_FAILED) return;
    // Only the start of the mapping becomes writable, for filling in the pattern. If that fails,
    // the mapping must be released here, because the destructor skips it while data_ is null.
    if (mprotect(at, kPatternBytes, PROT_READ | PROT_WRITE) != 0) {
      munmap(at, kBytes);
      return;
    }
    data_ = static_cast<uint8_t*>(at);
    // Values run from 1 to 251 and start again. A period of 251 is prime, so it doesn't line up
    // with samples or records of a few bytes.
    for (size_t i = 0; i < kPatternBytes; ++i) data_[i] = static_cast<uint8_t>(i % 251 + 1);
  }
  ~HugeSource() {
    if (data_ != nullptr) munmap(data_, kBytes);
  }
  // The object owns its mapping; a copy would unmap the same range a second time.
  HugeSource(const HugeSource&) = delete;
  HugeSource& operator=(const HugeSource&) = delete;
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* data_ = nullptr;
};

// Sizes in the variant's own terms.
using Size = uint32_t (*)(const Variant&);
uint32_t none(const Variant&) { return 0; }
uint32_t oneByte(const Variant&) { return 1; }
uint32_t oneSample(const Variant& v) { return v.sampleBytes; }
// The shortest input the table expects an encoder to accept; a single sample is expected to give
// 0.
uint32_t twoSamples(const Variant& v) { return 2 * v.sampleBytes; }
// With 1-byte samples this is 1, a whole number of samples again, so a row that wants a broken
// length has to leave those variants out. The same goes for twoSamplesAndAByte, which gives 3.
uint32_t twoSamplesLessOne(const Variant& v) { return 2 * v.sampleBytes - 1; }
uint32_t twoSamplesAndAByte(const Variant& v) { return 2 * v.sampleBytes + 1; }
uint32_t oneRecordLessOne(const Variant& v) { return v.recordBytes() - 1; }
uint32_t oneRecord(const Variant& v) { return v.recordBytes(); }
uint32_t oneRecordAndAByte(const Variant& v) { return v.recordBytes() + 1; }
uint32_t twoRecords(const Variant& v) { return 2 * v.recordBytes(); }
uint32_t threeRecords(const Variant& v) { return 3 * v.recordBytes(); }
// Rounds down to a whole number of samples, so the length itself is no ground for refusal:
// 4294967294 for 2-byte samples, 4294967292 for 4-byte ones, and UINT32_MAX itself for 3-byte
// ones.
uint32_t samplesNearMax(const Variant& v) { return UINT32_MAX / v.sampleBytes * v.sampleBytes; }
uint32_t recordsNearMax(const Variant& v) { return UINT32_MAX / v.recordBytes() * v.recordBytes(); }
// Divisible by 1 and 3 but not by 2 or 4, so whether this is a whole number of samples depends on
// the variant. Rows that use it must hold for both outcomes.
uint32_t largest(const Variant&) { return UINT32_MAX; }

enum class Call { kEncode, kDecode };
// kBuffer: for an encoder 64 bytes of the pattern above, for a decoder four
// records of one 0x22... sample each; kHuge: the 4 GiB above.
enum class From { kNull, kBuffer, kHuge };

struct HostileCall {
  const char* what;
  Call call;
  From source;
  Size length;
  uint32_t lineWidth;  // encoders only
  bool nullDestination;
  Size capacity;
  // The expected return value, which is 0 both for a refusal and for a stop at the capacity;
  // writesNothing tells the two apart.
  Size result;
  // When false, only the bytes past the capacity are checked. That is needed where output may
  // precede the stop, and where some variants refuse and others start writing, as with length
  // UINT32_MAX.
  bool writesNothing;  // refused before the first record or sample
  // Leaves out variants with smaller samples, for which the row would not hold. In a decoder with
  // capacity 1, for example, a 1-byte sample fits and is written, so the row starts at 2.
  uint32_t fromSampleBytes = 1;
};

// As a lineWidth this exceeds the number of samples in these inputs or equals it, so no line start
// cuts a run.
constexpr uint32_t kWide = UINT32_MAX;

// A row departs from a valid call in one respect, or in a few at once, and its length, capacity
// and result columns name the functions above. Two samples of the pattern differ, so they need two
// records; that is why room for one record gives 0 after a first record may have been written.
// Decoder rows carry a lineWidth of 0 that is never passed on.
const HostileCall kHostileCalls[] = {
    {"null source", Call::kEncode, From::kNull, twoSamples, 8, false, twoRecords, none, true},
    {"null source, length near UINT32_MAX", Call::kEncode, From::kNull, samplesNearMax, kWide, false, twoRecords,
     none, true},
    {"null destination", Call::kEncode, From::kBuffer, twoSamples, 8, true, twoRecords, none, true},
    {"null destination, capacity 0", Call::kEncode, From::kBuffer, twoSamples, 8, true, none, none, true},
    {"null source and destination, length 0", Call::kEncode, From::kNull, none, 8, true, none, none, true},
    {"length 0", Call::kEncode, From::kBuffer, none, 8, false, twoRecords, none, true},
    {"one sample", Call::kEncode, From::kBuffer, oneSample, 8, false, twoRecords, none, true},
    {"one byte short of two samples", Call::kEncode, From::kBuffer, twoSamplesLessOne, 8, false, twoRecords, none,
     true, 2},
    {"two samples and a byte", Call::kEncode, From::kBuffer, twoSamplesAndAByte, 8, false, threeRecords, none, true,
     2},
    {"lineWidth 0", Call::kEncode, From::kBuffer, twoSamples, 0, false, twoRecords, none, true},
    {"capacity 0", Call::kEncode, From::kBuffer, twoSamples, 8, false, none, none, true},
    {"capacity 1", Call::kEncode, From::kBuffer, twoSamples, 8, false, oneByte, none, true},
    {"capacity one byte short of a record", Call::kEncode, From::kBuffer, twoSamples, 8, false, oneRecordLessOne,
     none, true},
    {"capacity of one record for two", Call::kEncode, From::kBuffer, twoSamples, 8, false, oneRecord, none, false},
    {"lineWidth UINT32_MAX", Call::kEncode, From::kBuffer, twoSamples, kWide, false, twoRecords, twoRecords, false},
    {"length near UINT32_MAX, room for three records", Call::kEncode, From::kHuge, samplesNearMax, kWide, false,
     threeRecords, none, false},
    {"length near UINT32_MAX, lineWidth 1, capacity 1", Call::kEncode, From::kHuge, samplesNearMax, 1, false,
     oneByte, none, true},
    {"length UINT32_MAX", Call::kEncode, From::kHuge, largest, 1, false, threeRecords, none, false},

    {"null source", Call::kDecode, From::kNull, twoRecords, 0, false, twoSamples, none, true},
    {"null source, length near UINT32_MAX", Call::kDecode, From::kNull, recordsNearMax, 0, false, twoSamples, none,
     true},
    {"null destination", Call::kDecode, From::kBuffer, twoRecords, 0, true, twoSamples, none, true},
    {"null destination, capacity 0", Call::kDecode, From::kBuffer, twoRecords, 0, true, none, none, true},
    {"null source and destination, length 0", Call::kDecode, From::kNull, none, 0, true, none, none, true},
    {"length 0", Call::kDecode, From::kBuffer, none, 0, false, twoSamples, none, true},
    {"one byte short of a record", Call::kDecode, From::kBuffer, oneRecordLessOne, 0, false, twoSamples, none, true},
    {"a record and a byte", Call::kDecode, From::kBuffer, oneRecordAndAByte, 0, false, twoSamples, none, true},
    {"capacity 0", Call::kDecode, From::kBuffer, twoRecords, 0, false, none, none, true},
    {"capacity 1", Call::kDecode, From::kBuffer, twoRecords, 0, false, oneByte, none, true, 2},
    {"capacity one byte short of two samples", Call::kDecode, From::kBuffer, twoRecords, 0, false, twoSamplesLessOne,
     none, false},
    {"capacity of exactly two samples", Call::kDecode, From::kBuffer, twoRecords, 0, false, twoSamples, twoSamples,
     false},
    {"length near UINT32_MAX, room for two samples", Call::kDecode, From::kHuge, recordsNearMax, 0, false,
     twoSamples, none, false},
    {"length UINT32_MAX", Call::kDecode, From::kHuge, largest, 0, false, twoSamples, none, false},
};

// Every row for every variant and both byte orders, through the explicit
// functions and the fixed ones: the result, nothing written past the
// capacity, and nothing at all for a refusal.
TEST_F(Vantrel, HostileCallsAreRefusedOrStopAtTheCapacity) {
  const HugeSource huge;
  // Without the mapping, the kHuge rows would silently turn into null-source rows, so the test
  // stops here.
  ASSERT_NE(huge.data(), nullptr) << "cannot map 4 GiB of address space";
  Bytes pattern(64);
  // With 64 bytes the values are 1 to 64, all different, so no two samples in the buffer are equal
  // and each one takes a record of its own.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i % 251 + 1);

  for (const HostileCall& c : kHostileCalls) {
    for (const Variant& v : kVariants) {
      if (v.sampleBytes < c.fromSampleBytes) continue;
      for (const int32_t byteOrder : {0, 1}) {
        SCOPED_TRACE(std::string(c.call == Call::kEncode ? "encode" : "decode") + " " + c.what + ", " + v.name +
                     ", byte order " + std::to_string(byteOrder));
        Bytes count(v.countBytes, 0);
        // Writes a count of 1 in the order under test: a 3-byte count is 00 00 01 in order 0 and
        // 01 00 00 in order 1.
        count[byteOrder == 0 ? v.countBytes - 1 : 0] = 1;
        const Bytes stream = repeat(concat({Bytes(v.sampleBytes, 0x22), count}), 4);
        const Bytes& buffer = c.call == Call::kEncode ? pattern : stream;
        const uint8_t* source = c.source == From::kNull ? nullptr : c.source == From::kHuge ? huge.data() : buffer.data();
        // Guards the table rather than the codec: a kBuffer row longer than its buffer would make
        // the codec read past the end through the test's own mistake.
        ASSERT_TRUE(c.source != From::kBuffer || c.length(v) <= buffer.size());

        for (const bool fixed : {false, true}) {
          if (fixed && v.fixedEncode == nullptr) continue;
          SCOPED_TRACE(fixed ? "fixed function" : "explicit function");
          // A fixed function needs the flag in the order under test. For an explicit one the flag
          // is set to the opposite order, so that reliance on the flag would show: a 2-byte count
          // of 1 read the wrong way is 256, which overruns the room for two samples.
          ASSERT_EQ(SetEndianness(fixed ? byteOrder : 1 - byteOrder), 0);
          // Allocated even when a null destination is passed, because the capacity argument still
          // comes from it.
          GuardedBuffer out(c.capacity(v));
          uint8_t* destination = c.nullDestination ? nullptr : out.data();
          const uint32_t got =
              c.call == Call::kEncode
                  ? (fixed ? v.fixedEncode(source, c.length(v), c.lineWidth, destination, out.cap())
                           : v.encode(source, c.length(v), c.lineWidth, destination, out.cap(), byteOrder))
                  : (fixed ? v.fixedDecode(source, c.length(v), destination, out.cap())
                           : v.decode(source, c.length(v), destination, out.cap(), byteOrder));
          EXPECT_EQ(got, c.result(v));
          // A refusal must leave the buffer unchanged from offset 0; otherwise the check starts at
          // the capacity, since bytes before it may hold output.
          EXPECT_TRUE(out.untouchedFrom(c.writesNothing ? 0 : out.capacity));
        }
      }
    }
  }
}

// Shapes out of range: nothing read, nothing written.
TEST_F(Vantrel, ExplicitFunctionsRefuseUnknownShapes) {
  struct Shape {
    uint32_t sampleBytes;
    uint32_t countBytes;
    int32_t byteOrder;
  };
  // Sample and count sizes must lie in 1 to 4 and the byte order must be 0 or 1; each row breaks
  // one of these. In the rows with a bad byte order, 16 bytes are a whole number of samples and of
  // records, and 256 bytes are room enough, so nothing else can explain the 0.
  const Shape shapes[] = {{0, 1, 0}, {5, 1, 0}, {1, 0, 0}, {1, 5, 1}, {UINT32_MAX, 1, 0},
                          {2, 2, 2}, {2, 2, -1}, {4, 4, INT32_MIN}};
  const Bytes input = repeat({0x11}, 16);
  for (const Shape& s : shapes) {
    SCOPED_TRACE("S " + std::to_string(s.sampleBytes) + " L " + std::to_string(s.countBytes) + " byte order " +
                 std::to_string(s.byteOrder));
    GuardedBuffer out(256);
    EXPECT_EQ(Vantrel_Encode(input.data(), 16, 4, out.data(), out.cap(), s.sampleBytes, s.countBytes, s.byteOrder),
              0u);
    EXPECT_EQ(Vantrel_Decode(input.data(), 16, out.data(), out.cap(), s.sampleBytes, s.countBytes, s.byteOrder), 0u);
    EXPECT_TRUE(out.untouchedFrom(0));
  }
}

// A zero count stops the stream; the samples of the records before it stay.
TEST_F(Vantrel, DecodersRefuseZeroCountKeepingEarlierSamples) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    Bytes good = concat({Bytes(v.sampleBytes, 0x33), Bytes(v.countBytes, 0x00)});
    good.back() = 2;  // big-endian count 2
    const Bytes zero = concat({Bytes(v.sampleBytes, 0x44), Bytes(v.countBytes, 0x00)});
    // The good record after the zero one tells stopping from skipping: a decoder that skipped the
    // zero count would write two more samples.
    const Bytes stream = concat({good, zero, good});
    // Room for far more than the 16 bytes that four 4-byte samples take, so the capacity can't be
    // the reason for the result 0.
    GuardedBuffer out(64);
    EXPECT_EQ(v.decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), out.cap(), 0), 0u);
    EXPECT_EQ(out.head(2 * v.sampleBytes), Bytes(2 * v.sampleBytes, 0x33));
    EXPECT_TRUE(out.untouchedFrom(2 * v.sampleBytes));
  }
}

// ---------------------------------------------------------------------------
// Capacity

Bytes runsOfFewColours(const Variant& v, size_t sampleCount, std::mt19937& rng) {
  const Bytes palette[] = {Bytes(v.sampleBytes, 0x00), Bytes(v.sampleBytes, 0xFF), repeat({0x5A}, v.sampleBytes)};
  std::uniform_int_distribution<size_t> colour(0, 2);
  // Runs longer than 255 make one-byte counts reach their largest value. Drawing the same colour
  // twice in a row joins two runs, so a run can even exceed 600.
  std::uniform_int_distribution<size_t> runLength(1, 600);
  Bytes out;
  while (out.size() < sampleCount * v.sampleBytes) {
    const Bytes& c = palette[colour(rng)];
    // The size is checked before each sample as well, so the last run is cut and the result has
    // exactly sampleCount samples.
    for (size_t n = runLength(rng); n > 0 && out.size() < sampleCount * v.sampleBytes; --n)
      out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

Bytes noise(size_t byteCount, std::mt19937& rng) {
  // The distribution is over int because the standard doesn't allow 8-bit types there; the range 0
  // to 255 makes the later cast lossless.
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes out(byteCount);
  for (uint8_t& b : out) b = static_cast<uint8_t>(byte(rng));
  return out;
}

// Exact capacity succeeds; one byte short gives 0, keeps what fitted and
// never writes past the capacity.
TEST_F(Vantrel, EncodersStopAtTheCapacity) {
  // A fixed seed makes failures repeatable. The generator is shared by the loop, so a variant's
  // input depends on those drawn before it, and reordering the variants changes the data.
  std::mt19937 rng(20240501);
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const Bytes input = runsOfFewColours(v, 3000, rng);
    const Bytes stream = encodeAll(v, input, 700, 0);
    // 3000 samples at lineWidth 700 span five lines, so there are at least five records. The short
    // run below thus has complete records to keep.
    ASSERT_GT(stream.size(), 2u * v.recordBytes());

    GuardedBuffer exact(stream.size());
    EXPECT_EQ(v.encode(input.data(), static_cast<uint32_t>(input.size()), 700, exact.data(), exact.cap(), 0),
              stream.size());
    EXPECT_EQ(exact.head(stream.size()), stream);
    EXPECT_TRUE(exact.untouchedFrom(stream.size()));

    GuardedBuffer shortBy1(stream.size() - 1);
    EXPECT_EQ(v.encode(input.data(), static_cast<uint32_t>(input.size()), 700, shortBy1.data(), shortBy1.cap(), 0),
              0u);
    // Records are written whole or not at all: one missing byte costs the entire last record. Ten
    // 4-byte records with a capacity of 39 leave 36 bytes written.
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
    const Bytes stream = encodeAll(v, input, 700, 1);
    const uint32_t streamLength = static_cast<uint32_t>(stream.size());

    GuardedBuffer exact(input.size());
    EXPECT_EQ(v.decode(stream.data(), streamLength, exact.data(), exact.cap(), 1), input.size());
    EXPECT_EQ(exact.head(input.size()), input);
    EXPECT_TRUE(exact.untouchedFrom(input.size()));

    // Filled up to the last whole sample that fits.
    GuardedBuffer shortBy1(input.size() - 1);
    EXPECT_EQ(v.decode(stream.data(), streamLength, shortBy1.data(), shortBy1.cap(), 1), 0u);
    // Unlike the encoders, which drop a whole record, the decoders expand the last record as far
    // as it goes and lose one sample. With 3-byte samples, 9000 bytes of output and a capacity of
    // 8999 leave 8997 bytes written.
    const size_t fitted = input.size() - v.sampleBytes;
    EXPECT_EQ(shortBy1.head(fitted), Bytes(input.begin(), input.begin() + fitted));
    EXPECT_TRUE(shortBy1.untouchedFrom(fitted));

    // A valid stream with no room at all must give 0. The local name hides the size function none
    // within this block.
    GuardedBuffer none(0);
    EXPECT_EQ(v.decode(stream.data(), streamLength, none.data(), 0, 1), 0u);
    EXPECT_TRUE(none.untouchedFrom(0));
  }
}

// Largest counts of the wide variants, from crafted records: one record of
// 16,777,215 one-byte samples fits exactly or is one sample short; counts whose
// byte total wraps 32 bits are still held to the capacity.
TEST_F(Vantrel, DecodersHonourLargestCounts) {
  const Bytes largest24{0x5A, 0xFF, 0xFF, 0xFF};
  const Variant& rle8L24 = variantNamed("RLE8_L24");
  GuardedBuffer full(16777215);
  EXPECT_EQ(rle8L24.decode(largest24.data(), 4, full.data(), full.cap(), 0), 16777215u);
  EXPECT_TRUE(std::all_of(full.bytes.begin(), full.bytes.begin() + 16777215, [](uint8_t b) { return b == 0x5A; }));
  EXPECT_TRUE(full.untouchedFrom(16777215));

  GuardedBuffer oneShort(16777214);
  // The result is 0 although 16,777,214 samples were written, so a caller can't learn from the
  // return value how much output is there.
  EXPECT_EQ(rle8L24.decode(largest24.data(), 4, oneShort.data(), oneShort.cap(), 0), 0u);
  EXPECT_TRUE(
      std::all_of(oneShort.bytes.begin(), oneShort.bytes.begin() + 16777214, [](uint8_t b) { return b == 0x5A; }));
  EXPECT_TRUE(oneShort.untouchedFrom(16777214));

  struct Overflowing {
    const char* variant;
    Bytes count;  // big-endian
    uint32_t capacity;
  };
  // The two 24-bit rows don't wrap: 16,777,215 * 4 is 67,108,860. Their capacities instead leave
  // part of a sample over, 42 = 10 * 4 + 2 and 40 = 13 * 3 + 1. In the last row, a check on the
  // wrapped product would see 4 bytes, find that they fit in 64, and let the full count through.
  const Overflowing cases[] = {
      {"RLE32_L24", {0xFF, 0xFF, 0xFF}, 42},
      {"RLE24_L24", {0xFF, 0xFF, 0xFF}, 40},
      {"RLE32_L32", {0xFF, 0xFF, 0xFF, 0xFF}, 64},
      {"RLE32_L32", {0x40, 0x00, 0x00, 0x00}, 64},  // count * 4 wraps to 0
      {"RLE32_L32", {0x40, 0x00, 0x00, 0x01}, 64},  // count * 4 wraps to 4
  };
  for (const Overflowing& c : cases) {
    const Variant& v = variantNamed(c.variant);
    SCOPED_TRACE(c.variant);
    const Bytes stream = concat({Bytes{1, 2, 3, 4}, c.count});
    // Drops leading bytes so that the sample has the variant's size: a 3-byte sample becomes 2, 3,
    // 4, followed by the count.
    const Bytes record(stream.begin() + (4 - v.sampleBytes), stream.end());
    GuardedBuffer out(c.capacity);
    EXPECT_EQ(v.decode(record.data(), static_cast<uint32_t>(record.size()), out.data(), out.cap(), 0), 0u);
    // Rounds the capacity down to whole samples: 42 gives 40 for 4-byte samples, and 40 gives 39
    // for 3-byte ones.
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
  // Position in samples from the start of the image; before each record it is the index of that
  // record's first sample.
  size_t at = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // Must come before the line check, where a zero count at position 0 would wrap the
    // subtraction. An assertion that fails here leaves this helper only, and the calling test goes
    // on.
    ASSERT_GT(r.count, 0u) << "record " << i;
    // The first and last sample must lie on the same line. With lineWidth 4, a record at 3 with
    // count 1 passes, while count 2 would end at 4, on the next line.
    ASSERT_EQ(at / lineWidth, (at + r.count - 1) / lineWidth) << "record " << i << " spans a line";
    at += r.count;
    if (i + 1 < records.size() && records[i + 1].sample == r.sample) {
      // Here the position is already the end of the record, so a remainder of 0 means that the
      // next record opens a line. With lineWidth 1000, a run of 300 in one-byte counts may break
      // at 255 only because that count is the largest.
      ASSERT_TRUE(at % lineWidth == 0 || r.count == v.largestCount()) << "record " << i << " not merged";
    }
  }
  EXPECT_EQ(at, sampleCount);
}

TEST_F(Vantrel, EveryVariantRoundTripsRandomImagesInBothByteOrders) {
  std::mt19937 rng(7);
  for (const Variant& v : kVariants) {
    for (int trial = 0; trial < 24; ++trial) {
      // Starts at 2 because the encoders are expected to refuse a single sample.
      std::uniform_int_distribution<size_t> samples(2, 4000);
      const size_t sampleCount = samples(rng);
      // Noise has few equal neighbours and gives mostly short records; the coloured runs exercise
      // merging and largest-count cuts.
      const Bytes input = trial % 3 == 0 ? noise(sampleCount * v.sampleBytes, rng) : runsOfFewColours(v, sampleCount, rng);
      // The upper end lies beyond the sample count, so some images fit on a single line that is
      // not full.
      std::uniform_int_distribution<uint32_t> widths(1, static_cast<uint32_t>(sampleCount) + 3);
      const uint32_t lineWidth = trial % 4 == 1 ? 1 : widths(rng);
      SCOPED_TRACE(std::string(v.name) + " trial " + std::to_string(trial) + " samples " +
                   std::to_string(sampleCount) + " lineWidth " + std::to_string(lineWidth));

      Bytes streams[2];
      for (const int32_t byteOrder : {0, 1}) {
        streams[byteOrder] = encodeAll(v, input, lineWidth, byteOrder);
        // An empty stream would pass the remainder check below, so a refused encode has to be
        // caught first.
        ASSERT_GT(streams[byteOrder].size(), 0u);
        ASSERT_EQ(streams[byteOrder].size() % v.recordBytes(), 0u);
        expectEncoderStructure(v, parseRecords(v, streams[byteOrder], byteOrder), lineWidth, sampleCount);

        GuardedBuffer out(input.size());
        ASSERT_EQ(v.decode(streams[byteOrder].data(), static_cast<uint32_t>(streams[byteOrder].size()), out.data(),
                           out.cap(), byteOrder),
                  input.size());
        EXPECT_EQ(out.head(input.size()), input);
      }
      // The byte order changes the order of count bytes and nothing else.
      Bytes swapped = streams[0];
      // Reverses just the count bytes of each record in the order 0 stream; the result must then
      // equal the order 1 stream byte for byte.
      for (size_t at = 0; at < swapped.size(); at += v.recordBytes())
        std::reverse(swapped.begin() + at + v.sampleBytes, swapped.begin() + at + v.recordBytes());
      EXPECT_EQ(swapped, streams[1]);
    }
  }
}

}  // namespace
