/* Packed alpha planes: bit orders, row starts and padding, alpha versus
   luminance and the other coverage rules, the bottom-up row order and the
   refusals. */
#include "alpha_plane.h"

#include <gtest/gtest.h>

#include <vector>

#include "format_codes.h"
#include "messages.h"
#include "pixel_area.h"

namespace {

using Bytes = std::vector<uint8_t>;
// No expected plane in these tests contains 0xEE, so a byte the packer skipped cannot pass for one
// it wrote.
constexpr uint8_t kUntouched = 0xEE;

// One call's result code together with the buffer it was given. The tests compare the buffer as
// well as the code, because a refusal must also leave the buffer alone.
struct PackRun {
  int result = -1;
  Bytes plane;  /* the planeSize bytes handed in, then 4 that must stay untouched */
};

/* The plane buffer starts dirty: every byte of the plane is the packer's to write. */
PackRun pack(const PixelArea& area, int32_t format, int32_t rowBytes, bool little, size_t pixelCut = 0,
             int64_t planeSize = -1, Coverage coverage = Coverage::kAlphaElseLuminance) {
  // Only the format and the row size are filled in and every other field stays zero, so these
  // tests hold just as long as the packer works from those two.
  RowGeometry geometry = {};
  geometry.format = format;
  geometry.rowBytes = rowBytes;
  // A negative planeSize asks for the exact size, rowBytes times height: 2 x 3 gives 6 bytes. A
  // test that wants a short plane passes its own number, such as 5.
  const size_t size = planeSize >= 0 ? static_cast<size_t>(planeSize)
                                     : static_cast<size_t>(rowBytes) * static_cast<size_t>(area.source.height);
  // The packer is told size, not the length of the vector, so the four bytes after it catch a
  // write past the end.
  PackRun run;
  run.plane.assign(size + 4, kUntouched);
  const Raster raster = rasterOf(area, pixelCut);
  const std::string printed = stdoutOf([&] {
    run.result = packAlphaPlane(raster, geometry, coverage, little, {run.plane.data(), size}).code;
  });
  // The packer reports through its result code alone. Anything it prints fails every test that
  // goes through this helper.
  EXPECT_EQ(printed, "");
  return run;
}

// One row with the given alphas over one constant colour. A plane built from luminance by mistake
// would come out flat instead of following the alphas.
PixelRows alphaRow(const std::vector<uint32_t>& alphas) {
  PixelRows rows(1);
  for (uint32_t a : alphas) rows[0].push_back(a << 24 | 0x123456);
  return rows;
}

/* red, green, blue, white, black */
PixelRows primaries(uint32_t alpha) {
  PixelRows rows(1);
  for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u}) rows[0].push_back(alpha << 24 | rgb);
  return rows;
}

// Takes the rows by value, so the caller's rows keep their pixels and one base picture can serve
// several cases.
PixelRows withPixel(PixelRows rows, size_t row, size_t column, uint32_t pixel) {
  rows[row][column] = pixel;
  return rows;
}

