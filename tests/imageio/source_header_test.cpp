/* Source header: signature and header checks with their codes, and
   the output row geometry of every format with StrideAlign and Width. */
#include <gtest/gtest.h>

#include <cstdio>

#include "bmp_bytes.h"
#include "format_codes.h"
#include "messages.h"
#include "source_header.h"
#include "support/fixtures.h"

namespace {

// The header tests never look at pixel values, so one flat colour will do.
uint32_t grey(int, int) { return 0xFF808080u; }

struct HeaderRun {
  SourceHeaderResult result;
  std::string printed;
  SourceBitmapInfo info;
  RowGeometry geometry;
};

// Takes the geometry by value: the reader fills in this copy, which is returned in the run, and
// the caller's job stays as it was.
HeaderRun runHeader(const std::vector<uint8_t>& bytes, RowGeometry geometry) {
  TempDir dir;
  writeBytes(dir.file("in.bmp"), bytes);
  FILE* stream = std::fopen(dir.file("in.bmp").c_str(), "rb");
  HeaderRun run{};
  // The preset has to come before the read, because for an empty file its values are what the
  // caller gets back.
  presetSourceBitmapInfo(run.info);
  // Standard output is captured so that the tests can require the reader to report through its
  // result and print nothing itself.
  testing::internal::CaptureStdout();
  run.result = readSourceBitmapHeader(geometry, stream, run.info);
  run.printed = testing::internal::GetCapturedStdout();
  run.geometry = geometry;
  std::fclose(stream);
  return run;
}

// Starts from zeroed fields, so the derived values are 0 until the reader sets them. A forced
// width of 0 means that the file's own width applies.
RowGeometry job(int32_t format, int32_t strideAlign = 1, int32_t forcedWidth = 0) {
  RowGeometry geometry{};
  geometry.format = format;
  geometry.strideAlign = strideAlign;
  geometry.forcedWidth = forcedWidth;
  return geometry;
}

TEST(SourceHeader, PresetAndPixelUnits) {
  SourceBitmapInfo info;
  // A stale value is planted first to show that the preset clears it and does not rely on a fresh
  // structure.
  info.width = 9;
  presetSourceBitmapInfo(info);
  EXPECT_EQ(info.bottomUp, 2);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.valid, 0);
  // Values up to 4 are whole bytes per pixel. The larger ones belong to formats with several
  // pixels in a byte and carry the bits per pixel in their high byte: 0x400 for A4, 0x200 for A2
  // and 0x100 for A1.
  const int32_t expected[kFormatCount] = {2, 2, 2, 2, 2, 2, 1, 1, 1, 4, 4, 2, 1, 2, 2, 4, 4,
                                          4, 4, 4, 1, 0x400, 0x100, 3, 3, 4, 1, 2, 0x200, 1, 1, 1, 1, 1, 2};
  for (int32_t code = 0; code < kFormatCount; ++code) EXPECT_EQ(pixelUnitOf(code), expected[code]) << code;
  // Codes outside the table on either side give 0, which the header reader turns into its
  // unsupported-format refusal.
  EXPECT_EQ(pixelUnitOf(kFormatCount), 0);
  EXPECT_EQ(pixelUnitOf(-1), 0);
}

