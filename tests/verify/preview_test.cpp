/* Preview decoding: every format over a small pixel table with known
   results, read from the converted layout and from the listed arrays of
   both byte orders; packed planes in both bit orders; YUV against the
   converter's own formula; the flagged-run bit; the error metrics. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "direct_colour.h"
#include "format_table.h"
#include "preview.h"

namespace {

using Bytes = std::vector<uint8_t>;

/* Unit values laid out as docs/formats.md states it: converted 16- and
   24-bit values low byte first, 32-bit values as bits 16-23, 24-31, 0-7,
   8-15, palette entries A R G B, bytes as they are; listed most (byte order
   0) or least (1) significant byte first, RGB888+A8 with its low three
   bytes only. */
void append(Bytes& out, uint32_t value, PrintUnit unit, PlaneLayout layout) {
  // Shifts the value down by each listed amount and keeps the low eight bits, so the list order is
  // the byte order in the plane: put({0, 8}) on 0xF800 appends 00 F8.
  const auto put = [&](std::initializer_list<int> shifts) {
    for (int shift : shifts) out.push_back(static_cast<uint8_t>(value >> shift));
  };
  // Bytes per unit in the listed layouts; the converted layout spells out its own bytes. The two
  // differ for kUnit24Of32, which takes four bytes converted but three listed.
  const int width = unit == PrintUnit::kByte                                         ? 1
                    : unit == PrintUnit::kUnit16                                       ? 2
                    : unit == PrintUnit::kUnit24Of32 || unit == PrintUnit::kUnit24 ? 3
                                                                                       : 4;
  if (layout == PlaneLayout::kConverted) {
    if (unit == PrintUnit::kByte) put({0});
    if (unit == PrintUnit::kUnit16) put({0, 8});
    if (unit == PrintUnit::kUnit24) put({0, 8, 16});
    // The two 16-bit halves go high half first, each with its low byte first: 0x11223344 becomes
    // 22 11 44 33. kUnit24Of32 still writes its unused top byte here.
    if (unit == PrintUnit::kUnit32 || unit == PrintUnit::kUnit24Of32) put({16, 24, 0, 8});
    if (unit == PrintUnit::kPaletteEntry32) put({24, 16, 8, 0});
    return;
  }
  // Walks the bytes in listing order and picks the significance of each. For 0x00123456 as
  // kUnit24Of32 the width is 3, so big order gives 12 34 56 and little order 56 34 12; the top
  // byte is not reached.
  for (int i = 0; i < width; ++i) {
    const int significance = layout == PlaneLayout::kListedBig ? width - 1 - i : i;
    out.push_back(static_cast<uint8_t>(value >> (8 * significance)));
  }
}

// One row of the table: a plane described by values rather than bytes, so that planeOf can lay the
// same case out in three layouts, and the pixels it must decode to. The table fills the fields by
// position, so their order here matters.
struct PreviewCase {
  const char* name;
  int32_t format;
  int32_t width;
  int32_t height;
  // Units from one row to the next, padding included. With width 2 and rowUnits 3 the third value
  // of each row is padding and must not show up in the expected pixels.
  int32_t rowUnits;
  int32_t rowBytes;
  std::vector<std::pair<int, uint32_t>> entries; /* palette: index, value; the rest 0 */
  std::vector<uint32_t> units;                   /* unit values, rows of rowUnits */
  // Copied unchanged into each layout, so a value whose byte order depends on the layout belongs
  // in units instead.
  Bytes bytes;                                   /* index rows, packed rows or U Y1 V Y2 */
  // One byte per pixel for the formats with a separate alpha plane, otherwise empty.
  Bytes alpha;
  uint32_t colour;
  // Matters to the packed formats: false puts the first pixel in the high bits of a byte, true in
  // the low bits.
  bool littleBitOrder;
  std::vector<uint32_t> expected; /* 0xRRGGBBAA per pixel, rows top-down */
};