// The first pixel goes to the highest bits in big order and to the lowest in little order. Alphas
// 0 255 0 255 255 255 0 0 give the bits 01011100, which is 0x5C, and read from the other end
// 00111010, which is 0x3A. For A4 the nibbles 1 and A make 0x1A or 0xA1.
TEST(AlphaPlane, PacksEachFormatAndBitOrder) {
  struct Case {
    const char* what;
    int32_t format;
    bool little;
    int16_t bitCount;
    PixelRows rows;
    int32_t rowBytes;
    Bytes expected;
  };
  // Nine one-bit pixels need two bytes, so the second row must begin at byte 2 and not at bit 9.
  // The zero alphas in that row also make the alpha vary, which keeps the packer from using
  // luminance.
  const PixelRows nine = {alphaRow({255, 255, 255, 255, 255, 255, 255, 255, 255})[0],
                          alphaRow({0, 255, 0, 0, 0, 0, 0, 0, 0})[0]};
  // In the padding cases the source is 24-bit white, so each pixel packs as full coverage. Five A4
  // pixels in a four-byte row fill FF FF and half of 0F; the spare nibble and the last byte must
  // be written as 0, not left dirty.
  const Case cases[] = {
      {"A1 big", kFormatA1, false, 32, alphaRow({0, 255, 0, 255, 255, 255, 0, 0}), 1, {0x5C}},
      {"A1 little", kFormatA1, true, 32, alphaRow({0, 255, 0, 255, 255, 255, 0, 0}), 1, {0x3A}},
      {"A1 keeps the top bit", kFormatA1, false, 32, alphaRow({0x80, 0x7F, 0xFF, 0x00}), 1, {0xA0}},
      {"A4 big", kFormatA4, false, 32, alphaRow({0x12, 0xAB}), 1, {0x1A}},
      {"A4 little", kFormatA4, true, 32, alphaRow({0x12, 0xAB}), 1, {0xA1}},
      {"A8", kFormatA8, false, 32, alphaRow({0x12, 0xAB}), 2, {0x12, 0xAB}},
      {"rows start on a byte, big", kFormatA1, false, 32, nine, 2, {0xFF, 0x80, 0x40, 0x00}},
      {"rows start on a byte, little", kFormatA1, true, 32, nine, 2, {0xFF, 0x01, 0x02, 0x00}},
      {"top row first", kFormatA8, false, 32, {{0x10000000}, {0x20000000}, {0x30000000}}, 1,
       {0x10, 0x20, 0x30}},
      {"row padding (/Width, StrideAlign) is 0, A1", kFormatA1, false, 24, uniformRows(10, 2, 0xFFFFFF), 2,
       {0xFF, 0xC0, 0xFF, 0xC0}},
      {"row padding is 0, A4 little", kFormatA4, true, 24, uniformRows(5, 2, 0xFFFFFF), 4,
       {0xFF, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x0F, 0x00}},
      {"row padding is 0, A8", kFormatA8, false, 24, uniformRows(3, 1, 0xFFFFFF), 5,
       {0xFF, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PackRun run = pack(makePixelArea(c.bitCount, c.rows), c.format, c.rowBytes, c.little);
    EXPECT_EQ(run.result, kResultOk);
    Bytes expected = c.expected;
    // Adding the four guard bytes to the expectation lets one comparison check both the plane and
    // the bytes behind it.
    expected.resize(expected.size() + 4, kUntouched);
    EXPECT_EQ(run.plane, expected);
  }
}

// Alpha counts only if it differs somewhere in the whole picture, not within a row. A single pixel
// is uniform by nature, so 0x80FF0000 gives the luminance of red, 76, and not 0x80.
TEST(AlphaPlane, LuminanceWhereAlphaSaysNothing) {
  struct Case {
    const char* what;
    int32_t format;
    int16_t bitCount;
    PixelRows rows;
    Bytes expected;
  };
  // The weighted sum is truncated, not rounded: green is 255 x 0.5866 = 149.58 and becomes 149.
  // For A4 the upper nibbles of 76, 149, 29, 255 and 0 are 4, 9, 1, F and 0, hence 49 1F 00.
  const Bytes luminance = {76, 149, 29, 255, 0};
  const PixelRows twoRows = {primaries(0xFF)[0], primaries(0xFF)[0]};
  const Case cases[] = {
      {"24-bit source", kFormatA8, 24, primaries(0), luminance},
      {"uniform opaque alpha", kFormatA8, 32, primaries(0xFF), luminance},
      {"uniform partial alpha", kFormatA8, 32, primaries(0x40), luminance},
      {"narrowed luminance", kFormatA4, 24, primaries(0), {0x49, 0x1F, 0x00}},
      {"one pixel", kFormatA8, 32, {{0x80FF0000}}, {76}},
      /* single-precision weights widened; double-precision decimal ones give 118 */
      {"weights", kFormatA8, 24, {{0x07BB3F}}, {119}},
      {"one differing alpha switches the plane to alpha", kFormatA8, 32,
       withPixel(primaries(0xFF), 0, 4, 0xFE000000), {0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"so does one in another row", kFormatA8, 32, withPixel(twoRows, 1, 0, 0x00FF0000),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelArea area = makePixelArea(c.bitCount, c.rows);
    // The row size follows from the expectation, so each case must list whole rows: ten bytes over
    // two rows make five a row.
    const int32_t rowBytes = static_cast<int32_t>(c.expected.size()) / area.source.height;
    const PackRun run = pack(area, c.format, rowBytes, false);
    EXPECT_EQ(run.result, kResultOk);
    EXPECT_EQ(Bytes(run.plane.begin(), run.plane.end() - 4), c.expected);
  }
}

// Ink and inverted luminance are 255 minus luminance: 76, 149 and 29 become 179, 106 and 226. The
// else rules switch to alpha when it varies, while kAlpha keeps a uniform alpha and takes a 24-bit
// source as opaque.
TEST(AlphaPlane, EachCoverageRule) {
  struct Case {
    Coverage coverage;
    int16_t bitCount;
    PixelRows rows;
    Bytes expected;
  };
  /* red, green, blue, white, black: luminance 76 149 29 255 0 */
  const PixelRows varying = withPixel(primaries(0xFF), 0, 4, 0x40000000);
  const Case cases[] = {
      {Coverage::kAlphaElseInk, 24, primaries(0), {179, 106, 226, 0, 255}},
      {Coverage::kAlphaElseInk, 32, primaries(0xFF), {179, 106, 226, 0, 255}},
      {Coverage::kAlphaElseInk, 32, varying, {0xFF, 0xFF, 0xFF, 0xFF, 0x40}},
      {Coverage::kAlpha, 24, primaries(0), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {Coverage::kAlpha, 32, primaries(0x40), {0x40, 0x40, 0x40, 0x40, 0x40}},
      {Coverage::kLuminance, 32, varying, {76, 149, 29, 255, 0}},
      {Coverage::kInvertedLuminance, 32, varying, {179, 106, 226, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.coverage) << " " << c.bitCount);
    const PackRun run = pack(makePixelArea(c.bitCount, c.rows), kFormatA8, 5, false, 0, -1, c.coverage);
    EXPECT_EQ(run.result, kResultOk);
    EXPECT_EQ(Bytes(run.plane.begin(), run.plane.end() - 4), c.expected);
    std::vector<uint8_t> values;
    // The unpacked values must equal the A8 plane, which has no padding here because five pixels
    // fill five bytes. The temporary pixel area lives until the end of this statement, which
    // covers the call.
    EXPECT_TRUE(alphaPlaneValues(rasterOf(makePixelArea(c.bitCount, c.rows), 0), c.coverage, values).ok());
    EXPECT_EQ(values, c.expected);
  }
}

// Each case breaks one condition and keeps the others satisfied, so the refusal can be traced to
// it. Width 5 needs 15 source bytes against a stride of 12 but gets a rowBytes of 3, enough for
// five nibbles. With rowBytes 1 the plane still has 6 bytes, so its size is not the reason.
TEST(AlphaPlane, RefusesBeforeWritingAnything) {
  struct Case {
    const char* what;
    int16_t bitCount;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    size_t pixelCut;
    int64_t planeSize;
  };
  /* 4 x 3 pixels of 24 bits: rows of 12 bytes, an A4 plane of 2 bytes a row */
  const Case cases[] = {
      {"8-bit source", 8, kFormatA4, 4, 3, 2, 0, -1},
      {"1-bit source", 1, kFormatA4, 4, 3, 2, 0, -1},
      {"format that is no packed plane", 24, kFormat565, 4, 3, 2, 0, -1},
      {"code past the table", 24, kFormatCount, 4, 3, 2, 0, -1},
      {"negative code", 24, -1, 4, 3, 2, 0, -1},
      {"no rows", 24, kFormatA4, 4, 0, 2, 0, -1},
      {"no columns", 24, kFormatA4, 0, 3, 2, 0, -1},
      {"pixel area one byte short of height x stride", 24, kFormatA4, 4, 3, 2, 1, -1},
      {"row wider than its stride", 24, kFormatA4, 5, 3, 3, 0, -1},
      {"row wider than rowBytes", 24, kFormatA4, 4, 3, 1, 0, 6},
      {"plane one byte short", 24, kFormatA4, 4, 3, 2, 0, 5},
  };
  const PixelArea area = makePixelArea(24, uniformRows(4, 3, 0xFFFFFF));
  // The unchanged picture must be accepted first; otherwise every refusal below could come from
  // the shared setup.
  ASSERT_EQ(pack(area, kFormatA4, 2, false).result, kResultOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only header fields of the copy change. The pixel bytes stay those of the 4 x 3 picture, so
    // the header and the data disagree on purpose.
    PixelArea changed = area;
    changed.source.bitCount = c.bitCount;
    changed.source.width = c.width;
    changed.source.height = c.height;
    const PackRun run = pack(changed, c.format, c.rowBytes, false, c.pixelCut, c.planeSize);
    EXPECT_EQ(run.result, kResultRefused);
    EXPECT_EQ(run.plane, Bytes(run.plane.size(), kUntouched));
  }
}

}  // namespace