TEST(SourceHeader, Refusals) {
  const auto valid = makeTrueColourBmp(5, 2, 24, grey);
  // Changes one 32-bit header field in a copy, so each refusal has a single cause.
  auto patched = [&](size_t offset, uint32_t value) {
    auto bytes = valid;
    putLe32(bytes, offset, value);
    return bytes;
  };
  /* 8-bit rows keep the stride within int32 so that the geometry itself overflows. */
  auto wide8 = [&](uint32_t width) {
    auto bytes = valid;
    putLe16(bytes, kOffBitCount, 8);
    // For 0x7FFFFFF0 pixels of one byte the source stride still fits in int32, but the same row at
    // 4 bytes per pixel does not.
    putLe32(bytes, kOffWidth, width);
    return bytes;
  };
  auto bitFields = [&](int bits, std::vector<uint32_t> masks, uint32_t infoSize) {
    auto bytes = valid;
    putLe16(bytes, kOffBitCount, bits);
    putLe32(bytes, kOffCompression, 3);
    putLe32(bytes, kOffInfoSize, infoSize);
    // The masks start at 54, right behind the first 40 bytes of the info header, and overwrite
    // pixel bytes without lengthening the file.
    for (size_t i = 0; i < masks.size(); ++i) putLe32(bytes, 54 + 4 * i, masks[i]);
    return bytes;
  };
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    RowGeometry geometry;
    int result;
    // Holds the header size only where that size is itself the reason for refusal, and -1
    // otherwise. A size of 0 is a real value, so 0 could not mark its absence.
    int64_t shortInfoSize;
  };
  // The A1 case overflows only in its last step: 0x7FFFFFF0 pixels are 0x0FFFFFFE bytes, aligned
  // to 64 they become 0x10000000, and times 8 that is 0x80000000 units, one more than int32 holds.
  // The 53-byte file is one byte short of the two headers together.
  const Row rows[] = {
      {"BA signature", {'B', 'A', 'x', 'y'}, job(kFormat565), kMsgUnsupportedImageFormat, -1},
      {"1 byte", {'B'}, job(kFormat565), kMsgUnsupportedImageFormat, -1},
      {"53 bytes", truncated(valid, 53), job(kFormat565), kMsgUnsupportedImageFormat, -1},
      {"biSize 12", patched(kOffInfoSize, 12), job(kFormat565), kMsgUnsupportedImageFormat, 12},
      {"biSize 0", patched(kOffInfoSize, 0), job(kFormat565), kMsgUnsupportedImageFormat, 0},
      {"RLE", patched(kOffCompression, 1), job(kFormat565), kMsgCompressedImage, -1},
      {"16-bit bit fields, 40-byte header", bitFields(16, {0xF800, 0x07E0, 0x001F, 0}, 40), job(kFormat565),
       kMsgCompressedImage, -1},
      {"16-bit bit fields, 555 masks", bitFields(16, {0x7C00, 0x03E0, 0x001F, 0}, 56), job(kFormat565),
       kMsgCompressedImage, -1},
      {"24-bit bit fields", bitFields(24, {0xF800, 0x07E0, 0x001F, 0}, 56), job(kFormat565), kMsgCompressedImage,
       -1},
      {"format without unit", valid, job(kFormatCount), kMsgUnsupportedConvertFormat, -1},
      {"A8 forced narrower", valid, job(kFormatA8, 1, 4), kMsgWidthTooBig, -1},
      {"A1 forced narrower", valid, job(kFormatA1, 1, 4), kMsgWidthTooBig, -1},
      {"A4 forced -1", valid, job(kFormatA4, 1, -1), kMsgWidthTooBig, -1},
      {"StrideAlign 0", valid, job(kFormat565, 0), kResultRefused, -1},
      {"negative width", patched(kOffWidth, uint32_t(-5)), job(kFormat565), kResultRefused, -1},
      {"stride past int32", patched(kOffWidth, 0x7FFFFFFF), job(kFormat565), kResultRefused, -1},
      {"8888 row past int32", wide8(0x7FFFFFF0), job(kFormat8888), kResultRefused, -1},
      {"height INT32_MIN", patched(kOffHeight, 0x80000000u), job(kFormat565), kResultRefused, -1},
      {"A1 units past int32", wide8(0x7FFFFFF0), job(kFormatA1, 64), kResultRefused, -1},
  };
  for (const Row& row : rows) {
    const HeaderRun run = runHeader(row.bytes, row.geometry);
    EXPECT_EQ(run.result.code, row.result) << row.name;
    EXPECT_EQ(run.result.shortInfoSize, row.shortInfoSize) << row.name;
    EXPECT_EQ(run.printed, "") << row.name;
    // A refusal must leave the info marked invalid, also where the header was read and only the
    // geometry failed.
    EXPECT_EQ(run.info.valid, 0) << row.name;
  }
}

