/* Palette quantiser: exact palettes of small known pictures, held
   precision, the transparent entry, clusters found, the remap against the
   plain nearest search, dither properties, order independence of a shared
   palette, and the refusals. */
#include "palette_quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "channel_levels.h"
#include "format_codes.h"
#include "palette_index.h"
#include "pixel_area.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each channel must lie in 0 to 255, since nothing is masked. The casts come before the shifts so
// that an alpha of 128 or more does not reach the sign bit of a signed int.
uint32_t argbOf(const RasterColor& c) {
  return (static_cast<uint32_t>(c.alpha) << 24) | (static_cast<uint32_t>(c.red) << 16) |
         (static_cast<uint32_t>(c.green) << 8) | static_cast<uint32_t>(c.blue);
}

// Keeps the palette's own order, so tests that compare the result check the order of the entries
// as well as their values.
std::vector<uint32_t> coloursOf(const Palette& palette) {
  std::vector<uint32_t> colours;
  for (const RasterColor& c : palette.entries) colours.push_back(argbOf(c));
  return colours;
}

// All areas go into one histogram before the palette is made, which is how several pictures come
// to share a palette. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failure the caller still receives whatever palette there is.
Palette quantised(const std::vector<const PixelArea*>& areas, const PaletteTarget& target) {
  ColourHistogram histogram(target);
  for (const PixelArea* area : areas) EXPECT_EQ(histogram.add(rasterOf(*area)).code, kResultOk);
  Palette palette;
  EXPECT_EQ(quantisePalette(histogram, palette).code, kResultOk);
  return palette;
}
Palette quantised(const PixelArea& area, const PaletteTarget& target) { return quantised({&area}, target); }

/* One index byte per pixel, rows top-down. */
Bytes remapped(const PixelArea& area, const Palette& palette, DitherChoice dither = {}) {
  // The 256-entry format is used whatever the palette's size, so that each output byte is one
  // index and tests can address pixel (x, y) as y * width + x.
  Bytes indices(static_cast<size_t>(area.source.width * area.source.height), 0xEE);
  int32_t written = 0;
  EXPECT_EQ(remapPalettePixels(rasterOf(area), palette, dither, kFormat32Pal256, indices.data(), written).code,
            kResultOk);
  EXPECT_EQ(written, static_cast<int32_t>(indices.size()));
  return indices;
}

// The pixel source is a plain function pointer, so a lambda passed here cannot capture anything.
PixelRows rowsOf(int32_t width, int32_t height, uint32_t (*pixel)(int32_t x, int32_t y)) {
  PixelRows rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) rows[static_cast<size_t>(y)].push_back(pixel(x, y));
  }
  return rows;
}

// Coordinates must stay within 0 to 63: there the channels reach at most 63 * 4 = 252 and (63 +
// 63) * 2 = 252, while x = 64 would carry red into alpha.
uint32_t gradient(int32_t x, int32_t y) {
  return 0xFF000000u | (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 4) << 8) |
         static_cast<uint32_t>((x + y) * 2);
}

/* ---- exact palettes ---- */

struct ExactCase {
  const char* what;
  PixelRows rows;
  PaletteTarget target;
  // Expected colours in ascending ARGB order, the order the palette must have. A first entry of 0
  // also tells the test to expect a transparent index of 0 instead of -1.
  std::vector<uint32_t> entries;
};

