/* Palette index conversion: the nearest-entry search, index packing per
   format, the memo against the plain search, and the refusals. */
#include "palette_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "format_codes.h"
#include "pixel_area.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Output buffers start filled with this value, so a changed byte shows a write.
constexpr uint8_t kUntouched = 0xEE;

// Nothing checks the number of entries against the palette array, so callers must stay within its
// size.
std::unique_ptr<RasterImage> paletteImage(const std::vector<RasterColor>& entries) {
  auto image = std::make_unique<RasterImage>();
  *image = {};
  for (size_t i = 0; i < entries.size(); ++i) image->palette[i] = entries[i];
  image->paletteCount = static_cast<int32_t>(entries.size());
  return image;
}

/* 16 grey levels 0, 17, ..., 255 */
std::vector<RasterColor> greyRamp(int count) {
  std::vector<RasterColor> entries;
  for (int i = 0; i < count; ++i) {
    // The levels are 255 / (count - 1) apart: 17 for 16 entries, 1 for 256. A single entry takes
    // level 0, since the formula would divide by zero.
    const int32_t level = count > 1 ? i * 255 / (count - 1) : 0;
    entries.push_back({level, level, level, 0});
  }
  return entries;
}

// The level must stay within 0 to 255, because a larger one would spill into the next channel.
uint32_t grey(int32_t level) { return 0xFF000000u | (level << 16) | (level << 8) | level; }

struct PaletteRun {
  struct {
    int code = 0;
    int32_t written = 0;
  } result;
  Bytes out;  /* the whole output buffer */
  std::string printed;
};

PaletteRun runPalette(const PixelArea& area, int32_t format, const RasterImage& image,
                      size_t fileCut = 0) {
  PaletteRun run;
  // One byte per pixel is the widest index packing used here, so narrower formats leave part of
  // the buffer unused. The 8 bytes of slack let a write past the last pixel show up.
  run.out.assign(static_cast<size_t>(area.source.width * area.source.height) + 8, kUntouched);
  run.printed = stdoutOf([&] {
    run.result.code =
        convertPalettePixels(rasterOf(area, fileCut), format, run.out.data(), image.palette, run.result.written).code;
  });
  return run;
}

Bytes written(const PaletteRun& run) {
  return {run.out.begin(), run.out.begin() + run.result.written};
}

TEST(PaletteIndex, NearestEntryTiesGoToTheLowestIndex) {
  std::vector<RasterColor> entries = greyRamp(16);
  entries[5] = entries[9] = {40, 50, 60, 0};
  EXPECT_EQ(findNearestPaletteEntry({40, 50, 60, 0}, 24, entries.data(), 16), 5);
  /* equal squared distance 300 to both entries */
  const RasterColor pair[] = {{0, 0, 0, 0}, {20, 20, 20, 0}};
  EXPECT_EQ(findNearestPaletteEntry({10, 10, 10, 0}, 24, pair, 2), 0);
  // One step more red breaks the tie: 121 + 100 + 100 = 321 to entry 0 against 81 + 100 + 100 =
  // 281 to entry 1.
  EXPECT_EQ(findNearestPaletteEntry({11, 10, 10, 0}, 24, pair, 2), 1);
  // A zero or negative count yields 0 and no error, so a result of 0 does not prove that an entry
  // exists.
  EXPECT_EQ(findNearestPaletteEntry({200, 0, 0, 0}, 24, pair, 0), 0);
  EXPECT_EQ(findNearestPaletteEntry({200, 0, 0, 0}, 24, pair, -3), 0);
}

TEST(PaletteIndex, AlphaCountsOnlyBeyond24Bits) {
  const RasterColor entries[] = {{1, 1, 1, 0}, {1, 1, 1, 255}};
  // At 24 bits both entries are at distance 0 and the lower index wins; at 32 bits entry 0 is 255
  // away in alpha and entry 1 matches exactly.
  EXPECT_EQ(findNearestPaletteEntry({1, 1, 1, 255}, 24, entries, 2), 0);
  EXPECT_EQ(findNearestPaletteEntry({1, 1, 1, 255}, 32, entries, 2), 1);
}