// The expected values are worked out by hand, not taken from the decoder. In 565, 0x8410 holds 16,
// 32 and 16, which widen to 84 82 84. The packed alpha formats show the colour over white: A8 0x80
// in black leaves 255 - 128 = 7F, and the A4 nibble 8 widens to 88 and leaves 77. Index rows start
// on a fresh byte, so the second pal16_32 row begins at 0x00, not in the spare nibble of 0x3F.
// Padding values such as 0xDEAD would be visible if the row stride were ignored.
const std::vector<PreviewCase> kCases = {
    {"rgb565 with a padding unit", kFormat565, 2, 2, 3, 6, {}, {0xF800, 0x07E0, 0xDEAD, 0x001F, 0x8410, 0xBEEF}, {}, {},
     0, false, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x848284FF}},
    {"rgb555", kFormat555, 2, 1, 2, 4, {}, {0x7C00, 0x4210}, {}, {}, 0, false, {0xFF0000FF, 0x848484FF}},
    {"argb1555", kFormat1555, 2, 1, 2, 4, {}, {0xFC00, 0x03E0}, {}, {}, 0, false, {0xFF0000FF, 0x00FF0000}},
    {"argb4444", kFormat4444, 2, 1, 2, 4, {}, {0xF12C, 0x7000}, {}, {}, 0, false, {0x1122CCFF, 0x00000077}},
    {"rgb565 with A8", kFormat8565, 2, 1, 2, 4, {}, {0xF800, 0x07E0}, {}, {0x40, 0xC0}, 0, false,
     {0xFF000040, 0x00FF00C0}},
    {"rgb565 colour with A8", kFormat8, 3, 1, 3, 6, {}, {}, {}, {0x00, 0x80, 0xFF}, 0x001F, false,
     {0x0000FF00, 0x0000FF80, 0x0000FFFF}},
    {"pal256_32", kFormat32Pal256, 3, 1, 3, 3, {{0, 0xFF102030}, {1, 0xFFA0B0C0}, {255, 0xFF010203}}, {},
     {1, 0, 255}, {}, 0, false, {0xA0B0C0FF, 0x102030FF, 0x010203FF}},
    {"pal16_32, high nibble first", kFormat32Pal16, 3, 2, 3, 3,
     {{0, 0xFF000000}, {1, 0xFF112233}, {2, 0xFF445566}, {3, 0xFF778899}}, {}, {0x12, 0x3F, 0x00, 0x20}, {}, 0, false,
     {0x112233FF, 0x445566FF, 0x778899FF, 0x000000FF, 0x000000FF, 0x445566FF}},
    {"pal2_32, bit 7 first", kFormat32Pal2, 10, 1, 10, 10, {{0, 0xFF000000}, {1, 0xFFFFFFFF}}, {}, {0xB3, 0x80},
     {}, 0, false,
     {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
      0x000000FF}},
    {"rgb888 with a padding unit", kFormat888, 1, 2, 2, 8, {}, {0x00123456, 0xDEADBEEF, 0xFF00FF00, 0xDEADBEEF}, {},
     {}, 0, false, {0x123456FF, 0x00FF00FF}},
    {"argb8888", kFormat8888, 2, 1, 2, 8, {}, {0x80FF0000, 0x00000000}, {}, {}, 0, false, {0xFF000080, 0x00000000}},
    {"yuv422 grey pairs", kFormat422, 4, 1, 4, 8, {}, {}, {128, 100, 128, 200, 128, 0, 128, 255}, {}, 0, false,
     {0x646464FF, 0xC8C8C8FF, 0x000000FF, 0xFFFFFFFF}},
    {"pal256_16", kFormat16Pal256, 2, 1, 2, 2, {{0, 0xF800}, {1, 0x001F}}, {}, {1, 0}, {}, 0, false,
     {0x0000FFFF, 0xFF0000FF}},
    {"rgba5551", kFormat5551, 2, 1, 2, 4, {}, {0xF801, 0x003E}, {}, {}, 0, false, {0xFF0000FF, 0x0000FF00}},
    {"rgba4444", kFormat444A4, 1, 1, 1, 2, {}, {0x1234}, {}, {}, 0, false, {0x11223344}},
    {"rgb666", kFormat666, 1, 1, 1, 4, {}, {0x003F2001}, {}, {}, 0, false, {0xFF8204FF}},
    {"argb6666", kFormat6666, 1, 1, 1, 4, {}, {0x203F0000}, {}, {}, 0, false, {0xFF000082}},
    {"rgba8888", kFormat888A8, 1, 1, 1, 4, {}, {0x11223344}, {}, {}, 0, false, {0x11223344}},
    {"rgb888 with A8", kFormat888A, 2, 1, 2, 8, {}, {0x00AABBCC, 0x00010203}, {}, {0x55, 0xFF}, 0, false,
     {0xAABBCC55, 0x010203FF}},
    {"rgb888 colour with A8", kFormat888C, 2, 1, 2, 8, {}, {}, {}, {0x10, 0xF0}, 0x123456, false,
     {0x12345610, 0x123456F0}},
    {"a8 over white, padded row", kFormatA8, 3, 1, 4, 4, {}, {}, {0x00, 0x80, 0xFF, 0x33}, {}, 0, false,
     {0xFFFFFFFF, 0x7F7F7FFF, 0x000000FF}},
    {"a8 in red", kFormatA8, 2, 1, 2, 2, {}, {}, {0x80, 0xFF}, {}, 0xFF0000, false, {0xFF7F7FFF, 0xFF0000FF}},
    {"a4, first pixel high", kFormatA4, 3, 1, 4, 2, {}, {}, {0xF8, 0x0C}, {}, 0, false,
     {0x000000FF, 0x777777FF, 0xFFFFFFFF}},
    {"a4, first pixel low", kFormatA4, 3, 1, 4, 2, {}, {}, {0x8F, 0xC0}, {}, 0, true,
     {0x000000FF, 0x777777FF, 0xFFFFFFFF}},
    {"a1, first pixel in bit 7", kFormatA1, 10, 1, 16, 2, {}, {}, {0xB3, 0x80}, {}, 0, false,
     {0x000000FF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0x000000FF,
      0xFFFFFFFF}},
    {"rgb888_packed", kFormatRgb888Packed, 2, 1, 2, 6, {}, {0x123456, 0xFF00FF}, {}, {}, 0, false,
     {0x123456FF, 0xFF00FFFF}},
    {"argb8565, alpha in bits 16-23", kFormatArgb8565, 2, 1, 2, 6, {}, {0x80F800, 0x00001F}, {}, {}, 0, false,
     {0xFF000080, 0x0000FF00}},
    {"xrgb8888, the top byte unread", kFormatXrgb8888, 2, 1, 2, 8, {}, {0xFF123456, 0x00ABCDEF}, {}, {}, 0, false,
     {0x123456FF, 0xABCDEFFF}},
    {"l8 as grey, padded row", kFormatL8, 3, 1, 4, 4, {}, {0x00, 0x80, 0xFF, 0xAA}, {}, {}, 0, false,
     {0x000000FF, 0x808080FF, 0xFFFFFFFF}},
    {"al88, alpha in the high byte", kFormatAl88, 2, 1, 2, 4, {}, {0x8040, 0xFF00}, {}, {}, 0, false,
     {0x40404080, 0x000000FF}},
    {"a2, first pixel high", kFormatA2, 5, 1, 8, 2, {}, {}, {0x1B, 0x80}, {}, 0, false,
     {0xFFFFFFFF, 0xAAAAAAFF, 0x555555FF, 0x000000FF, 0x555555FF}},
    {"a2, first pixel low", kFormatA2, 5, 1, 8, 2, {}, {}, {0xE4, 0x02}, {}, 0, true,
     {0xFFFFFFFF, 0xAAAAAAFF, 0x555555FF, 0x000000FF, 0x555555FF}},
    {"pal256_8888, entries with alpha", kFormatPal256Argb, 2, 1, 2, 2, {{0, 0x80102030}, {1, 0x00FFFFFF}}, {},
     {1, 0}, {}, 0, false, {0xFFFFFF00, 0x10203080}},
    {"pal16_8888", kFormatPal16Argb, 3, 1, 3, 3, {{1, 0x40112233}, {2, 0xFF445566}}, {}, {0x12, 0x00}, {}, 0, false,
     {0x11223340, 0x445566FF, 0x00000000}},
    {"pal4_8888, four indices a byte", kFormatPal4Argb, 5, 1, 5, 5,
     {{0, 0xFF000000}, {1, 0x80FFFFFF}, {2, 0x00FFFFFF}, {3, 0xFF0000FF}}, {}, {0x1B, 0x80}, {}, 0, false,
     {0x000000FF, 0xFFFFFF80, 0xFFFFFF00, 0x0000FFFF, 0xFFFFFF00}},
    {"pal2_8888", kFormatPal2Argb, 3, 1, 3, 3, {{0, 0x00FFFFFF}, {1, 0xC0FF0000}}, {}, {0xA0}, {}, 0, false,
     {0xFF0000C0, 0xFFFFFF00, 0xFF0000C0}},
    {"rgb332, 3 3 2 bits widened", kFormatRgb332, 2, 1, 2, 2, {}, {0xE3, 0x49}, {}, {}, 0, false,
     {0xFF00FFFF, 0x494955FF}},
    {"argb8332, alpha in the high byte", kFormatArgb8332, 2, 1, 2, 4, {}, {0x80E3, 0xFF1C}, {}, {}, 0, false,
     {0xFF00FF80, 0x00FF00FF}},
    {"a1, first pixel in bit 0", kFormatA1, 10, 1, 16, 2, {}, {}, {0xCD, 0x01}, {}, 0, true,
     {0x000000FF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0x000000FF,
      0xFFFFFFFF}},
};

