// Tests of the SRLE and flagged-run decoders (vantrel.h) against streams
// built from the layouts of docs/formats.md: exact streams, block and
// record kinds at their limits, malformed streams, capacity limits, hostile
// arguments, and random round trips through a writer of the layout.
#include "vantrel.h"

#include "guarded_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace codec_test;


Bytes repeat(uint8_t byte, size_t times) { return Bytes(times, byte); }

// One coding's decoder with the arguments a case names.
enum class Coding { kSrle, kFlagged8, kFlagged16 };

uint32_t decode(Coding coding, const Bytes& stream, uint8_t* out, uint32_t capacity, int32_t byteOrder = 0) {
  const auto length = static_cast<uint32_t>(stream.size());
  switch (coding) {
    case Coding::kSrle: return Vantrel_DecodeSrle(stream.data(), length, out, capacity);
    case Coding::kFlagged8: return Vantrel_DecodeFlagged(stream.data(), length, out, capacity, 1, byteOrder);
    case Coding::kFlagged16: return Vantrel_DecodeFlagged(stream.data(), length, out, capacity, 2, byteOrder);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Writers of the layouts, from docs/formats.md

// n values V as one flagged record: a single value has the flag and no count.
Bytes flaggedRecord(uint32_t v, uint32_t n, int countBytes) {
  const uint8_t flag = n == 1 ? 0x80 : 0;
  Bytes record;
  record.push_back(countBytes == 1 ? uint8_t(v >> 24) : uint8_t(flag | ((v >> 25) & 0x7F)));
  record.push_back(countBytes == 1 ? uint8_t(flag | ((v >> 17) & 0x7F)) : uint8_t(v >> 16));
  record.push_back(uint8_t(v >> 8));
  record.push_back(uint8_t(v));
  for (int k = countBytes - 1; n > 1 && k >= 0; --k) record.push_back(uint8_t(n >> (8 * k)));
  return record;
}

constexpr uint32_t lostBit(int countBytes) { return countBytes == 1 ? 0x00010000u : 0x01000000u; }

Bytes unitOf(uint32_t v, int32_t byteOrder) {
  Bytes unit(4);
  for (int i = 0; i < 4; ++i) unit[i] = uint8_t(v >> (8 * (byteOrder == 0 ? 3 - i : i)));
  return unit;
}

Bytes units(uint32_t v, size_t n, int32_t byteOrder) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) {
    const Bytes unit = unitOf(v, byteOrder);
    out.insert(out.end(), unit.begin(), unit.end());
  }
  return out;
}

// The SRLE of data: literal and repeat blocks in turn, a full block (255)
// followed by one of its kind; a run of equal bytes goes into a repeat block
// after its first byte ended a literal.
Bytes srleOf(const Bytes& data) {
  Bytes out;
  size_t at = 0;
  while (at < data.size()) {
    size_t literal = 1;
    while (at + literal < data.size() && literal < 255 && data[at + literal] != data[at + literal - 1]) ++literal;
    out.push_back(uint8_t(literal));
    out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + literal));
    at += literal;
    if (literal == 255) continue;
    size_t repeats = 0;
    while (at + repeats < data.size() && data[at + repeats] == data[at - 1]) ++repeats;
    at += repeats;
    for (; repeats >= 255; repeats -= 255) out.push_back(255);
    out.push_back(uint8_t(repeats));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Exact streams

struct StreamCase {
  const char* what;
  Coding coding;
  int32_t byteOrder;
  Bytes stream;
  Bytes decoded;
};

