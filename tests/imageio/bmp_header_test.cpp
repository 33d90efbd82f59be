/* BMP header parser: header byte strings to fields and derived facts, the
   stream read that stops where biSize says, and the mask words. */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_bytes.h"
#include "bmp_header.h"
#include "support/fixtures.h"

namespace {

// Builds small BMP files as byte vectors, overwrites a field or cuts the end off in some of them,
// and compares what the header code makes of them with values worked out by hand in tables. One
// test parses whole byte strings, two fill a BmpHeader directly to reach odd depths and sizes, one
// reads from a real file to see where the stream stops, and the last turns stored bytes into mask
// words. SCOPED_TRACE or a streamed message tells which table row failed.
uint32_t grey(int x, int y) { return 0xFF000000u | uint32_t(x * 40 + y) * 0x010101u; }

// The table gets its full 1 << bits entries whatever clrUsed says, so only the header field
// differs: with bits 8 and clrUsed 2 the pixels still start at 54 + 256 * 4.
std::vector<uint8_t> indexed(int bits, uint32_t clrUsed, bool core) {
  return makeIndexedBmp(3, 2, bits, std::vector<uint32_t>(size_t{1} << bits), [](int, int) { return uint8_t{0}; },
                        clrUsed, core);
}

// Takes the bytes by value, so the caller's vector stays as it was and can be the base of further
// rows. Four bytes are written, so a 16-bit field would take its neighbour with it.
std::vector<uint8_t> withField(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  putLe32(bytes, offset, value);
  return bytes;
}

TEST(BmpHeader, ParsesFieldsAndDerivedFacts) {
  const auto rgb = makeTrueColourBmp(5, 3, 24, grey);
  auto wideCore = indexed(4, 0, true);
  putLe16(wideCore, kOffWidth, 0xFFFF);  /* core sizes are unsigned */
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t infoSize, headerBytes;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression, clrUsed, pixelOffset;
    bool topDown;
    uint64_t rows, stride;
    uint32_t paletteCount, entryBytes;
    uint64_t paletteOffset;
  };
  // Strides round up to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16, and 65535 of 4
  // bits are 32767.5, stored as 32768. The palette offset counts the whole biSize (14 + 124 = 138)
  // while headerBytes() stays at 54. Missing bytes read as zero, which is why two bytes of biSize
  // still give 40. A bit count of 0 gives 1 << 0 = 1 palette entry.
  const Row rows[] = {
      {"24-bit", rgb, 40, 54, 5, 3, 24, 0, 0, 54, false, 3, 16, 0, 4, 54},
      {"top-down 32-bit", makeTrueColourBmp(3, 2, 32, grey, true), 40, 54, 3, -2, 32, 0, 0, 54, true, 2, 12, 0, 4, 54},
      {"8-bit, biClrUsed 2", indexed(8, 2, false), 40, 54, 3, 2, 8, 0, 2, 54 + 256 * 4, false, 2, 4, 2, 4, 54},
      {"core 4-bit", indexed(4, 0, true), 12, 26, 3, 2, 4, 0, 0, 26 + 16 * 3, false, 2, 4, 16, 3, 26},
      {"core 65535 wide", wideCore, 12, 26, 65535, 2, 4, 0, 0, 26 + 16 * 3, false, 2, 32768, 16, 3, 26},
      {"RLE8", withField(indexed(8, 0, false), kOffCompression, 1), 40, 54, 3, 2, 8, 1, 0, 54 + 256 * 4, false, 2, 4,
       256, 4, 54},
      {"V5 header: its first 40 bytes", withField(rgb, kOffInfoSize, 124), 124, 54, 5, 3, 24, 0, 0, 54, false, 3, 16, 0,
       4, 138},
      {"biSize 20: no layout", withField(rgb, kOffInfoSize, 20), 20, 14, 0, 0, 0, 0, 0, 54, false, 0, 0, 1, 4, 34},
      {"cut after the width", truncated(rgb, 22), 40, 54, 5, 0, 0, 0, 0, 54, false, 0, 0, 1, 4, 54},
      {"cut inside biSize: 0x28 and two missing bytes", truncated(rgb, 16), 40, 54, 0, 0, 0, 0, 0, 54, false, 0, 0, 1, 4,
       54},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BmpHeader header = parseBmpHeader(row.bytes);
    EXPECT_TRUE(header.hasSignature());
    EXPECT_EQ(header.infoSize, row.infoSize);
    EXPECT_EQ(header.headerBytes(), row.headerBytes);
    EXPECT_EQ(header.width, row.width);
    EXPECT_EQ(header.height, row.height);
    EXPECT_EQ(header.bitCount, row.bits);
    EXPECT_EQ(header.compression, row.compression);
    EXPECT_EQ(header.clrUsed, row.clrUsed);
    EXPECT_EQ(header.pixelOffset, row.pixelOffset);
    EXPECT_EQ(header.topDown(), row.topDown);
    EXPECT_EQ(header.rows(), row.rows);
    EXPECT_EQ(header.rowStride(), row.stride);
    EXPECT_EQ(header.paletteCount(), row.paletteCount);
    EXPECT_EQ(header.paletteEntryBytes(), row.entryBytes);
    EXPECT_EQ(header.paletteOffset(), row.paletteOffset);
  }
  /* Every field of the 40-byte layout lands in its own member. */
  const BmpHeader header = parseBmpHeader(rgb);
  EXPECT_EQ(header.fileSize, rgb.size());
  EXPECT_EQ(header.planes, 1);
  // 3 rows of 16 bytes, row padding included.
  EXPECT_EQ(header.sizeImage, 48u);
  EXPECT_EQ(header.xPelsPerMeter, 2835);
  EXPECT_EQ(header.yPelsPerMeter, 2835);
  EXPECT_EQ(header.clrImportant, 0u);
  // Stored low byte first, 0x4142 puts 'B' and then 'A' at the start, so a right first letter
  // alone is not enough.
  EXPECT_FALSE(parseBmpHeader(withField(rgb, 0, 0x4142)).hasSignature());
  EXPECT_FALSE(parseBmpHeader(truncated(rgb, 1)).hasSignature());
}