TEST(SourceHeader, EmptyFileLeavesInvalid) {
  const HeaderRun run = runHeader({}, job(kFormat565));
  // An empty file is no error, unlike a file of one byte. Callers therefore have to look at valid
  // as well as the code.
  EXPECT_EQ(run.result.code, 0);
  EXPECT_EQ(run.info.valid, 0);
  EXPECT_EQ(run.info.bitCount, 0);
  EXPECT_EQ(run.printed, "");
}

TEST(SourceHeader, FactsOfTheFile) {
  const HeaderRun run = runHeader(makeTrueColourBmp(5, 3, 24, grey, true), job(kFormat565));
  ASSERT_EQ(run.result.code, 0);
  EXPECT_EQ(run.info.valid, 1);
  EXPECT_EQ(run.info.width, 5);
  EXPECT_EQ(run.info.height, 3);
  EXPECT_EQ(run.info.bottomUp, 0);
  // Five pixels of 3 bytes make 15, padded to 16. Three such rows give the 48 bytes in the file
  // size below.
  EXPECT_EQ(run.info.stride, 16);
  EXPECT_EQ(run.info.bitCount, 24);
  EXPECT_EQ(run.info.pixelOffset, 54u);
  EXPECT_EQ(run.info.fileSize, 54u + 48u);

  /* 16-bit RGB565 bit fields after a 56-byte header are accepted as uncompressed. */
  auto bytes = makeTrueColourBmp(4, 2, 24, grey);
  // Relabels a 24-bit file in place. Only the header is read, so it does not matter that the pixel
  // bytes no longer fit the declared depth.
  putLe16(bytes, kOffBitCount, 16);
  putLe32(bytes, kOffCompression, 3);
  putLe32(bytes, kOffInfoSize, 56);
  putLe32(bytes, 54, 0xF800);
  putLe32(bytes, 58, 0x07E0);
  putLe32(bytes, 62, 0x001F);
  putLe32(bytes, 66, 0);
  const HeaderRun fields = runHeader(bytes, job(kFormat565));
  EXPECT_EQ(fields.result.code, 0);
  // The file says 3 here, but the reader reports 0, so later code can treat these pixels as plain
  // 16-bit data.
  EXPECT_EQ(fields.info.compression, 0u);
  EXPECT_EQ(fields.info.bitCount, 16);
  EXPECT_EQ(fields.info.stride, 8);
}

TEST(SourceHeader, LargerHeadersAreSkipped) {
  for (uint32_t infoSize : {108u, 124u}) {
    auto bytes = makeTrueColourBmp(5, 2, 32, grey);
    const size_t extra = infoSize - 40;
    // Inserts filler behind the first 40 header bytes, and the header size and pixel offset are
    // then raised to match. For 108 that is 68 more bytes and an offset of 122.
    bytes.insert(bytes.begin() + 54, extra, 0xEE);
    putLe32(bytes, kOffInfoSize, infoSize);
    putLe32(bytes, kOffOffBits, 54 + uint32_t(extra));
    TempDir dir;
    writeBytes(dir.file("v.bmp"), bytes);
    FILE* stream = std::fopen(dir.file("v.bmp").c_str(), "rb");
    SourceBitmapInfo info;
    presetSourceBitmapInfo(info);
    RowGeometry geometry = job(kFormat8888);
    EXPECT_EQ(readSourceBitmapHeader(geometry, stream, info).code, 0);
    // The stream must stand right after the whole header, at 14 + 108 = 122 in the first pass.
    // This is why the test opens the file itself: runHeader closes its stream.
    EXPECT_EQ(std::ftell(stream), long(14 + infoSize));
    EXPECT_EQ(info.pixelOffset, 54 + extra);
    std::fclose(stream);
  }
}