std::vector<StreamCase> streamCases() {
  Bytes literal255(255);
  for (size_t i = 0; i < literal255.size(); ++i) literal255[i] = uint8_t(i);
  return {
      {"the example of docs/formats.md", Coding::kSrle, 0, {0x01, 0x41, 0x02, 0x02, 0x42, 0x43},
       {0x41, 0x41, 0x41, 0x42, 0x43}},
      {"a repeat of 0 between literals", Coding::kSrle, 0, {0x02, 1, 2, 0x00, 0x01, 3}, {1, 2, 3}},
      {"a full literal is followed by a literal", Coding::kSrle, 0, concat({{0xFF}, literal255, {0x02, 9, 9}}),
       concat({literal255, {9, 9}})},
      {"the stream ends after a full literal", Coding::kSrle, 0, concat({{0xFF}, literal255}), literal255},
      {"a full repeat is followed by a repeat", Coding::kSrle, 0, {0x01, 7, 0xFF, 0x03}, repeat(7, 259)},
      {"a full repeat, then a repeat of 0 and a literal", Coding::kSrle, 0, {0x01, 7, 0xFF, 0x00, 0x01, 8},
       concat({repeat(7, 256), {8}})},
      // rgb888 00 R G B, red's lowest bit not carried.
      {"a flagged run, 8-bit count, big-endian", Coding::kFlagged8, 0, {0x00, 0x7F, 0x80, 0x40, 0x03},
       units(0x00FE8040, 3, 0)},
      {"a flagged run, 8-bit count, little-endian", Coding::kFlagged8, 1, {0x00, 0x7F, 0x80, 0x40, 0x03},
       units(0x00FE8040, 3, 1)},
      {"a single value, 8-bit counts", Coding::kFlagged8, 0, {0x00, 0x89, 0x34, 0x56}, units(0x00123456, 1, 0)},
      {"a run of 255 then a single value", Coding::kFlagged8, 1, {0x01, 0x02, 0x03, 0x04, 0xFF, 0x05, 0x86, 0x07, 0x08},
       concat({units(0x01040304, 255, 1), units(0x050C0708, 1, 1)})},
      // argb8888 A R G B, alpha's lowest bit not carried.
      {"a flagged run, 16-bit count", Coding::kFlagged16, 0, {0x7F, 0x10, 0x20, 0x30, 0x01, 0x00},
       units(0xFE102030, 256, 0)},
      {"a single value, 16-bit counts", Coding::kFlagged16, 1, {0xC0, 0x11, 0x22, 0x33}, units(0x80112233, 1, 1)},
      {"two equal singles stay two values", Coding::kFlagged16, 0, {0x80, 1, 2, 3, 0x80, 1, 2, 3},
       units(0x00010203, 2, 0)},
  };
}

// Each stream decodes into exactly its bytes, with nothing past them.
TEST(RunsDecoders, DecodeExactStreams) {
  for (const StreamCase& c : streamCases()) {
    SCOPED_TRACE(c.what);
    GuardedBuffer out(c.decoded.size());
    ASSERT_EQ(decode(c.coding, c.stream, out.data(), out.cap(), c.byteOrder), c.decoded.size());
    EXPECT_EQ(out.head(c.decoded.size()), c.decoded);
    EXPECT_TRUE(out.untouchedFrom(c.decoded.size()));
  }
}

// ---------------------------------------------------------------------------
// Malformed streams and hostile arguments

struct RefusedCase {
  const char* what;
  Coding coding;
  Bytes stream;
  size_t kept;  // bytes the blocks or records before the fault wrote
};

const RefusedCase kMalformed[] = {
    {"a literal of 0 bytes first", Coding::kSrle, {0x00, 0x41}, 0},
    {"a literal of 0 bytes after a repeat", Coding::kSrle, {0x01, 0x05, 0x02, 0x00, 0x41}, 3},
    {"a literal past the end", Coding::kSrle, {0x03, 0x01, 0x02}, 0},
    {"a literal past the end after a repeat", Coding::kSrle, {0x01, 0x05, 0x00, 0x02, 0x07}, 1},
    {"a record of 3 bytes", Coding::kFlagged8, {0x00, 0x80, 0x01}, 0},
    {"a run without its count", Coding::kFlagged8, {0x00, 0x80, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04}, 4},
    {"a run of 0", Coding::kFlagged8, {0x01, 0x02, 0x03, 0x04, 0x00}, 0},
    {"a run of 1", Coding::kFlagged8, {0x00, 0x80, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x01}, 4},
    {"a 16-bit count cut short", Coding::kFlagged16, {0x01, 0x02, 0x03, 0x04, 0x00}, 0},
    {"a 16-bit run of 1", Coding::kFlagged16, {0x01, 0x02, 0x03, 0x04, 0x00, 0x01}, 0},
    {"a 16-bit run of 0 after a single value", Coding::kFlagged16, {0x80, 1, 2, 3, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00}, 4},
};