// In the flattening case alpha 0 becomes plain white and shares the entry of the white pixel, so
// three pixels need two entries. Half-transparent red has alpha 128, which leaves 127 / 255 of the
// white background: green and blue become 127, or 0x7F. The sixteen colours are multiples 0 to 15
// of 0x0F0B07; the largest is 0xE1A569, so no channel carries into another.
const ExactCase kExactCases[] = {
    {"two colours at two",
     {{0xFF000000, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFF000000}},
     {2, kPrecisionArgb8888, -1},
     {0xFF000000, 0xFFFFFFFF}},
    {"sixteen colours at sixteen",
     rowsOf(4, 4, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>((x * 4 + y) * 0x0F0B07); }),
     {16, kPrecisionArgb8888, -1},
     {0xFF000000, 0xFF0F0B07, 0xFF1E160E, 0xFF2D2115, 0xFF3C2C1C, 0xFF4B3723, 0xFF5A422A, 0xFF694D31, 0xFF785838,
      0xFF87633F, 0xFF966E46, 0xFFA5794D, 0xFFB48454, 0xFFC38F5B, 0xFFD29A62, 0xFFE1A569}},
    /* 131 holds as 0x84 in 5 bits and 0x82 in 6; 0x848484 holds as the same */
    {"RGB565 holds the levels it stores",
     {{0xFF838383, 0xFF848484, 0xFF000000}},
     {2, kPrecisionRgb565, -1},
     {0xFF000000, 0xFF848284}},
    {"alpha-0 pixels are one transparent entry",
     {{0x00123456, 0x00FFFFFF, 0x80FF0000, 0xFFFFFFFF}},
     {3, kPrecisionArgb8888, -1},
     {0x00000000, 0x80FF0000, 0xFFFFFFFF}},
    {"no alpha bits: flattened onto the background",
     {{0x00123456, 0x80FF0000, 0xFFFFFFFF}},
     {2, kPrecisionRgb888, 0xFFFFFF},
     {0xFFFF7F7F, 0xFFFFFFFF}},
    {"no alpha bits, no background: the stored colour",
     {{0x00123456, 0x80FF0000}},
     {2, kPrecisionRgb888, -1},
     {0xFF123456, 0xFFFF0000}},
};

TEST(PaletteQuantiser, PicturesWhoseColoursFitGetExactlyThem) {
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(c.what);
    const PixelArea area = makePixelArea(32, c.rows);
    const Palette palette = quantised(area, c.target);
    EXPECT_EQ(coloursOf(palette), c.entries);
    EXPECT_EQ(palette.transparentIndex, c.entries[0] == 0 ? 0 : -1);
    // The other precisions may round or flatten a colour, so only this one can promise every pixel
    // its own colour back.
    if (c.target.precision != kPrecisionArgb8888) continue;
    /* lossless: every pixel finds its own colour */
    const Bytes indices = remapped(area, palette);
    for (size_t i = 0; i < indices.size(); ++i) {
      const uint32_t pixel = c.rows[i / c.rows[0].size()][i % c.rows[0].size()];
      // Pixels with alpha 0 come back as 0 whatever colour they stored, because they share the one
      // transparent entry.
      EXPECT_EQ(argbOf(palette.entries[indices[i]]), pixel >> 24 == 0 ? 0 : pixel);
    }
  }
}

/* ---- palettes of more colours than entries ---- */

TEST(PaletteQuantiser, FindsTheClustersOfAPicture) {
  /* four clusters of 25 colours, offsets -2..2 in red and green around each centre */
  constexpr uint32_t kCentres[] = {0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xDCDCDC};
  PixelRows rows;
  for (const uint32_t centre : kCentres) {
    std::vector<uint32_t> row;
    for (int32_t dr = -2; dr <= 2; ++dr) {
      // A negative offset wraps as unsigned and the sum wraps back: 0xC81E1E with dr = -2 gives
      // 0xC61E1E. The centre channels lie between 0x1E and 0xDC, so an offset of 2 never borrows
      // from or carries into a neighbour. The offsets are symmetric, which makes each centre the
      // exact mean of its cluster.
      for (int32_t dg = -2; dg <= 2; ++dg) row.push_back(0xFF000000u | (centre + dr * 0x10000 + dg * 0x100));
    }
    rows.push_back(row);
  }
  const Palette palette = quantised(makePixelArea(32, rows), {4, kPrecisionArgb8888, -1});
  // The entries are expected in ascending order, not in the order of the centres above.
  EXPECT_EQ(coloursOf(palette), (std::vector<uint32_t>{0xFF1E1EC8, 0xFF1EC81E, 0xFFC81E1E, 0xFFDCDCDC}));
}