TEST(BmpHeader, StrideAndPaletteOfEachDepth) {
  struct Row { int32_t width; uint16_t bits; uint64_t stride; uint32_t palette; };
  // Large widths need 64-bit arithmetic: 0x7FFFFFFF pixels of 24 bits take 6442450944 bytes,
  // beyond 32 bits. A negative width gives stride 0, and depths above 8 bits have no palette by
  // default.
  const Row rows[] = {{10, 1, 4, 2},  {33, 1, 8, 2},  {3, 2, 4, 4},    {3, 4, 4, 16}, {9, 4, 8, 16},
                      {5, 8, 8, 256}, {3, 16, 8, 0},  {3, 24, 12, 0},  {5, 24, 16, 0}, {3, 32, 12, 0},
                      {-3, 24, 0, 0}, {0, 8, 0, 256}, {0x7FFFFFFF, 24, 6442450944u, 0},
                      {0x7FFFFFFF, 1, 268435456u, 2}, {0x7FFFFFFF, 65535, 17591917600772u, 0}};
  for (const Row& row : rows) {
    // Zeroed, so clrUsed is 0 and paletteCount() has to fall back on the depth.
    BmpHeader header{};
    header.width = row.width;
    header.bitCount = row.bits;
    EXPECT_EQ(header.rowStride(), row.stride) << row.width << "@" << row.bits;
    EXPECT_EQ(header.paletteCount(), row.palette) << row.bits;
  }
}

/* Which headers have bit-field pixels, and where their colour table starts
   when the masks follow a 40-byte header. */
TEST(BmpHeader, BitFieldsAndTheMasksAfterTheHeader) {
  struct Row {
    uint16_t bits;
    uint32_t compression, infoSize;
    bool bitFields;
    uint32_t masksAfterInfo;
  };
  // 16-bit pixels count as bit fields even with compression 0, but then no mask words follow. Mask
  // words are counted only behind a 40-byte header, three for compression 3 and four for 6.
  const Row rows[] = {{16, 3, 40, true, 3},  {32, 3, 40, true, 3}, {32, 6, 40, true, 4},  {16, 0, 40, true, 0},
                      {16, 3, 124, true, 0}, {16, 0, 12, true, 0}, {32, 0, 40, false, 0}, {24, 3, 40, false, 0},
                      {8, 6, 40, false, 0},  {16, 1, 40, false, 0}};
  for (const Row& row : rows) {
    BmpHeader header{};
    header.bitCount = row.bits;
    header.compression = row.compression;
    header.infoSize = row.infoSize;
    SCOPED_TRACE(std::to_string(row.bits) + " bits, compression " + std::to_string(row.compression) + ", biSize " +
                 std::to_string(row.infoSize));
    EXPECT_EQ(header.bitFields(), row.bitFields);
    EXPECT_EQ(header.masksAfterInfo(), row.masksAfterInfo);
    // With three masks the table starts at 14 + 40 + 12 = 66, with four at 70.
    EXPECT_EQ(header.paletteOffset(), 14u + row.infoSize + 4 * row.masksAfterInfo);
  }
}

TEST(BmpHeader, StreamReadStopsWhereBiSizeSays) {
  const auto rgb = makeTrueColourBmp(5, 3, 24, grey);
  struct Row { const char* name; std::vector<uint8_t> bytes; size_t got; };
  // A biSize without a known layout stops the read after the 14 bytes of file header and the 4 of
  // biSize itself, 18 in all.
  const Row rows[] = {
      {"40-byte header", rgb, 54},
      {"core header", indexed(1, 0, true), 26},
      {"V4 header: its first 40 bytes", withField(rgb, kOffInfoSize, 108), 54},
      {"biSize 20: no layout to read", withField(rgb, kOffInfoSize, 20), 18},
      {"biSize 0", withField(rgb, kOffInfoSize, 0), 18},
      {"file header cut", truncated(rgb, 10), 10},
      {"information header cut", truncated(rgb, 30), 30},
      {"empty", {}, 0},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeBytes(dir.file("in.bmp"), row.bytes);
    FILE* stream = std::fopen(dir.file("in.bmp").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::array<uint8_t, kBmpHeaderBytes> stored{};
    EXPECT_EQ(readBmpHeaderBytes(stream, stored), row.got);
    // The position must match the count, so that a caller can go on reading right behind the
    // header.
    EXPECT_EQ(std::ftell(stream), static_cast<long>(row.got));
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + row.got, row.bytes.begin()));
    std::fclose(stream);
  }
}

TEST(BmpHeader, MaskWords) {
  // Words are stored low byte first: 0x00, 0xF8, 0, 0 is 0xF800.
  const std::array<uint8_t, kBmpMaskBytes> stored = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0,
                                                     0x1F, 0,    0, 0, 0,    0,    0, 0xFF};
  EXPECT_EQ(parseBmpMasks(stored), (std::array<uint32_t, 4>{0xF800, 0x07E0, 0x001F, 0xFF000000u}));
}

}  // namespace