// Builds the image plane in the order palette, unit values, raw bytes. The colour-only cases have
// none of these and give an empty plane; their pixels come from the colour and the alpha plane.
Bytes planeOf(const PreviewCase& c, PlaneLayout layout) {
  // The lookup result is dereferenced unchecked, so a case must name a format that the table
  // knows.
  const FormatRow& row = *formatInfo(c.format);
  Bytes plane;
  for (int32_t k = 0; k < row.paletteEntries; ++k) {
    uint32_t value = 0;
    // An index the case does not list stays 0, and the whole palette is still written, because the
    // indices start after its last entry. If an index were listed twice, the later entry would
    // win.
    for (const auto& [index, entry] : c.entries) value = index == k ? entry : value;
    append(plane, value, row.printUnit, layout);
  }
  for (uint32_t unit : c.units) append(plane, unit, row.printUnit, layout);
  plane.insert(plane.end(), c.bytes.begin(), c.bytes.end());
  return plane;
}

// Pixels as text, so that a failed comparison prints readable colours. The text carries no row
// breaks, which is why the tests compare width and height separately.
std::string hexPixels(const RgbaImage& image) {
  std::string text;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    // Eight digits, a space and the terminating null take nine or ten bytes at most, within the
    // twelve.
    char pixel[12];
    std::snprintf(pixel, sizeof pixel, "%02X%02X%02X%02X ", image.pixels[i], image.pixels[i + 1], image.pixels[i + 2],
                  image.pixels[i + 3]);
    text += pixel;
  }
  return text;
}

