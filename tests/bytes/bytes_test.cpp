/* Byte order, rounding and checked sizes: tables of values at the edges. */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "bytes.h"

namespace {

// Runs the byte helpers over tables of edge values, from plain loads and stores up to sizes that
// no longer fit their type. Each test holds its own rows and shares no state, so the tests can run
// in any order. The size tests meet in kSizeOverflow, which the checked product returns and both
// fit checks must refuse.
TEST(Bytes, LittleEndianLoadsAndStores) {
  struct Row { std::array<uint8_t, 4> stored; uint16_t low16; uint32_t whole; };
  const Row rows[] = {
      {{0x00, 0x00, 0x00, 0x00}, 0x0000, 0x00000000u},
      {{0x34, 0x12, 0x78, 0x56}, 0x1234, 0x56781234u},
      {{0xFF, 0x00, 0x00, 0x80}, 0x00FF, 0x800000FFu},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(bytes::le16(row.stored.data()), row.low16);
    EXPECT_EQ(bytes::le32(row.stored.data()), row.whole);
    /* Stores write exactly their width and hand back the position after it. */
    std::array<uint8_t, 6> out;
    out.fill(0xAA);
    EXPECT_EQ(bytes::put32(out.data() + 1, row.whole), out.data() + 5);
    // The 0xAA bytes on both sides show a store that runs wide, and offset 1 means the store
    // cannot count on an aligned address.
    EXPECT_EQ(out, (std::array<uint8_t, 6>{0xAA, row.stored[0], row.stored[1], row.stored[2], row.stored[3], 0xAA}));
    out.fill(0xAA);
    EXPECT_EQ(bytes::put16(out.data(), row.whole), out.data() + 2);  /* the upper half is dropped */
    EXPECT_EQ(out, (std::array<uint8_t, 6>{row.stored[0], row.stored[1], 0xAA, 0xAA, 0xAA, 0xAA}));
  }
  // A static_assert also requires the load to work in a constant expression, so a body built on
  // memcpy or a pointer cast would stop compiling.
  static_assert(bytes::le32(std::array<uint8_t, 4>{1, 2, 3, 4}.data()) == 0x04030201u);
}

TEST(Bytes, RoundUp) {
  struct Row { int64_t value; int64_t multiple; int64_t rounded; };
  const Row rows[] = {
      {0, 4, 0}, {1, 4, 4}, {4, 4, 4}, {5, 4, 8}, {7, 1, 7}, {9, 8, 16},
      {int64_t{INT32_MAX} * 3, 4, 6442450944}, /* a 24-bit row of the widest width */
  };
  // INT32_MAX * 3 is 6442450941, one above a multiple of 4, so it goes up by 3 to 6442450944.
  for (const Row& row : rows) {
    EXPECT_EQ(bytes::roundUp<int64_t>(row.value, row.multiple), row.rounded) << row.value << " to " << row.multiple;
    EXPECT_EQ(bytes::roundUp<uint64_t>(static_cast<uint64_t>(row.value), static_cast<uint64_t>(row.multiple)),
              static_cast<uint64_t>(row.rounded));
  }
}

TEST(Bytes, CheckedProduct) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Row { int64_t a, b, c; int64_t product; };
  const Row rows[] = {
      {2, 3, 4, 24},
      {0, kMax, kMax, 0},
      {int64_t{1} << 31, int64_t{1} << 31, 1, int64_t{1} << 62},
      {int64_t{1} << 31, int64_t{1} << 31, 2, bytes::kSizeOverflow},  /* 2^63 leaves int64_t */
      {kMax, 2, 1, bytes::kSizeOverflow},                             /* a × b already overflows */
      {-1, 1, 1, bytes::kSizeOverflow},
      {1, 1, -1, bytes::kSizeOverflow},
      {-1, -1, 1, bytes::kSizeOverflow},                              /* negative factors refuse even when the product is not */
  };
  // In the zero row 0 x kMax stays 0 at each step, although kMax x kMax alone would overflow.
  for (const Row& row : rows) {
    EXPECT_EQ(bytes::checkedProduct(row.a, row.b, row.c), row.product) << row.a << " x " << row.b << " x " << row.c;
  }
}

TEST(Bytes, FitChecks) {
  struct Row { int64_t size; bool int32; bool uint32; };
  const Row rows[] = {
      {bytes::kSizeOverflow, false, false},
      {0, true, true},
      {INT32_MAX, true, true},
      {int64_t{INT32_MAX} + 1, false, true},
      {UINT32_MAX, false, true},
      {int64_t{UINT32_MAX} + 1, false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(bytes::fitsInt32(row.size), row.int32) << row.size;
    EXPECT_EQ(bytes::fitsUint32(row.size), row.uint32) << row.size;
    // A negative size would become a huge one when cast, so the unsigned calls take just the rows
    // whose value survives.
    if (row.size >= 0) {
      const uint64_t unsignedSize = static_cast<uint64_t>(row.size);
      EXPECT_EQ(bytes::fitsInt32(unsignedSize), row.int32) << row.size;
      EXPECT_EQ(bytes::fitsUint32(unsignedSize), row.uint32) << row.size;
    }
  }
  EXPECT_FALSE(bytes::fitsInt32(UINT64_MAX));
  EXPECT_FALSE(bytes::fitsUint32(UINT64_MAX));
}

}  // namespace