TEST(PaletteQuantiser, Rgb565EntriesAreLevelsTheTableStores) {
  const PixelArea area = makePixelArea(32, rowsOf(64, 64, gradient));
  for (const int32_t colours : {16, 256}) {
    SCOPED_TRACE(testing::Message() << colours << " colours");
    const Palette palette = quantised(area, {colours, kPrecisionRgb565, -1});
    // The palette may come out short, but not by much: at least 13 entries for 16 colours and at
    // least 193 for 256.
    EXPECT_GT(palette.entries.size(), static_cast<size_t>(colours * 3 / 4));
    EXPECT_LE(palette.entries.size(), static_cast<size_t>(colours));
    for (const RasterColor& e : palette.entries) {
      // Cutting a channel to its stored bits and expanding it again must change nothing. A red of
      // 0x84 passes, since its top five bits are 16 and 16 expands to 0x84; a red of 131 has the
      // same top bits and would fail.
      EXPECT_EQ(e.red, channel_levels::shownValue(static_cast<uint32_t>(e.red) >> 3, 5));
      EXPECT_EQ(e.green, channel_levels::shownValue(static_cast<uint32_t>(e.green) >> 2, 6));
      EXPECT_EQ(e.blue, channel_levels::shownValue(static_cast<uint32_t>(e.blue) >> 3, 5));
      EXPECT_EQ(e.alpha, 255);
    }
    const std::vector<uint32_t> colours32 = coloursOf(palette);
    EXPECT_TRUE(std::is_sorted(colours32.begin(), colours32.end()));
    // A set drops duplicates, so equal sizes prove that no entry is spent twice on one colour.
    EXPECT_EQ(std::set<uint32_t>(colours32.begin(), colours32.end()).size(), colours32.size());
  }
}

TEST(PaletteQuantiser, TransparentPixelsShareOneEntryAndOpaquePicturesSpendNoneOnAlpha) {
  /* the gradient, its left quarter transparent with its colours kept, a band half transparent */
  const PixelRows rows = rowsOf(64, 32, [](int32_t x, int32_t y) {
    // Columns 0 to 15 are transparent in every row; of the rest, rows 0 to 7 are half transparent
    // and the others opaque.
    const uint32_t alpha = x < 16 ? 0x00 : y < 8 ? 0x80 : 0xFF;
    return (alpha << 24) | (gradient(x, y) & 0xFFFFFF);
  });
  const PixelArea area = makePixelArea(32, rows);
  const Palette palette = quantised(area, {8, kPrecisionArgb8888, -1});
  // ASSERT stops the test here, because the lines below read entry 0 and rely on it being the
  // transparent one.
  ASSERT_EQ(palette.transparentIndex, 0);
  EXPECT_EQ(argbOf(palette.entries[0]), 0u);
  for (size_t e = 1; e < palette.entries.size(); ++e) EXPECT_NE(palette.entries[e].alpha, 0);
  for (const DitherChoice dither : {DitherChoice(), DitherChoice(Dither::kFloydSteinberg)}) {
    const Bytes indices = remapped(area, palette, dither);
    for (size_t i = 0; i < indices.size(); ++i) {
      // The picture is 64 wide, so i % 64 is the column. Diffused error must not move a
      // transparent pixel to another entry either.
      if (i % 64 < 16) {
        EXPECT_EQ(indices[i], 0) << "pixel " << i;
      }
    }
  }
  // With no transparent pixel in the picture, all eight entries are free for opaque colours.
  const Palette opaque = quantised(makePixelArea(32, rowsOf(64, 32, gradient)), {8, kPrecisionArgb8888, -1});
  EXPECT_EQ(opaque.transparentIndex, -1);
  for (const RasterColor& e : opaque.entries) EXPECT_EQ(e.alpha, 255);
}

/* ---- the remap ---- */