TEST(SourceHeader, RowGeometry) {
  struct Row {
    int32_t width, format, strideAlign, forcedWidth;
    // rowBytes is the padded length of a row, rowUnits the same length counted in pixels, and
    // outputWidth the width without padding.
    int32_t pixelUnit, rowBytes, rowUnits, outputWidth;
  };
  // For A4, 5 pixels fill 3 bytes, which hold 6 units, and alignment 2 makes that 4 bytes and 8
  // units. For A1, 10 pixels aligned to 4 give 4 bytes and 32 units, while a forced 11 stays at 2
  // bytes and 16. A packed row of 15 bytes aligned to 4 grows to 24, the next multiple of both 4
  // and 3.
  const Row rows[] = {
      {5, kFormat565, 1, 0, 2, 10, 5, 5},
      {5, kFormat565, 4, 0, 2, 12, 6, 5},
      {5, kFormat8888, 8, 0, 4, 24, 6, 5},
      {5, kFormat888, 1, 0, 4, 20, 5, 5},
      {5, kFormat422, 3, 0, 2, 12, 6, 5},
      {5, kFormat32Pal256, 4, 0, 1, 8, 8, 5},
      {5, kFormat565, 1, 16, 2, 10, 5, 5},   /* other formats ignore Width */
      {5, kFormatA8, 4, 0, 1, 8, 8, 5},
      {10, kFormatA8, 4, 13, 1, 13, 13, 13},  /* forced A8 width is not aligned */
      {10, kFormatA8, 1, 10, 1, 10, 10, 10},
      {5, kFormatA4, 1, 0, 0x400, 3, 6, 5},
      {5, kFormatA4, 2, 0, 0x400, 4, 8, 5},
      {10, kFormatA1, 1, 16, 0x100, 2, 16, 16},
      {10, kFormatA1, 1, 0, 0x100, 2, 16, 10},
      {10, kFormatA1, 4, 0, 0x100, 4, 32, 10},
      {10, kFormatA1, 4, 11, 0x100, 2, 16, 11},  /* forced width rounds to bytes only */
      {0, kFormat565, 4, 0, 2, 0, 0, 0},
      /* Rows of 3-byte units pad to a multiple of the alignment and of 3 bytes. */
      {5, kFormatRgb888Packed, 1, 0, 3, 15, 5, 5},
      {5, kFormatRgb888Packed, 4, 0, 3, 24, 8, 5},
      {1, kFormatArgb8565, 4, 0, 3, 12, 4, 1},
      {4, kFormatArgb8565, 4, 0, 3, 12, 4, 4},
      {2, kFormatArgb8565, 3, 0, 3, 6, 2, 2},
      {5, kFormatL8, 4, 0, 1, 8, 8, 5},
      {5, kFormatAl88, 4, 0, 2, 12, 6, 5},
      {5, kFormatXrgb8888, 8, 0, 4, 24, 6, 5},
      {5, kFormatA2, 1, 0, 0x200, 2, 8, 5},
      {5, kFormatA2, 1, 7, 0x200, 2, 8, 7},
      {5, kFormatPal4Argb, 4, 0, 1, 8, 8, 5},
  };
  for (const Row& row : rows) {
    const HeaderRun run = runHeader(makeTrueColourBmp(row.width, 2, 24, grey), job(row.format, row.strideAlign, row.forcedWidth));
    // Stops at the first failure, because the geometry of a refused file says nothing about these
    // rules. The file of width 0 must pass as well, with all lengths 0.
    ASSERT_EQ(run.result.code, 0) << row.format << "/" << row.width;
    EXPECT_EQ(run.geometry.pixelUnit, row.pixelUnit) << row.format;
    EXPECT_EQ(run.geometry.rowBytes, row.rowBytes) << row.format << " align " << row.strideAlign;
    EXPECT_EQ(run.geometry.rowUnits, row.rowUnits) << row.format << " align " << row.strideAlign;
    EXPECT_EQ(run.geometry.outputWidth, row.outputWidth) << row.format;
  }
}

}  // namespace