// The first pixel takes the highest bits and every row starts a new byte, its spare low bits zero.
// In the two-colour case w b w w b b b w is 10110001, or 0xB1, and the last two pixels give
// 11000000, or 0xC0. In the last case grey 16 is nearest to level 17, entry 1, and pure blue to
// level 85, entry 5: 2 * 85 * 85 + 170 * 170 = 43350, against 44217 for levels 68 and 102.
TEST(PaletteIndex, IndicesArePackedPerFormatRowByRow) {
  struct Case {
    const char* what;
    int32_t format;
    int entries;
    PixelRows rows;
    Bytes expected;
  };
  const auto w = grey(255);
  const auto b = grey(0);
  const Case cases[] = {
      {"16 colours, width 3: pixel 2 in the high nibble of the second byte", kFormat32Pal16, 16,
       {{grey(17), grey(34), grey(51)}, {grey(68), grey(85), grey(255)}},
       {0x12, 0x30, 0x45, 0xF0}},
      {"2 colours, width 10: pixels 8 and 9 in bits 7 and 6", kFormat32Pal2, 2,
       {{w, b, w, w, b, b, b, w, w, w}, {b, b, b, b, b, b, b, w, b, w}},
       {0xB1, 0xC0, 0x01, 0x40}},
      {"256 colours: one byte per pixel", kFormat32Pal256, 256,
       {{grey(3), grey(200), grey(7)}, {grey(0), grey(255), grey(128)}},
       {3, 200, 7, 0, 255, 128}},
      {"16-bit table, same indices", kFormat16Pal256, 256,
       {{grey(3), grey(200), grey(7)}, {grey(0), grey(255), grey(128)}},
       {3, 200, 7, 0, 255, 128}},
      {"a colour off the palette takes the nearest entry", kFormat32Pal16, 16,
       {{0xFF101010, 0xFF0000FF}},
       {0x15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = paletteImage(greyRamp(c.entries));
    for (int16_t bitCount : {24, 32}) {
      const PaletteRun run = runPalette(makePixelArea(bitCount, c.rows), c.format, *image);
      EXPECT_EQ(written(run), c.expected);
      EXPECT_EQ(run.out[c.expected.size()], kUntouched);
      EXPECT_EQ(run.printed, "");
    }
  }
}

TEST(PaletteIndex, ThirtyTwoBitPixelsMatchByColourOnly) {
  /* with the alpha term, the first pixel would take entry 1 */
  const auto image = paletteImage({{0, 0, 0, 255}, {10, 10, 10, 0}});
  const PaletteRun run = runPalette(makePixelArea(32, {{0x00000000, 0x000A0A0A, 0xFF0A0A0A}}),
                                    kFormat32Pal2, *image);
  // Entries 0, 1, 1 are the bits 011, padded to 01100000. With alpha counted, the first pixel
  // would be 65025 from entry 0 and only 300 from entry 1.
  EXPECT_EQ(written(run), Bytes{0x60});
}

/* The memo must give exactly what the plain search gives, for repeated
   colours (hits), for many distinct ones (evictions) and for each format. */
TEST(PaletteIndex, MemoMatchesThePlainSearchOnRandomPictures) {
  // The fixed seed gives the same picture on every run, so a failure can be repeated.
  std::mt19937 random(20240611);
  auto byte = [&] { return static_cast<int32_t>(random() & 0xFF); };
  std::vector<RasterColor> entries(256);
  for (RasterColor& entry : entries) entry = {byte(), byte(), byte(), 0};
  const auto image = paletteImage(entries);
  std::vector<uint32_t> favourites(24);
  for (uint32_t& colour : favourites) colour = random() & 0xFFFFFF;

  // 173 is 21 * 8 + 5, so rows end inside a byte at 1 and at 4 bits per index, which tests the
  // padding too.
  const int32_t width = 173;
  const int32_t height = 61;
  PixelRows rows(height, std::vector<uint32_t>(width));
  for (auto& row : rows) {
    for (uint32_t& pixel : row) {
      pixel = (random() & 1) ? favourites[random() % favourites.size()] : (random() & 0xFFFFFF);
    }
  }
  const PixelArea area = makePixelArea(24, rows);

  struct Format {
    int32_t code;
    int32_t entries;
    int32_t bits;
  };
  for (const Format& format : {Format{kFormat32Pal256, 256, 8}, Format{kFormat32Pal16, 16, 4},
                               Format{kFormat32Pal2, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << "format " << format.code);
    Bytes expected;
    for (const auto& row : rows) {
      uint32_t packed = 0;
      int bits = 0;
      for (uint32_t pixel : row) {
        const RasterColor colour = {static_cast<int32_t>(pixel >> 16), static_cast<int32_t>((pixel >> 8) & 0xFF),
                                    static_cast<int32_t>(pixel & 0xFF), 0};
        // For the smaller formats the search sees only the first 16 or 2 of the 256 entries, so
        // the conversion must take its limit from the format and not from the image.
        packed = (packed << format.bits) |
                 static_cast<uint32_t>(findNearestPaletteEntry(colour, 24, entries.data(), format.entries));
        bits += format.bits;
        if (bits == 8) {
          expected.push_back(static_cast<uint8_t>(packed));
          packed = 0;
          bits = 0;
        }
      }
      // Leftover indices move to the top of the byte: five one-bit indices shift up by 3. One-byte
      // indices leave no remainder.
      if (bits != 0) expected.push_back(static_cast<uint8_t>(packed << (8 - bits)));
    }
    EXPECT_EQ(written(runPalette(area, format.code, *image)), expected);
  }
}

TEST(PaletteIndex, RefusalsReturnTheirCodeAndWriteNothing) {
  const auto image = paletteImage(greyRamp(16));
  const PixelArea area = makePixelArea(24, uniformRows(3, 2, grey(17)));
  struct Case {
    const char* what;
    int16_t bitCount;
    int32_t format;
    uint32_t pixelOffset;
    size_t fileCut;
    int code;
  };
  const Case cases[] = {
      {"8-bit source", 8, kFormat32Pal16, kHeaderFiller, 0, kMsgUnsupportedColorFormat},
      {"16-bit source", 16, kFormat32Pal16, kHeaderFiller, 0, kMsgUnsupportedColorFormat},
      {"direct-colour format", 24, kFormat565, kHeaderFiller, 0, kMsgUnsupportedConvertFormat},
      {"pixel area one byte short", 24, kFormat32Pal16, kHeaderFiller, 1, kMsgFileSizeSmall},
      {"pixel offset past the end", 24, kFormat32Pal16, kHeaderFiller + 24 + 1, 0, kMsgFileSizeSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelArea changed = area;
    // Only the description changes; the stored bytes remain those of the 24-bit picture, so these
    // refusals depend on the declared values.
    changed.source.bitCount = c.bitCount;
    changed.source.pixelOffset = c.pixelOffset;
    const PaletteRun run = runPalette(changed, c.format, *image, c.fileCut);
    EXPECT_EQ(run.result.code, c.code);
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.out, Bytes(run.out.size(), kUntouched));
  }
}

TEST(PaletteIndex, EmptyPictureWritesNothing) {
  const auto image = paletteImage(greyRamp(2));
  // A picture without rows counts as a success with nothing written, not as a refusal.
  const PaletteRun run = runPalette(makePixelArea(24, {}), kFormat32Pal2, *image);
  EXPECT_EQ(run.result.code, kResultOk);
  EXPECT_EQ(run.result.written, 0);
}

}  // namespace