TEST(PaletteQuantiser, RemapPacksTheNearestEntryAsThePlainSearchDoes) {
  std::mt19937 random(7);
  // Rows of 13 pixels end inside a byte at 1 and at 4 bits per index, so the padding is compared
  // too.
  PixelRows rows(9, std::vector<uint32_t>(13));
  for (auto& row : rows) {
    for (uint32_t& p : row) p = 0xFF000000u | (random() & 0xFFFFFF);
  }
  const PixelArea area = makePixelArea(32, rows);
  for (const int32_t format : {kFormat32Pal256, kFormat32Pal16, kFormat32Pal2}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    const int32_t entries = formatInfo(format)->paletteEntries;
    const Palette palette = quantised(makePixelArea(32, rowsOf(64, 64, gradient)),
                                      {std::min(entries, 16), kPrecisionRgb888, -1});
    /* the plain search looks at every slot of the table: the slots past the
       palette repeat its first entry, which wins every tie */
    RasterColor table[256];
    std::fill(std::begin(table), std::end(table), palette.entries[0]);
    std::copy(palette.entries.begin(), palette.entries.end(), table);
    // Both buffers start with the same filler and are compared whole, so bytes past the packed
    // data must agree as well.
    Bytes expected(9 * 13, 0xEE), actual(9 * 13, 0xEE);
    int32_t expectedSize = 0, actualSize = 0;
    ASSERT_EQ(convertPalettePixels(rasterOf(area), format, expected.data(), table, expectedSize).code, kResultOk);
    ASSERT_EQ(remapPalettePixels(rasterOf(area), palette, {}, format, actual.data(), actualSize).code, kResultOk);
    EXPECT_EQ(actualSize, expectedSize);
    EXPECT_EQ(actual, expected);
  }
}

/* A flat picture between the two entries of a black and white palette. */
Palette blackAndWhite() { return quantised(makePixelArea(32, {{0xFF000000, 0xFFFFFFFF}}), {2, kPrecisionRgb888, -1}); }

TEST(PaletteQuantiser, SerpentineDiffusionKeepsTheMeanOfAFlatColour) {
  constexpr int32_t kWidth = 48, kHeight = 32;
  // 0x64 is 100, nearer to black than to white, so without dithering every pixel would be black.
  const PixelArea area = makePixelArea(32, uniformRows(kWidth, kHeight, 0xFF646464));
  const Palette palette = blackAndWhite();
  const Bytes indices = remapped(area, palette, DitherChoice(Dither::kFloydSteinberg));
  double mean = 0;
  for (const uint8_t i : indices) mean += palette.entries[i].red;
  // Entries show 0 or 255, so a mean of 100 needs about 602 white pixels out of 1536. One pixel
  // shifts the mean by 255 / 1536, about 0.17, so the tolerance of 1 allows about six pixels.
  EXPECT_NEAR(mean / indices.size(), 100.0, 1.0);
  /* Atkinson passes on 3/4 of the error: still both entries, nearer the nearest */
  const Bytes atkinson = remapped(area, palette, DitherChoice(Dither::kAtkinson));
  EXPECT_EQ(std::set<uint8_t>(atkinson.begin(), atkinson.end()).size(), 2u);
}

TEST(PaletteQuantiser, OddRowsAreWalkedRightToLeft) {
  /* a transparent row passes no error on: the grey row below it starts afresh, from its right end */
  const Palette palette = blackAndWhite();
  // A single row is row 0, which is walked left to right; it serves as the reference for the
  // mirrored row below.
  const Bytes alone = remapped(makePixelArea(32, uniformRows(20, 1, 0xFF646464)), palette,
                               DitherChoice(Dither::kFloydSteinberg));
  const Bytes below = remapped(
      makePixelArea(32, {std::vector<uint32_t>(20, 0x00646464), std::vector<uint32_t>(20, 0xFF646464)}), palette,
      DitherChoice(Dither::kFloydSteinberg));
  // Reading the buffer backwards for 20 bytes gives the second row from right to left, which must
  // equal the reference.
  EXPECT_EQ(Bytes(below.rbegin(), below.rbegin() + 20), alone);
  // If the reference read the same both ways, the check above would pass for either direction.
  EXPECT_NE(Bytes(alone.rbegin(), alone.rend()), alone);
}

