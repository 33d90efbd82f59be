/* Direct-colour conversion: packing of every format, ordered dither and error diffusion, premultiplication,
   padding, the row flip, YUV pairs, alpha tracking and the refusals. */
#include "direct_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "channel_levels.h"
#include "format_codes.h"
#include "pixel_area.h"
#include "pixel_support.h"

namespace {

// None of the expected bytes in this file is 0xEE, so a byte the converter left alone stays
// recognisable.
constexpr uint8_t kUntouched = 0xEE;

/* A converter's code and the bytes it wrote. */
struct Outcome {
  // The code is a message code, or kResultRefused where the converter fails without a message of
  // its own. The byte count includes row padding.
  int code = 0;
  int32_t written = 0;
};

// Everything one conversion may change, kept together so that a test can check the buffers and the
// captured output as well as the code.
struct DirectRun {
  Outcome result;
  std::vector<uint8_t> out;    /* the whole output buffer */
  std::vector<uint8_t> alpha;  /* the whole alpha plane */
  // Starts at a value that is neither verdict, so a converter that never set it would fail the
  // tests that expect 0 or 1.
  int32_t alphaUsed = -1;
  std::string printed;
};

// What a test may change about a run. The negative defaults mean "derive it from the picture", so
// a test names only the field it is about.
struct RunSetup {
  // The first value turns premultiplication on. The second is the dither and takes either a plain
  // bool or a DitherChoice.
  DirectColourOptions options = {false, false};
  int32_t rowUnits = -1;         /* -1: the width */
  int64_t outSize = -1;          /* -1: pixelUnit x rowUnits x height */
  size_t fileCut = 0;            /* bytes dropped from the end of the file */
};

// Builds a consistent geometry for the picture, runs the converter on dirty buffers and collects
// all it produced. Formats that cannot be converted pass through here too, so the helper itself
// expects nothing of the result.
DirectRun runDirect(const PixelArea& area, int32_t format, const RunSetup& setup = {}) {
  RowGeometry geometry = {};
  geometry.format = format;
  geometry.strideAlign = 1;
  geometry.pixelUnit = pixelUnitOf(format);
  geometry.outputWidth = area.source.width;
  // A row may be longer than the picture is wide; the units beyond the width are padding. Width 3
  // with rowUnits 4 in a two-byte format gives rowBytes 8.
  geometry.rowUnits = setup.rowUnits < 0 ? area.source.width : setup.rowUnits;
  geometry.rowBytes = geometry.rowUnits * geometry.pixelUnit;
  const size_t outSize = setup.outSize < 0
                             ? static_cast<size_t>(geometry.rowBytes * area.source.height)
                             : static_cast<size_t>(setup.outSize);
  DirectRun run;
  // The converter is told outSize only. The eight bytes after it reveal an overrun, and they let a
  // test look at the byte just behind a full output.
  run.out.assign(outSize + 8, kUntouched);
  // The alpha plane holds one byte a pixel and has no row padding, whatever rowUnits says.
  run.alpha.assign(static_cast<size_t>(area.source.width * area.source.height), kUntouched);
  run.printed = stdoutOf([&] {
    run.result.code = convertDirectPixels(rasterOf(area, setup.fileCut), geometry, setup.options, run.out.data(),
                                          outSize, run.alpha.data(), run.alphaUsed, run.result.written)
                          .code;
  });
  return run;
}

// Cuts the buffer at the converter's own count, so a wrong count shows up as a length mismatch
// even when the bytes are right.
std::vector<uint8_t> written(const DirectRun& run) {
  return {run.out.begin(), run.out.begin() + run.result.written};
}

using Bytes = std::vector<uint8_t>;

/* ---- one pixel of every format ---- */

struct OnePixelCase {
  int16_t bitCount;
  // For an 8-bit source only the top byte matters, since such a file stores alpha and no colour.
  uint32_t pixel;   /* 0xAARRGGBB */
  int32_t format;
  Bytes expected;   /* stored bytes */
  int alphaPlane;   /* the alpha plane byte, -1 when the format has none */
};

/* 0xC86432 is red 200, green 100, blue 50. */
const OnePixelCase kOnePixelCases[] = {
    {32, 0x80C86432, kFormat565, {0x26, 0xCB}, -1},
    {32, 0x80C86432, kFormat555, {0x86, 0x65}, -1},
    {32, 0x80C86432, kFormat1555, {0x86, 0xE5}, -1},
    {32, 0x80C86432, kFormat4444, {0x63, 0x8C}, -1},
    {32, 0x80C86432, kFormat8565, {0x26, 0xCB}, 0x80},
    {32, 0x80C86432, kFormat8, {0x26, 0xCB}, 0x80},
    {32, 0x80C86432, kFormat888, {0xC8, 0x00, 0x32, 0x64}, -1},
    {32, 0x80C86432, kFormat8888, {0xC8, 0x80, 0x32, 0x64}, -1},
    {32, 0x80C86432, kFormat5551, {0x0D, 0xCB}, -1},
    {32, 0x80C86432, kFormat444A4, {0x37, 0xC6}, -1},
    {32, 0x80C86432, kFormat666, {0x32, 0x00, 0x0C, 0x19}, -1},
    {32, 0x80C86432, kFormat6666, {0x32, 0x20, 0x0C, 0x19}, -1},
    {32, 0x80C86432, kFormat888A8, {0x64, 0xC8, 0x80, 0x32}, -1},
    {32, 0x80C86432, kFormat888A, {0xC8, 0x00, 0x32, 0x64}, 0x80},
    {32, 0x80C86432, kFormat888C, {0xC8, 0x00, 0x32, 0x64}, 0x80},
    /* 24-bit units low byte first; the luminance of 0xC86432 is 128.10 */
    {32, 0x80C86432, kFormatRgb888Packed, {0x32, 0x64, 0xC8}, -1},
    {32, 0x80C86432, kFormatArgb8565, {0x26, 0xCB, 0x80}, -1},
    {32, 0x80C86432, kFormatXrgb8888, {0xC8, 0xFF, 0x32, 0x64}, -1},
    {32, 0x80C86432, kFormatL8, {0x80}, -1},
    {32, 0x80C86432, kFormatAl88, {0x80, 0x80}, -1},
    /* R7..R5 G7..G5 B7..B6: 110 011 00 */
    {32, 0x80C86432, kFormatRgb332, {0xCC}, -1},
    {32, 0x80C86432, kFormatArgb8332, {0xCC, 0x80}, -1},
    /* a 24-bit source counts as opaque wherever the format shows alpha */
    {24, 0x00C86432, kFormat1555, {0x86, 0xE5}, -1},
    {24, 0x00C86432, kFormat4444, {0x63, 0xFC}, -1},
    {24, 0x00C86432, kFormat8565, {0x26, 0xCB}, 0xFF},
    {24, 0x00C86432, kFormat8888, {0xC8, 0xFF, 0x32, 0x64}, -1},
    {24, 0x00C86432, kFormat444A4, {0x3F, 0xC6}, -1},
    {24, 0x00C86432, kFormat6666, {0x32, 0x3F, 0x0C, 0x19}, -1},
    {24, 0x00C86432, kFormat888A8, {0x64, 0xC8, 0xFF, 0x32}, -1},
    {24, 0x00C86432, kFormatArgb8565, {0x26, 0xCB, 0xFF}, -1},
    {24, 0x00C86432, kFormatAl88, {0x80, 0xFF}, -1},
    {24, 0x00C86432, kFormatArgb8332, {0xCC, 0xFF}, -1},
    /* an 8-bit byte is the alpha of a white pixel; only the alpha outputs show it */
    {8, 0x40000000, kFormat565, {0xFF, 0xFF}, -1},
    {8, 0x40000000, kFormat1555, {0xFF, 0xFF}, -1},
    {8, 0x40000000, kFormat8888, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
    {8, 0x40000000, kFormat8565, {0xFF, 0xFF}, 0x40},
    {8, 0x40000000, kFormatL8, {0xFF}, -1},
};

// RGB565 reduces 200, 100, 50 to 25, 25, 6, which is 0xCB26, stored as 26 CB. The 32-bit formats
// store their upper 16-bit half first and each half low byte first, so 0x00C86432 becomes C8 00 32
// 64 rather than 32 64 C8 00. The packed 24-bit format is plain low byte first.
TEST(DirectColour, EveryFormatPacksOneKnownPixel) {
  for (const OnePixelCase& c : kOnePixelCases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.bitCount << "-bit");
    const DirectRun run = runDirect(makePixelArea(c.bitCount, {{c.pixel}}), c.format);
    EXPECT_EQ(written(run), c.expected);
    // The byte right after the pixel must be untouched. The guard bytes make this index valid even
    // though the pixel fills the whole output.
    EXPECT_EQ(run.out[c.expected.size()], kUntouched);
    // A format without a separate alpha plane must leave the plane alone, even if it stores alpha
    // inside its units.
    EXPECT_EQ(run.alpha[0], c.alphaPlane < 0 ? kUntouched : c.alphaPlane);
    EXPECT_EQ(run.printed, "");
  }
}

// Reads a stored unit low byte first. The index counts units from the start of the buffer, padding
// included, so row r begins at r x rowUnits.
uint32_t unit16At(const DirectRun& run, size_t index) {
  return run.out[2 * index] | (run.out[2 * index + 1] << 8);
}

TEST(DirectColour, Rgb565WhiteAndRed) {
  for (bool ditherOn : {false, true}) {
    // The outer braces are the RunSetup and the inner ones its options, so premultiplication is
    // off and only the dither varies. A green of 62 clears the lowest green bit, 0x0020, which
    // turns 0xFFFF into 0xFFDF.
    const DirectRun white =
        runDirect(makePixelArea(24, {{0xFFFFFF}}), kFormat565, {{false, ditherOn}});
    const DirectRun red = runDirect(makePixelArea(24, {{0xFF0000}}), kFormat565);
    /* with dither, column 0 of row 0 has offset 0: 255 * 249 / 256 = 248 keeps green at 62 */
    EXPECT_EQ(unit16At(white, 0), ditherOn ? 0xFFDFu : 0xFFFFu);
    EXPECT_EQ(unit16At(red, 0), 0xF800u);
  }
}

// The picture is 5 x 5, one more than the matrix each way, so the last row and column check that
// the pattern starts again. White and black bracket the range: white shows that adding an offset
// never overflows a field, and black that offsets up to 7 never reach the 5-bit fields, since 7 >>
// 3 is 0.
TEST(DirectColour, DitherFollowsTheMatrixOnEveryRowAndColumn) {
  constexpr int kOffsets[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};
  const DirectRun white = runDirect(makePixelArea(24, uniformRows(5, 5, 0xFFFFFF)), kFormat565,
                                    {{false, true}});
  const DirectRun black = runDirect(makePixelArea(24, uniformRows(5, 5, 0x000000)), kFormat565,
                                    {{false, true}});
  for (size_t row = 0; row < 5; ++row) {
    for (size_t col = 0; col < 5; ++col) {
      // The mask wraps the position: row 4 and column 4 use entry 0 again.
      const int offset = kOffsets[row & 3][col & 3];
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
      /* white: 248 + offset, green keeps its low bits only from 252 on */
      EXPECT_EQ(unit16At(white, row * 5 + col), offset >= 4 ? 0xFFFFu : 0xFFDFu);
      /* black becomes (offset, offset, offset): only green's bit 2 survives */
      EXPECT_EQ(unit16At(black, row * 5 + col), offset >= 4 ? 0x0020u : 0x0000u);
    }
  }
}

// Even at offset 0 the ordered dither lowers 255 to 248, so a single white pixel is enough to show
// it in a 6-bit field. In RGBA6666 only the colours drop to 62; the alpha stays at 63, because the
// dither must not touch it.
TEST(DirectColour, DitherTouchesOnlyItsFormats) {
  struct Case {
    int32_t format;
    Bytes withDither;
  };
  /* 0xFF -> 248 at offset 0 */
  const Case cases[] = {
      {kFormat555, {0xFF, 0x7F}},                /* 248 keeps every 5-bit field */
      {kFormat666, {0x3E, 0x00, 0x3E, 0x3E}},    /* 248 >> 2 = 62 */
      {kFormat6666, {0x3E, 0x3F, 0x3E, 0x3E}},
      {kFormat8, {0xFF, 0xFF}},                  /* "-8" is not dithered */
      {kFormat888, {0xFF, 0x00, 0xFF, 0xFF}},
      {kFormat5551, {0xFF, 0xFF}},
      {kFormat444A4, {0xFF, 0xFF}},
      {kFormatArgb8565, {0xDF, 0xFF, 0xFF}},     /* green 248 >> 2 = 62 */
      {kFormatL8, {0xFF}},
      {kFormatRgb888Packed, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    const DirectRun run = runDirect(makePixelArea(24, {{0xFFFFFF}}), c.format, {{false, true}});
    EXPECT_EQ(written(run), c.withDither);
  }
}

TEST(DirectColour, Argb1555BitFifteenAndTheTwoAlphaNibbles) {
  struct Case {
    int16_t bitCount;
    uint32_t pixel;
    int32_t format;
    uint32_t expected;
  };
  // The pixels are black, so the colour fields are 0 and the unit consists of its alpha bits: bit
  // 15 in ARGB1555, the top nibble in ARGB4444, the bottom nibble in RGBA4444. The two nibbles are
  // reduced differently, which the alphas just around each step make visible.
  const Case cases[] = {
      {24, 0x000000, kFormat1555, 0x8000},
      {32, 0x7F000000, kFormat1555, 0x0000},
      {32, 0x80000000, kFormat1555, 0x8000},
      {32, 0xFF000000, kFormat4444, 0xF000},
      {32, 0x08000000, kFormat4444, 0x0000},     /* (8 * 15 + 128) / 255 = 0 */
      {32, 0x09000000, kFormat4444, 0x1000},     /* rounds: 263 / 255 = 1 */
      {32, 0x10000000, kFormat444A4, 0x0000},    /* truncates: 16 / 17 = 0 */
      {32, 0x11000000, kFormat444A4, 0x0001},
      {32, 0xFF000000, kFormat444A4, 0x000F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << std::hex << c.pixel << " format " << std::dec << c.format);
    EXPECT_EQ(unit16At(runDirect(makePixelArea(c.bitCount, {{c.pixel}}), c.format), 0), c.expected);
  }
}

// The factor is the alpha as the format can show it, not always the pixel's own. In ARGB4444 alpha
// 0x80 becomes nibble 8, shown as 0x88 = 136, so red is 200 x 136 / 255, about 107, and stores as
// 6. ARGB8888 uses 128 itself and gets 100. RGB555 is cleared at alpha 0 although it stores no
// alpha, while RGB565 and RGB888 keep their colour.
TEST(DirectColour, PremultiplicationFactorsByFormat) {
  struct Case {
    uint32_t pixel;
    int32_t format;
    Bytes expected;
    int alphaPlane;
  };
  const Case cases[] = {
      /* alpha 0 clears the colour, except where the format shows no alpha */
      {0x00C86432, kFormat565, {0x26, 0xCB}, -1},
      {0x00C86432, kFormat888, {0xC8, 0x00, 0x32, 0x64}, -1},
      {0x00C86432, kFormat555, {0x00, 0x00}, -1},
      {0x00C86432, kFormat8888, {0x00, 0x00, 0x00, 0x00}, -1},
      /* the plane keeps the pixel's own alpha */
      {0x00C86432, kFormat8565, {0x00, 0x00}, 0x00},
      /* ARGB1555: all or nothing around 128 */
      {0x7FC86432, kFormat1555, {0x00, 0x00}, -1},
      {0x80C86432, kFormat1555, {0x86, 0xE5}, -1},
      /* ARGB4444: factor 0x88 = 136 gives 107, 53, 27 */
      {0x80C86432, kFormat4444, {0x31, 0x86}, -1},
      /* factor 128 gives 100, 50, 25; the alpha itself is never scaled */
      {0x80C86432, kFormat8888, {0x64, 0x80, 0x19, 0x32}, -1},
      {0x80C86432, kFormat8565, {0x83, 0x61}, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << std::hex << c.pixel << " format " << std::dec << c.format);
    const DirectRun run = runDirect(makePixelArea(32, {{c.pixel}}), c.format, {{true, false}});
    EXPECT_EQ(written(run), c.expected);
    // Premultiplying must change the colour only. The plane still gets 0x80 beside the halved
    // colour, and 0x00 where the colour was cleared.
    EXPECT_EQ(run.alpha[0], c.alphaPlane < 0 ? kUntouched : c.alphaPlane);
  }
}

TEST(DirectColour, RowsArePaddedWithZeroUnits) {
  /* width 3, rowUnits 4: three units and one zero unit per row */
  const DirectRun rgb565 = runDirect(makePixelArea(24, uniformRows(3, 2, 0xFFFFFF)), kFormat565,
                                     {.rowUnits = 4});
  // The count includes padding: 4 units x 2 bytes x 2 rows = 16, not the 12 bytes of real pixels.
  EXPECT_EQ(rgb565.result.written, 16);
  EXPECT_EQ(written(rgb565), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  const DirectRun rgb888 = runDirect(makePixelArea(24, uniformRows(1, 1, 0x123456)), kFormat888,
                                     {.rowUnits = 2});
  // A padding unit is as wide as a pixel of the format, so one RGB888 unit adds four zero bytes.
  EXPECT_EQ(written(rgb888), (Bytes{0x12, 0x00, 0x56, 0x34, 0, 0, 0, 0}));
  /* YUV pads in 16-bit units: one pair (4 bytes) and two zero units */
  const DirectRun yuv = runDirect(makePixelArea(24, uniformRows(2, 1, 0xFFFFFF)), kFormat422,
                                  {.rowUnits = 4});
  EXPECT_EQ(written(yuv), (Bytes{0x80, 0xFF, 0x80, 0xFF, 0, 0, 0, 0}));
}

// The fixture lists the top row first while the file stores the bottom row first. Four different
// colours show a missed flip as well as a mirrored row.
TEST(DirectColour, BottomUpRowsComeOutTopFirst) {
  const DirectRun run =
      runDirect(makePixelArea(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}), kFormat565);
  EXPECT_EQ(written(run), (Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
}

TEST(DirectColour, AlphaPlaneGetsOneBytePerPixelWithoutPadding) {
  const DirectRun run = runDirect(makePixelArea(32, {{0x10000000, 0x20000000}, {0x30000000, 0x40000000}}),
                                  kFormat888A, {.rowUnits = 3});
  // The two buffers advance at different rates: three four-byte units a row in the output, but two
  // bytes a row in the plane. Four distinct alphas would expose a plane index that followed the
  // padded row.
  EXPECT_EQ(run.result.written, 2 * 3 * 4);
  EXPECT_EQ(run.alpha, (Bytes{0x10, 0x20, 0x30, 0x40}));
}

/* ---- YUV 4:2:2 ---- */

TEST(DirectColour, YuvWeightsAreWidenedSinglePrecisionValues) {
  // Exact comparison is intended. The weights must be float constants widened to double; the same
  // decimals written as double literals are different numbers, and the truncated results would
  // then change for some colours.
  EXPECT_EQ(pixel_support::kLumaGreen, 0.5866000056266785);
  EXPECT_EQ(pixel_support::kLumaRed, 0.2989000082015991);
  EXPECT_EQ(pixel_support::kLumaBlue, 0.1145000010728836);
  EXPECT_EQ(static_cast<double>(0.1687f), 0.16869999468326569);
  EXPECT_EQ(static_cast<double>(0.3312f), 0.3312000036239624);
  EXPECT_EQ(static_cast<double>(0.4183f), 0.41830000281333923);
  EXPECT_EQ(static_cast<double>(0.0816f), 0.08160000294446945);
}

// Each pixel keeps its own Y while the pair shares U and V. Greys give the neutral chroma 0x80.
// Red and blue have luma 76 (0x4C) and 29 (0x1D), so the word is 1D B5 4C AA from the highest byte
// down.
TEST(DirectColour, YuvPairs) {
  struct Case {
    uint32_t first;
    uint32_t second;
    uint32_t expected;  /* (Y2 << 24) | (V << 16) | (Y1 << 8) | U */
  };
  const Case cases[] = {
      {0xFFFFFF, 0xFFFFFF, 0xFF80FF80},
      {0x000000, 0x000000, 0x00800080},
      {0xFF0000, 0x0000FF, 0x1DB54CAA},
      /* each of these truncates differently with double-precision decimals */
      {0x02D0C4, 0x000000, 0x004C918E},  /* V */
      {0x07BB3F, 0x000000, 0x00587770},  /* Y1 */
      {0x08F207, 0x000000, 0x004F9158},  /* U */
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << ", " << c.second);
    EXPECT_EQ(packYuv422Pair(c.first, c.second), c.expected);
  }
}

// The packed word is stored low byte first, so 0x1DB54CAA comes out as AA 4C B5 1D.
TEST(DirectColour, YuvStoresBytesUY1VY2) {
  const DirectRun run = runDirect(makePixelArea(24, {{0xFF0000, 0x0000FF}}), kFormat422);
  EXPECT_EQ(written(run), (Bytes{0xAA, 0x4C, 0xB5, 0x1D}));
}

// rowUnits is 4, an even number, so it must be the picture's width that is tested and not the
// padded row. The check comes before the first pair; otherwise the full pair in the first row
// would already have changed the buffer.
TEST(DirectColour, YuvOddWidthFailsBeforeWritingAnyPair) {
  const DirectRun run = runDirect(makePixelArea(24, uniformRows(3, 2, 0xFFFFFF)), kFormat422,
                                  {.rowUnits = 4});
  EXPECT_EQ(run.result.code, kMsgYuvOddWidth);
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(run.out, Bytes(run.out.size(), kUntouched));
}

TEST(DirectColour, YuvTakesTheSecondPixelAsStored) {
  /* premultiplied alpha 0 blackens the first pixel only; the second's alpha
     is not tracked, so the last alpha seen is the first pixel's 255 */
  const DirectRun premultiplied =
      runDirect(makePixelArea(32, {{0x00FFFFFF, 0x00FFFFFF}}), kFormat422, {{true, false}});
  // Y1 is 0 because the first pixel was blackened, and Y2 is 0xFF because the second was taken as
  // stored. Black and white are both grey, so U and V remain 0x80.
  EXPECT_EQ(written(premultiplied), (Bytes{0x80, 0x00, 0x80, 0xFF}));
  const DirectRun tracked = runDirect(makePixelArea(32, {{0xFFFFFFFF, 0x07FFFFFF}}), kFormat422);
  // If the second pixel were tracked, the last alpha would be 7, a partial value, and the verdict
  // would be 1.
  EXPECT_EQ(tracked.alphaUsed, 0);
}

/* ---- alpha tracking ---- */

TEST(DirectColour, AlphaUsedRules) {
  struct Case {
    const char* what;
    int16_t bitCount;
    PixelRows rows;
    int32_t format;
    int32_t expected;
  };
  // Two conditions lead to 1. The last alpha seen is neither 0 nor 255, in any format: hence 128
  // everywhere, or a picture ending at 100, counts even in RGB565. Or the alpha changes between
  // pixels and the format carries alpha, as ARGB8888 and "-8565" do. Uniform 0 and uniform 255
  // both give 0. A picture without pixels succeeds and reports 1, so callers cannot read 1 as
  // proof that a translucent pixel exists.
  const Case cases[] = {
      {"opaque 32-bit", 32, uniformRows(3, 2, 0xFF123456), kFormat565, 0},
      {"transparent everywhere", 32, uniformRows(3, 2, 0x00123456), kFormat8888, 0},
      {"alpha 128 everywhere, even in RGB565", 32, uniformRows(3, 2, 0x80123456), kFormat565, 1},
      {"varying alpha in ARGB8888", 32, {{0xFF000000, 0x00000000}}, kFormat8888, 1},
      {"varying alpha in RGB565", 32, {{0xFF000000, 0x00000000}}, kFormat565, 0},
      {"varying alpha in RGB888", 32, {{0xFF000000, 0x00000000}}, kFormat888, 0},
      {"varying alpha in RGB666", 32, {{0xFF000000, 0x00000000}}, kFormat666, 0},
      {"varying alpha in RGB555", 32, {{0xFF000000, 0x00000000}}, kFormat555, 0},
      {"varying alpha in -8565", 32, {{0xFF000000, 0x00000000}}, kFormat8565, 1},
      {"varying alpha ending at 100 in RGB565", 32, {{0xFF000000, 0x64000000}}, kFormat565, 1},
      {"a change in a later row", 32, {{0xFF000000, 0xFF000000}, {0xFF000000, 0x00000000}}, kFormat8888, 1},
      {"24-bit", 24, uniformRows(2, 2, 0x123456), kFormat8888, 0},
      {"8-bit uniform 10", 8, uniformRows(2, 1, 0x0A000000), kFormat8888, 1},
      {"no pixel at all", 24, {}, kFormat565, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DirectRun run = runDirect(makePixelArea(c.bitCount, c.rows), c.format);
    EXPECT_EQ(run.result.code, kResultOk);
    EXPECT_EQ(run.alphaUsed, c.expected);
  }
}

/* ---- refusals ---- */

TEST(DirectColour, TruncatedPixelDataFailsAtOnce) {
  // A row has 3 x 3 = 9 bytes of pixels and then padding. Cutting stride - 8 bytes leaves 8 of the
  // last stored row, one too few; cutting stride - 9 leaves exactly 9, which must be accepted. The
  // check therefore goes by the pixels a row needs, not by its full stride.
  const PixelArea area = makePixelArea(24, uniformRows(3, 4, 0x123456));
  /* the first row converted is the last one stored: one byte short is enough */
  const DirectRun run = runDirect(area, kFormat565, {.fileCut = static_cast<size_t>(area.source.stride - 8)});
  EXPECT_EQ(run.result.code, kMsgFileSizeSmall);
  EXPECT_EQ(run.printed, "");
  // Since the picture is flipped, the damaged row is converted first, and the failure must come
  // before any output.
  EXPECT_EQ(run.out, Bytes(run.out.size(), kUntouched));
  /* the padding after the last pixel is never read */
  const DirectRun unpadded = runDirect(area, kFormat565, {.fileCut = static_cast<size_t>(area.source.stride - 9)});
  // All four rows are converted: 3 pixels x 4 rows x 2 bytes = 24.
  EXPECT_EQ(unpadded.result.written, 3 * 4 * 2);
}

TEST(DirectColour, PixelDataBeyondTheFileIsRefused) {
  PixelArea area = makePixelArea(32, uniformRows(2, 2, 0xFF000000));
  // The offset equals the file size, the first position at which not even one byte can be read.
  area.source.pixelOffset = static_cast<uint32_t>(area.file.size());
  EXPECT_EQ(runDirect(area, kFormat8888).result.code, kMsgFileSizeSmall);
}

// An unsupported source depth and an unsupported output format have separate codes, so a caller
// can tell which of the two to change. kFormatCount, one past the last code, must be refused like
// any other format.
TEST(DirectColour, RefusedSourcesAndFormatsReturnTheirCode) {
  struct Case {
    int16_t bitCount;
    int32_t format;
    int code;
  };
  const Case cases[] = {
      {16, kFormat565, kMsgUnsupportedColorFormat},
      {4, kFormat565, kMsgUnsupportedColorFormat},
      {24, kFormat32Pal256, kMsgUnsupportedConvertFormat},
      {24, kFormat16Pal256, kMsgUnsupportedConvertFormat},
      {24, kFormatA8, kMsgUnsupportedConvertFormat},
      {24, kFormatA4, kMsgUnsupportedConvertFormat},
      {24, kFormatCount, kMsgUnsupportedConvertFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << "-bit, format " << c.format);
    // The file always holds a 24-bit pixel and only the depth in the header changes, so that field
    // alone causes the refusal.
    PixelArea area = makePixelArea(24, {{0x123456}});
    area.source.bitCount = c.bitCount;
    // The fixed size keeps the buffer independent of the pixel unit of a format that cannot be
    // converted, and is far more than one pixel needs, so a lack of room cannot be the reason.
    const DirectRun run = runDirect(area, c.format, {.outSize = 4096});
    EXPECT_EQ(run.result.code, c.code);
    EXPECT_EQ(run.printed, "");
  }
}

// The room needed is that of the padded rows: 4 units x 2 bytes x 2 rows = 16. With 15 bytes the
// call is refused before it writes a row, even though the first row would have fitted; with 16 it
// succeeds.
TEST(DirectColour, OutputThatDoesNotFitFailsSilently) {
  const PixelArea area = makePixelArea(24, uniformRows(3, 2, 0x123456));
  const DirectRun shortBy1 = runDirect(area, kFormat565, {.rowUnits = 4, .outSize = 15});
  EXPECT_EQ(shortBy1.result.code, kResultRefused);
  EXPECT_EQ(shortBy1.printed, "");
  EXPECT_EQ(shortBy1.out, Bytes(shortBy1.out.size(), kUntouched));
  EXPECT_EQ(runDirect(area, kFormat565, {.rowUnits = 4, .outSize = 16}).result.written, 16);
  /* a geometry narrower than the picture cannot make the converter run past out */
  const DirectRun narrow = runDirect(area, kFormat888, {.rowUnits = 1, .outSize = 8});
  // One unit of 4 bytes for each of 2 rows matches outSize exactly, so a check of the total alone
  // would pass. The three pixels of a row need 12 bytes, which is why the width must be compared
  // with the row too.
  EXPECT_EQ(narrow.result.code, kResultRefused);
  EXPECT_EQ(narrow.out, Bytes(narrow.out.size(), kUntouched));
}

// These calls go to the converter directly because runDirect always supplies an alpha plane and
// takes the width from the picture.
TEST(DirectColour, MissingAlphaPlaneOrNegativeSizesAreRefused) {
  const PixelArea area = makePixelArea(32, uniformRows(2, 2, 0x80123456));
  RowGeometry geometry = {kFormat8565, 0, 1, 2, 2, 4, 2};
  // 2 x 2 pixels of two bytes fill this exactly, so the output size gives no reason to refuse.
  uint8_t out[8] = {};
  int32_t alphaUsed = 0;
  int32_t written = 0;
  // The format writes its alpha to a separate plane, so a null plane must be refused before the
  // first pixel.
  EXPECT_EQ(
      convertDirectPixels(rasterOf(area), geometry, {false, false}, out, sizeof out, nullptr, alphaUsed, written).code,
            kResultRefused);
  Raster negative = rasterOf(area);
  negative.width = -2;
  // The output array doubles as the alpha plane here. It only has to be non-null, so that the
  // negative width is the one thing left to refuse.
  EXPECT_EQ(convertDirectPixels(negative, geometry, {false, false}, out, sizeof out, out, alphaUsed, written).code,
            kResultRefused);
}

}  // namespace

/* ---- error diffusion ---- */

struct Shown565 {
  // Colours on the 0 to 255 scale, so that levels of 5 and 6 bits can be compared with the source
  // value directly.
  int red;
  int green;
  int blue;
};

/* Each stored RGB565 unit as the display shows it (its bits repeated). */
std::vector<Shown565> shown565(const DirectRun& run, size_t count) {
  std::vector<Shown565> pixels;
  for (size_t i = 0; i < count; ++i) {
    // Red is the top five bits, green the middle six and blue the low five. Repeating the bits
    // turns red 12 into 96 + 3 = 99 and 13 into 104 + 3 = 107.
    const uint32_t unit = unit16At(run, i);
    pixels.push_back({channel_levels::shownValue(unit >> 11, 5), channel_levels::shownValue((unit >> 5) & 0x3F, 6),
                      channel_levels::shownValue(unit & 0x1F, 5)});
  }
  return pixels;
}

// Diffusion hands the rounding error on, so the average must survive although no pixel can show
// 100. For red this means about one pixel in eight at 107 and the rest at 99: (7 x 99 + 107) / 8 =
// 100. The tolerance of 0.25 leaves room for error that is lost at the borders.
TEST(DirectColour, ErrorDiffusionKeepsTheMeanOfAFlatColour) {
  /* grey 100 lies between the 5-bit levels 99 and 107 and the 6-bit ones 97 and 101 */
  constexpr int kWidth = 40, kHeight = 24;
  const PixelArea area = makePixelArea(24, uniformRows(kWidth, kHeight, 0x646464));
  const DirectRun run = runDirect(area, kFormat565, {{false, DitherChoice(Dither::kFloydSteinberg)}});
  double red = 0, green = 0;
  std::set<int> reds;
  for (const Shown565& p : shown565(run, kWidth * kHeight)) {
    red += p.red;
    green += p.green;
    reds.insert(p.red);
  }
  EXPECT_NEAR(red / (kWidth * kHeight), 100.0, 0.25);
  EXPECT_NEAR(green / (kWidth * kHeight), 100.0, 0.25);
  // Only the two levels next to 100 may occur. Any other level would mean that error had piled up,
  // which the mean alone would not show.
  EXPECT_EQ(reds, (std::set<int>{99, 107}));
}

TEST(DirectColour, ErrorDiffusionReachesEveryReducedFormatAndNoFullOne) {
  /* RGBA5551 and RGBA4444 take no ordered dither, yet diffuse; RGB888 has no level to diffuse to */
  const PixelArea area = makePixelArea(32, uniformRows(16, 8, 0xFF646464));
  for (const int32_t format : {kFormat5551, kFormat444A4, kFormat666, kFormat888}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    const DirectRun diffused = runDirect(area, format, {{false, DitherChoice(Dither::kFloydSteinberg)}});
    // The picture is one flat colour, so without diffusion all stored units are equal. A second
    // distinct unit proves that error was passed on, and the set needs no knowledge of the pattern
    // itself.
    std::set<Bytes> units;
    // Steps by whole units. No padding is requested, so every unit is a pixel and no zero unit can
    // be counted as a second value.
    for (int32_t i = 0; i < diffused.result.written; i += pixelUnitOf(format)) {
      units.insert(Bytes(diffused.out.begin() + i, diffused.out.begin() + i + pixelUnitOf(format)));
    }
    EXPECT_EQ(units.size() > 1, format != kFormat888);
  }
}

// The three transparent columns separate a region that dithers from one that must not. Red 0x84 is
// level 16 exactly (128 + 4 = 132), so it creates no error of its own and any change there was
// carried across. Three columns are wider than the two that Atkinson's kernel reaches sideways.
TEST(DirectColour, NoErrorReachesOrLeavesATransparentPixel) {
  /* columns 0-5 grey 103 (midway between two 5-bit levels: dithered), 6-8 transparent grey 103,
     9-14 red 0x84 (a 5-bit level exactly) */
  PixelRows rows;
  for (int y = 0; y < 12; ++y) {
    std::vector<uint32_t> row;
    for (int x = 0; x < 15; ++x) row.push_back(x < 6 ? 0xFF676767u : x < 9 ? 0x00676767u : 0xFF840000u);
    rows.push_back(row);
  }
  const PixelArea area = makePixelArea(32, rows);
  for (const Dither mode : {Dither::kFloydSteinberg, Dither::kAtkinson}) {
    const DirectRun plain = runDirect(area, kFormat1555);
    const DirectRun diffused = runDirect(area, kFormat1555, {{false, DitherChoice(mode)}});
    for (size_t i = 0; i < 15 * 12; ++i) {
      SCOPED_TRACE(testing::Message() << "pixel " << i);
      // i % 15 is the column. From column 6 on, the transparent pixels and the red ones must equal
      // the plain conversion.
      if (i % 15 >= 6) {
        EXPECT_EQ(unit16At(diffused, i), unit16At(plain, i));
      }
    }
    // The grey columns must have changed; otherwise the equality above would also hold with the
    // dither switched off.
    EXPECT_NE(written(diffused), written(plain));
    /* the rows walked right to left leave the alpha verdict as it was */
    EXPECT_EQ(diffused.alphaUsed, plain.alphaUsed);
  }
}

// Row 0 goes left to right and row 1 right to left. A grey row met as row 1 with no incoming error
// must therefore be the mirror image of the same row converted alone as row 0.
TEST(DirectColour, OddRowsAreWalkedRightToLeft) {
  /* below a transparent row (which passes nothing on) the grey row starts afresh from its right end */
  const auto units = [](const DirectRun& run, size_t first, size_t count) {
    // Collects units by position. The pictures are 20 wide without padding, so index 20 is the
    // start of the second row.
    std::vector<uint32_t> values;
    for (size_t i = first; i < first + count; ++i) values.push_back(unit16At(run, i));
    return values;
  };
  const DitherChoice dither(Dither::kFloydSteinberg);
  const DirectRun alone = runDirect(makePixelArea(32, uniformRows(20, 1, 0xFF676767)), kFormat565, {{false, dither}});
  const DirectRun below = runDirect(
      makePixelArea(32, {std::vector<uint32_t>(20, 0x00676767), std::vector<uint32_t>(20, 0xFF676767)}), kFormat565,
      {{false, dither}});
  std::vector<uint32_t> reversed = units(below, 20, 20);
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(reversed, units(alone, 0, 20));
  // The pattern must not read the same both ways, or the mirror comparison would hold for a row
  // walked in either direction.
  EXPECT_NE(reversed, units(below, 20, 20));
}

// Strength scales the effect down to nothing, so 0.0 must match the plain output byte for byte in
// each mode, while 0.5 must already differ. The last check ties the two ways of asking together: a
// plain true has to mean the ordered dither at its default strength.
TEST(DirectColour, StrengthZeroIsNoDitherAndTheSwitchIsTheOrderedDither) {
  // Red and green 100 and blue 150 all fall between stored levels (150 lies between 148 and 156),
  // so each mode has something to change.
  const PixelArea area = makePixelArea(24, uniformRows(9, 7, 0x646496));
  const DirectRun plain = runDirect(area, kFormat565);
  for (const Dither mode : {Dither::kOrdered, Dither::kFloydSteinberg, Dither::kAtkinson}) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
    EXPECT_EQ(written(runDirect(area, kFormat565, {{false, DitherChoice(mode, 0.0)}})), written(plain));
    EXPECT_NE(written(runDirect(area, kFormat565, {{false, DitherChoice(mode, 0.5)}})), written(plain));
  }
  EXPECT_EQ(written(runDirect(area, kFormat565, {{false, DitherChoice(Dither::kOrdered)}})),
            written(runDirect(area, kFormat565, {{false, true}})));
}