// The expected side of the comparison. Printing 0xRRGGBBAA as eight digits gives the same R, G, B,
// A order as the byte version above, so the strings match exactly when the pixels do.
std::string hexPixels(const std::vector<uint32_t>& pixels) {
  std::string text;
  for (uint32_t p : pixels) {
    char pixel[12];
    std::snprintf(pixel, sizeof pixel, "%08X ", p);
    text += pixel;
  }
  return text;
}

TEST(Preview, EveryFormatFromEveryLayout) {
  // Indexed by format code; filled while the cases run and checked at the end, so that a format
  // without a case fails the test.
  bool formatSeen[kFormatCount] = {};
  for (const PreviewCase& c : kCases) {
    formatSeen[c.format] = true;
    for (PlaneLayout layout : {PlaneLayout::kConverted, PlaneLayout::kListedBig, PlaneLayout::kListedLittle}) {
      // Names the case and the layout in the message of a failure below, which by itself would
      // show just the pixel strings.
      SCOPED_TRACE(std::string(c.name) + ", layout " + std::to_string(static_cast<int>(layout)));
      // The image refers to these bytes instead of owning them, so the plane has to live until
      // makePreview returns.
      const Bytes plane = planeOf(c, layout);
      ConvertedImage image;
      image.format = c.format;
      image.width = c.width;
      image.height = c.height;
      image.rowUnits = c.rowUnits;
      image.rowBytes = c.rowBytes;
      image.image = plane;
      image.alpha = c.alpha;
      image.layout = layout;
      image.littleBitOrder = c.littleBitOrder;
      image.colour = c.colour;
      RgbaImage preview;
      // Zero flags: no bit is dropped, and the pixels must come out exactly as the table states
      // them.
      Result shown = makePreview(image, {c.colour, 0}, preview);
      // A refusal ends the whole test, including the check for missing formats, while a wrong
      // pixel is reported and the loop goes on.
      ASSERT_TRUE(shown.ok()) << shown.cause;
      EXPECT_EQ(preview.width, c.width);
      EXPECT_EQ(preview.height, c.height);
      EXPECT_EQ(hexPixels(preview), hexPixels(c.expected));
    }
  }
  for (int code = 0; code < kFormatCount; ++code) EXPECT_TRUE(formatSeen[code]) << "format " << code;
}