// A fault stops the stream with 0; what the blocks or records before it
// gave stays, and nothing follows it.
TEST(RunsDecoders, RefuseMalformedStreamsKeepingWhatCameBefore) {
  for (const RefusedCase& c : kMalformed) {
    for (const int32_t byteOrder : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + ", byte order " + std::to_string(byteOrder));
      GuardedBuffer out(1024);
      EXPECT_EQ(decode(c.coding, c.stream, out.data(), out.cap(), byteOrder), 0u);
      EXPECT_TRUE(out.untouchedFrom(c.kept));
      EXPECT_FALSE(c.kept > 0 && out.untouchedFrom(0));
    }
  }
}

// Null pointers, empty streams, count widths and byte orders out of range:
// nothing is read or written.
TEST(RunsDecoders, RefuseHostileArguments) {
  const Bytes srle{0x01, 0x41, 0x02};
  const Bytes flagged = flaggedRecord(0x11223344, 5, 1);
  GuardedBuffer out(256);
  EXPECT_EQ(Vantrel_DecodeSrle(nullptr, 3, out.data(), out.cap()), 0u);
  EXPECT_EQ(Vantrel_DecodeSrle(srle.data(), 3, nullptr, 256), 0u);
  EXPECT_EQ(Vantrel_DecodeSrle(srle.data(), 0, out.data(), out.cap()), 0u);
  EXPECT_EQ(Vantrel_DecodeSrle(nullptr, 0, nullptr, 0), 0u);
  EXPECT_EQ(Vantrel_DecodeFlagged(nullptr, 5, out.data(), out.cap(), 1, 0), 0u);
  EXPECT_EQ(Vantrel_DecodeFlagged(flagged.data(), 5, nullptr, 256, 1, 0), 0u);
  EXPECT_EQ(Vantrel_DecodeFlagged(flagged.data(), 0, out.data(), out.cap(), 1, 0), 0u);
  for (const uint32_t countBytes : {0u, 3u, 4u, UINT32_MAX}) {
    EXPECT_EQ(Vantrel_DecodeFlagged(flagged.data(), 5, out.data(), out.cap(), countBytes, 0), 0u) << countBytes;
  }
  for (const int32_t byteOrder : {2, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(Vantrel_DecodeFlagged(flagged.data(), 5, out.data(), out.cap(), 1, byteOrder), 0u) << byteOrder;
  }
  EXPECT_TRUE(out.untouchedFrom(0));
}

// ---------------------------------------------------------------------------
// Capacity

// Exactly the decoded size succeeds; any less gives 0 with the whole samples
// (bytes, 4-byte values) that fit written and nothing past the capacity.
TEST(RunsDecoders, StopAtTheCapacity) {
  for (const StreamCase& c : streamCases()) {
    const size_t sample = c.coding == Coding::kSrle ? 1 : 4;
    for (const size_t capacity : {size_t{0}, size_t{1}, sample, c.decoded.size() / 2, c.decoded.size() - 1}) {
      if (capacity >= c.decoded.size()) continue;
      SCOPED_TRACE(std::string(c.what) + ", capacity " + std::to_string(capacity));
      GuardedBuffer out(capacity);
      EXPECT_EQ(decode(c.coding, c.stream, out.data(), out.cap(), c.byteOrder), 0u);
      const size_t fitted = capacity / sample * sample;
      EXPECT_EQ(out.head(fitted), Bytes(c.decoded.begin(), c.decoded.begin() + static_cast<long>(fitted)));
      EXPECT_TRUE(out.untouchedFrom(fitted));
    }
  }
}

// The longest run of each width, against a capacity far below it: the
// comparison is in values, so no product wraps.
TEST(RunsDecoders, LongestRunsAreHeldToTheCapacity) {
  const Bytes longest16 = flaggedRecord(0x7F000001, 65535, 2);
  GuardedBuffer full(65535 * 4);
  EXPECT_EQ(decode(Coding::kFlagged16, longest16, full.data(), full.cap()), 65535u * 4);
  EXPECT_EQ(full.head(65535 * 4), units(0x7E000001, 65535, 0));
  EXPECT_TRUE(full.untouchedFrom(65535 * 4));
  GuardedBuffer small(10);
  EXPECT_EQ(decode(Coding::kFlagged16, longest16, small.data(), small.cap()), 0u);
  EXPECT_EQ(small.head(8), units(0x7E000001, 2, 0));
  EXPECT_TRUE(small.untouchedFrom(8));

  const Bytes repeats = concat({{0x01, 0x33}, repeat(0xFF, 300), {0x00}});
  GuardedBuffer some(1000);
  EXPECT_EQ(decode(Coding::kSrle, repeats, some.data(), some.cap()), 0u);
  EXPECT_EQ(some.head(1000), repeat(0x33, 1000));
  EXPECT_TRUE(some.untouchedFrom(1000));
}

// ---------------------------------------------------------------------------
// Round trips

Bytes noiseAndRuns(size_t size, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> run(1, 700);
  std::uniform_int_distribution<int> kind(0, 2);
  Bytes out;
  while (out.size() < size) {
    const uint8_t value = uint8_t(byte(rng));
    const size_t n = kind(rng) == 0 ? run(rng) : 1;
    for (size_t i = 0; i < n && out.size() < size; ++i) out.push_back(kind(rng) == 0 ? uint8_t(byte(rng)) : value);
  }
  return out;
}

TEST(RunsDecoders, SrleRoundTripsRandomData) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    const Bytes data = noiseAndRuns(std::uniform_int_distribution<size_t>(1, 5000)(rng), rng);
    const Bytes stream = srleOf(data);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(data.size()) + " bytes");
    GuardedBuffer out(data.size());
    ASSERT_EQ(decode(Coding::kSrle, stream, out.data(), out.cap()), data.size());
    EXPECT_EQ(out.head(data.size()), data);
  }
}