TEST(PaletteQuantiser, NoErrorReachesOrLeavesATransparentPixel) {
  /* columns 0-5 grey 100, 6-8 transparent (their stored colour shown: no alpha bits, no
     background), 9-14 grey 60; the two pictures differ only in the transparent colours */
  const auto picture = [](uint32_t hidden) {
    PixelRows rows(12);
    for (auto& row : rows) {
      for (int32_t x = 0; x < 15; ++x) row.push_back(x < 6 ? 0xFF646464u : x < 9 ? hidden : 0xFF3C3C3Cu);
    }
    return makePixelArea(32, rows);
  };
  // The hidden greys are 120 and 240. The first is nearest to black and the second to white, so
  // any error they passed on would be +120 in one picture and -15 in the other, and the neighbours
  // would differ.
  const PixelArea dark = picture(0x00787878), light = picture(0x00F0F0F0);
  const Palette palette = blackAndWhite();
  for (const Dither mode : {Dither::kFloydSteinberg, Dither::kAtkinson}) {
    const Bytes a = remapped(dark, palette, DitherChoice(mode)), b = remapped(light, palette, DitherChoice(mode));
    const Bytes plainA = remapped(dark, palette), plainB = remapped(light, palette);
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "pixel " << i);
      if (i % 15 >= 6 && i % 15 < 9) {
        // A transparent pixel takes the entry nearest to its stored colour, exactly as without
        // dithering, so no error has reached it.
        EXPECT_EQ(a[i], plainA[i]);
        EXPECT_EQ(b[i], plainB[i]);
      } else {
        EXPECT_EQ(a[i], b[i]);
      }
    }
    // Guards against an empty success: the dither must have changed some pixel, or the comparisons
    // above prove nothing.
    EXPECT_NE(a, plainA);
  }
}

TEST(PaletteQuantiser, ColoursThePaletteHoldsStayUndithered) {
  /* every other column black, an entry exactly; the grey columns between pass errors on that
     would carry black past the dark grey entry's half-way mark */
  PixelRows rows(16);
  for (auto& row : rows) {
    for (int32_t x = 0; x < 32; ++x) row.push_back(x % 2 == 0 ? 0xFF000000u : 0xFF646464u);
  }
  const PixelArea area = makePixelArea(32, rows);
  // The palette comes from a separate three-pixel picture, so it holds black, grey 20 and white
  // exactly. Grey 100 takes the entry 20 and leaves an error of 80. Floyd-Steinberg passes 7/16 of
  // that, or 35, to the next pixel, well past the mark of 10 between black and grey 20.
  const Palette palette = quantised(makePixelArea(32, {{0xFF000000, 0xFF141414, 0xFFFFFFFF}}),
                                    {3, kPrecisionRgb888, -1});
  for (const Dither mode : {Dither::kOrdered, Dither::kFloydSteinberg, Dither::kAtkinson}) {
    const Bytes indices = remapped(area, palette, DitherChoice(mode));
    // The width of 32 is even, so stepping by 2 stays on the black columns in every row.
    for (size_t i = 0; i < indices.size(); i += 2) EXPECT_EQ(indices[i], 0) << "pixel " << i;
  }
}

TEST(PaletteQuantiser, StrengthZeroIsNoDitherAndTheOrderedPatternRepeatsEveryFourPixels) {
  const PixelArea area = makePixelArea(32, uniformRows(12, 8, 0xFF646464));
  const Palette palette = blackAndWhite();
  const Bytes plain = remapped(area, palette);
  for (const Dither mode : {Dither::kOrdered, Dither::kFloydSteinberg, Dither::kAtkinson}) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
    // Strength 0 must equal the plain remap byte for byte, while the default strength must change
    // something in each mode.
    EXPECT_EQ(remapped(area, palette, DitherChoice(mode, 0.0)), plain);
    EXPECT_NE(remapped(area, palette, DitherChoice(mode)), plain);
  }
  const Bytes ordered = remapped(area, palette, DitherChoice(Dither::kOrdered));
  for (size_t y = 0; y < 8; ++y) {
    // Every pixel is compared with its counterpart in the top left 4 by 4 tile: the one at x = 6,
    // y = 5 with the one at x = 2, y = 1.
    for (size_t x = 0; x < 12; ++x) EXPECT_EQ(ordered[y * 12 + x], ordered[(y % 4) * 12 + x % 4]);
  }
}