/* The preview undoes the converter's own RGB-to-YUV formula to within the
   truncation of Y, U and V. */
TEST(Preview, YuvUndoesTheConvertersFormula) {
  // Primaries and the two extremes, where clamping matters, next to mixed colours, where rounding
  // does.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080,
                              0x123456, 0xFEDCBA, 0x40C080, 0xC08040, 0x00FFFF, 0xFF00FF};
  for (uint32_t colour : colours) {
    // Both pixels get the same colour, so sharing one U and one V between them loses nothing and
    // the remaining error is that of the formula.
    const uint32_t pair = packYuv422Pair(colour, colour);
    // The pair is split low byte first, which puts it in the order U, Y1, V, Y2 that the preview
    // reads.
    const Bytes bytes = {static_cast<uint8_t>(pair), static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair >> 16),
                         static_cast<uint8_t>(pair >> 24)};
    ConvertedImage image;
    image.format = kFormat422;
    image.width = 2;
    image.height = 1;
    image.rowUnits = 2;
    image.image = bytes;
    RgbaImage preview;
    Result shown = makePreview(image, {}, preview);
    ASSERT_TRUE(shown.ok()) << shown.cause;
    for (int pixel = 0; pixel < 2; ++pixel) {
      for (int c = 0; c < 3; ++c) {
        // Channel 0 is red at bits 16-23, 1 is green and 2 is blue. For 0x123456 channel 1 expects
        // 0x34, that is 52, and accepts 49 to 55.
        const int expected = static_cast<int>((colour >> (16 - 8 * c)) & 0xFF);
        EXPECT_NEAR(preview.pixels[static_cast<size_t>(4 * pixel + c)], expected, 3)
            << std::hex << colour << " channel " << c;
      }
    }
  }
}

// The smallest valid image, one pixel in one four-byte unit, which the tests below then spoil in
// one respect at a time. It refers to the caller's plane, so a temporary must not be passed here.
ConvertedImage rgb888Pixel(const Bytes& plane) {
  ConvertedImage image;
  image.format = kFormat888;
  image.width = 1;
  image.height = 1;
  image.rowUnits = 1;
  image.image = plane;
  return image;
}

/* Flagged runs do not carry the lowest bit of red (-888) or of alpha
   (-8888); with the code's flags the preview shows them as the display gets
   them. */
TEST(Preview, FlaggedRunsDropTheirBit) {
  Bytes plane;
  // Red is FF, and green and blue are 01. The lowest bit is set in each channel, so the result
  // shows which of them lose it.
  append(plane, 0x00FF0101, PrintUnit::kUnit32, PlaneLayout::kConverted);
  RgbaImage preview;
  // The second option carries the compression flags. They are looked up by the text of the code,
  // so the test does not depend on the order of the table rows.
  Result shown = makePreview(rgb888Pixel(plane), {0, kCompressionRows[compressionCodeRow("16")].flags}, preview);
  ASSERT_TRUE(shown.ok()) << shown.cause;
  // Red falls from FF to FE, while green and blue keep their 01: the bit is dropped from red
  // alone.
  EXPECT_EQ(hexPixels(preview), "FE0101FF ");
  // The same plane without flags keeps the bit, which shows that the flags and not the format
  // cause the change.
  shown = makePreview(rgb888Pixel(plane), {}, preview);
  ASSERT_TRUE(shown.ok()) << shown.cause;
  EXPECT_EQ(hexPixels(preview), "FF0101FF ");
}