TEST(RunsDecoders, FlaggedRunsRoundTripRandomValues) {
  std::mt19937 rng(12);
  for (const int countBytes : {1, 2}) {
    for (int trial = 0; trial < 20; ++trial) {
      for (const int32_t byteOrder : {0, 1}) {
        Bytes stream;
        Bytes expected;
        const uint32_t longest = countBytes == 1 ? 255 : 65535;
        for (int record = 0; record < 50; ++record) {
          const uint32_t v = std::uniform_int_distribution<uint32_t>()(rng);
          const uint32_t n = record % 3 == 0 ? 1 : std::uniform_int_distribution<uint32_t>(2, longest)(rng) % 900 + 2;
          const Bytes coded = flaggedRecord(v, std::min(n, longest), countBytes);
          stream.insert(stream.end(), coded.begin(), coded.end());
          const Bytes values = units(v & ~lostBit(countBytes), std::min(n, longest), byteOrder);
          expected.insert(expected.end(), values.begin(), values.end());
        }
        SCOPED_TRACE("count bytes " + std::to_string(countBytes) + ", trial " + std::to_string(trial));
        GuardedBuffer out(expected.size());
        ASSERT_EQ(decode(countBytes == 1 ? Coding::kFlagged8 : Coding::kFlagged16, stream, out.data(), out.cap(),
                         byteOrder),
                  expected.size());
        EXPECT_EQ(out.head(expected.size()), expected);
      }
    }
  }
}

}  // namespace