/* ---- determinism ---- */

TEST(PaletteQuantiser, SharedPaletteIsTheSameForAnyOrderAndEveryRun) {
  const PixelArea first = makePixelArea(32, rowsOf(64, 48, gradient));
  // Alpha runs from 0 to 39 * 6 + 4 = 238, so this picture mixes transparent, translucent and
  // nearly opaque pixels, while the first is fully opaque. Red stays at 21 or more and blue at 234
  // or less, so no channel overflows.
  const PixelArea second = makePixelArea(32, rowsOf(40, 40, [](int32_t x, int32_t y) {
                                           return (static_cast<uint32_t>(x * 6 + y / 8) << 24) |
                                                  (static_cast<uint32_t>(255 - x * 6) << 16) |
                                                  static_cast<uint32_t>(y * 6);
                                         }));
  const PaletteTarget target = {16, kPrecisionArgb8888, -1};
  const Palette forward = quantised({&first, &second}, target);
  EXPECT_EQ(forward.entries.size(), 16u);
  // Swapping the pictures must give the same entries in the same order; the next check repeats the
  // first order to catch a result that varies between runs.
  EXPECT_EQ(coloursOf(quantised({&second, &first}, target)), coloursOf(forward));
  EXPECT_EQ(coloursOf(quantised({&first, &second}, target)), coloursOf(forward));
  const DitherChoice dither(Dither::kFloydSteinberg);
  EXPECT_EQ(remapped(second, forward, dither), remapped(second, forward, dither));
}

/* ---- refusals ---- */

TEST(PaletteQuantiser, RefusesWhatItCannotDo) {
  const PixelArea area = makePixelArea(32, rowsOf(8, 4, gradient));
  for (const int32_t colours : {0, 257}) {
    // Adding pixels still succeeds with a colour count out of range; the refusal comes only when
    // the palette is made.
    ColourHistogram histogram({colours, kPrecisionArgb8888, -1});
    EXPECT_EQ(histogram.add(rasterOf(area)).code, kResultOk);
    Palette palette;
    EXPECT_EQ(quantisePalette(histogram, palette).code, kResultRefused);
  }
  ColourHistogram histogram(PaletteTarget{});
  EXPECT_EQ(histogram.add(rasterOf(makePixelArea(8, {{0x80000000}}))).code, kMsgUnsupportedColorFormat);
  // Four bytes are one 32-bit pixel, so the file ends one pixel early.
  EXPECT_EQ(histogram.add(rasterOf(area, 4)).code, kMsgFileSizeSmall);
  // A refused picture must leave the histogram as it was, with none of its pixels counted.
  EXPECT_EQ(histogram.pixels(), 0);

  const Palette palette = quantised(area, {17, kPrecisionArgb8888, -1});
  // The refusal below depends on the palette having one entry more than the 16 that a four-bit
  // index can name.
  ASSERT_EQ(palette.entries.size(), 17u);
  Bytes out(64);
  int32_t written = 0;
  EXPECT_EQ(remapPalettePixels(rasterOf(area), palette, {}, kFormat32Pal16, out.data(), written).code, kResultRefused);
  EXPECT_EQ(remapPalettePixels(rasterOf(area), palette, {}, kFormat565, out.data(), written).code,
            kMsgUnsupportedConvertFormat);
  // The 256-entry format has room for all 17 entries, so here the cut file is the only reason to
  // refuse.
  EXPECT_EQ(remapPalettePixels(rasterOf(area, 4), palette, {}, kFormat32Pal256, out.data(), written).code,
            kMsgFileSizeSmall);
}

}  // namespace