TEST(Preview, RefusesWhatItCannotShow) {
  // Parentheses give eight zero bytes; braces would give a list of the two bytes 8 and 0.
  const Bytes plane(8, 0);
  RgbaImage preview;
  Result shown;
  ConvertedImage image = rgb888Pixel(plane);
  // Three pixels in rows of one unit: the row geometry contradicts itself, and that is the cause
  // expected, although the plane is too short as well.
  image.width = 3;
  shown = makePreview(image, {}, preview);
  EXPECT_FALSE(shown.ok());
  EXPECT_NE(shown.cause.find("rows are shorter"), std::string::npos) << shown.cause;
  // Now the row is long enough, but three units of four bytes need 12 and the plane holds 8.
  image.rowUnits = 3;
  shown = makePreview(image, {}, preview);
  EXPECT_FALSE(shown.ok());
  EXPECT_NE(shown.cause.find("holds 8 bytes, its geometry needs 12"), std::string::npos) << shown.cause;
  image = rgb888Pixel(plane);
  // The first code past the last format; a refusal is enough here, whatever cause it states.
  image.format = kFormatCount;
  shown = makePreview(image, {}, preview);
  EXPECT_FALSE(shown.ok());
  image.format = kFormat422;
  image.width = 3;
  // Four units of two bytes fit the eight-byte plane exactly, so the odd width is the one thing
  // left to refuse: two pixels share a U and a V.
  image.rowUnits = 4;
  shown = makePreview(image, {}, preview);
  EXPECT_FALSE(shown.ok());
  EXPECT_NE(shown.cause.find("even width"), std::string::npos) << shown.cause;
  image = rgb888Pixel(plane);
  // This format needs an alpha plane next to the image plane, and the helper sets none.
  image.format = kFormat888A;
  shown = makePreview(image, {}, preview);
  EXPECT_FALSE(shown.ok());
  EXPECT_NE(shown.cause.find("alpha plane holds 0 bytes"), std::string::npos) << shown.cause;
  image = rgb888Pixel(plane);
  // The plane and format are valid; it is the pairing of the format with the flags of this code
  // that must be refused.
  shown = makePreview(image, {0, kCompressionRows[compressionCodeRow("17")].flags}, preview);
  EXPECT_FALSE(shown.ok());
  EXPECT_NE(shown.cause.find("does not take compression code 17"), std::string::npos) << shown.cause;
}

TEST(Preview, ErrorMetrics) {
  RgbaImage a{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}};
  // Identical images have a mean square of 0, for which the ratio is reported as positive
  // infinity, not as a missing value.
  std::optional<PreviewError> same = measureError(a, a);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->maxDifference, 0);
  EXPECT_TRUE(std::isinf(same->psnr) && same->psnr > 0);

  RgbaImage b = a;
  b.pixels[1] = 30;  /* one sample 10 off: mean square 100 / 8 */
  b.pixels[6] = 57;  /* and one 3 off: (100 + 9) / 8 */
  const std::optional<PreviewError> error = measureError(b, a);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->maxDifference, 10);
  // The mean runs over eight samples, since the alpha bytes count too: 109 / 8 = 13.625, which
  // gives about 36.79 dB.
  EXPECT_NEAR(error->psnr, 10 * std::log10(255.0 * 255.0 / (109.0 / 8)), 1e-9);

  // Three pixels against two: images of different size have no common samples to compare, so the
  // result is empty rather than a number.
  const RgbaImage wider{3, 1, Bytes(12, 0)};
  EXPECT_FALSE(measureError(wider, a).has_value());
}

}  // namespace
