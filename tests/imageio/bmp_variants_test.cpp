/* The BMP layouts pixorant convert takes beyond the batch rule
   (InputAccept::kEveryValidFile): RLE8 and RLE4 runs, top-down rows, V4/V5
   information headers and 16- and 32-bit bit fields, hand-made and as
   ImageMagick writes them (tests/data/bmp), each decoded by the loader and
   the reader equal to the same picture from a PNG, with its colour table
   and indices kept on request; malformed runs and masks fail with their
   cause (a run's with its byte) in both; the batch rule refuses every such
   file as before. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "bmp_bytes.h"
#include "bmp_reader.h"
#include "file_util.h"
#include "png_reader.h"
#include "support/fixtures.h"

namespace {

// Takes pairs of a BMP and a PNG that show one picture, decodes the BMP with both the loader and
// the reader, and demands the PNG's pixels from each. Helpers make the pictures from formulas,
// from hand-written run-length codes or from files in the source tree, and pixelOf() brings
// rasters of 24 and 32 bits to one form for comparing. Two further tables hold damaged run-length
// data and bad colour masks, for which loader and reader must report the same cause. Streams are
// opened over memory, so these tests write no files.
const std::vector<uint32_t> kPalette = {0x112233, 0xAABBCC, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x010203, 0xFEDCBA,
                                        0x123456, 0x654321, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x7F7F7F, 0x102030, 0xF0E0D0};

/* The 5 x 4 picture the run-length codes below draw, top row first. The
   delta in row 1 skips its last four pixels and the first three of row 0,
   and the end of bitmap the last pixel of row 0: all index 0. */
/* clang-format off */
const std::vector<uint8_t> kRunPicture = {
    0, 0, 0, 6, 0,
    5, 0, 0, 0, 0,
    7, 8, 9, 4, 4,
    2, 3, 2, 3, 2,
};

/* Stored rows bottom first: an absolute run (padded), an end of line, a
   run, a delta of 2 right and 1 row on, the end of bitmap. */
const std::vector<uint8_t> kRle8 = {
    0x00, 0x05, 2, 3, 2, 3, 2, 0x00, 0x00, 0x00,  /* row 3: absolute 5, pad */
    0x00, 0x03, 7, 8, 9, 0x00, 0x02, 4, 0x00, 0x00, /* row 2: absolute 3, pad; run of 2 */
    0x01, 5, 0x00, 0x02, 0x02, 0x01,                /* row 1: one pixel, delta to row 0 pixel 3 */
    0x01, 6, 0x00, 0x01,                            /* row 0: one pixel, end of bitmap */
};
/* The same picture in nibbles: a run alternating two, an absolute run of 5
   in 3 bytes and a pad. */
const std::vector<uint8_t> kRle4 = {
    0x05, 0x23, 0x00, 0x00,
    0x00, 0x05, 0x78, 0x94, 0x40, 0x00, 0x00, 0x00,
    0x01, 0x50, 0x00, 0x02, 0x02, 0x01,
    0x01, 0x60, 0x00, 0x01,
};
/* clang-format on */

std::vector<uint8_t> upsideDown(const std::vector<uint8_t>& picture, int width) {
  // Copies whole rows from last to first, so picture.size() must be a multiple of width. The test
  // row-- > 0 ends the loop before the unsigned counter is used below 0: for 4 rows it visits 3,
  // 2, 1 and 0.
  std::vector<uint8_t> flipped;
  for (size_t row = picture.size() / width; row-- > 0;) {
    flipped.insert(flipped.end(), picture.begin() + row * width, picture.begin() + (row + 1) * width);
  }
  return flipped;
}

// The PNG stores one byte per index even when the BMP under test packs 1 or 4 bits, so the
// reference does not depend on the packing being tested. The indices are widened only because the
// builder takes 16-bit samples.
std::vector<uint8_t> palettePng(int width, int height, const std::vector<uint8_t>& indices) {
  return makePngFromSamples(width, height, 3, 8, std::vector<uint16_t>(indices.begin(), indices.end()), {kPalette});
}

// Gives 0 to 15, for example (6 + 5) % 16 = 11 at (2, 1). A step of 3 is odd, so horizontal
// neighbours differ even when reduced to a single bit.
uint8_t indexAt(int x, int y) { return uint8_t((x * 3 + y * 5) % 16); }
// The shift drops what exceeds 8 bits of alpha: x = 4 gives 0x100 and so alpha 0, x = 6 gives
// 0x160 and so 0x60. Red and green are not cut, so x may reach 6 and y 3 before they spill into
// the channel above; the 7 x 3 pictures stay within that.
uint32_t colourAt(int x, int y) {
  return uint32_t(0x40 + 0x30 * x) << 24 | uint32_t(x * 40) << 16 | uint32_t(y * 70 + 5) << 8 | uint32_t(x ^ y);
}
// For 24-bit files, whose pixels pixelOf() reports with alpha 0xFF.
uint32_t opaqueAt(int x, int y) { return 0xFF000000u | colourAt(x, y); }

// Must use the same formula as the indexed builder in the test below, row by row from the top,
// because the kept indices are compared with this list.
std::vector<uint8_t> indicesOf(int width, int height, int bits) {
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) indices.push_back(uint8_t(indexAt(x, y) % (1 << bits)));
  }
  return indices;
}

// At most 16 colours, the size of kPalette: 1 bit gives 2 entries, while 4 and 8 bits both give
// 16. An 8-bit file therefore has a short table, which indexAt() never exceeds.
std::vector<uint32_t> tableOf(int bits) { return {kPalette.begin(), kPalette.begin() + (1 << std::min(bits, 4))}; }

// PIXORANT_SOURCE_DIR must be set in the environment, since a std::string cannot be made from the
// null pointer getenv() returns otherwise.
std::vector<uint8_t> committed(const std::string& name) {
  return readBytes(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/tests/data/bmp/" + name);
}

// The cast is needed because fmemopen() takes a non-const buffer; with mode "rb" the bytes are
// only read. The stream refers to the bytes without copying them and is closed on return. The name
// "v.bmp" comes back in Result::file, which the failure tests compare. The header bytes are
// dropped here.
Result decodeBmp(const std::vector<uint8_t>& bytes, DecodeRequest request, Raster& raster) {
  const FilePtr stream(fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb"));
  std::vector<uint8_t> header;
  return decodeIndexedTrueColour(raster, header, stream.get(), "v.bmp", request);
}

// Passes the same name as decodeBmp(), so one expected text serves loader and reader.
Result readBmp(const std::vector<uint8_t>& bytes, InputAccept accept, BmpPixels pixels, RasterImagePtr& image) {
  const FilePtr stream(fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb"));
  return readBmpStream(stream.get(), "v.bmp", image, pixels, accept);
}

/* A raster's pixel as 0xAARRGGBB (opaque at 24 bits). */
uint32_t pixelOf(const Raster& raster, int x, int y) {
  // A raster stores blue, green, red and, at 32 bits, alpha. The reader's RasterImage has red
  // first, so its pixels cannot go through this function.
  const uint8_t* p = raster.row(y) + x * raster.bytesPerPixel();
  const uint32_t alpha = raster.bitsPerPixel == 32 ? p[3] : 0xFF;
  return alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

/* The picture of a PNG, as 0xAARRGGBB. */
std::function<uint32_t(int, int)> pictureOf(const std::vector<uint8_t>& png) {
  // Shared because the returned function outlives this call and std::function needs something it
  // can copy; copies then read the same raster.
  auto raster = std::make_shared<Raster>();
  const FilePtr stream(fmemopen(const_cast<uint8_t*>(png.data()), png.size(), "rb"));
  // Throws instead of using ASSERT_TRUE, which works only in functions that return void.
  if (!decodePngTrueColour(*raster, stream.get(), "p.png", {.accept = InputAccept::kEveryValidFile}).ok()) {
    throw std::runtime_error("pictureOf: not a PNG");
  }
  return [raster](int x, int y) { return pixelOf(*raster, x, y); };
}

/* A committed bit-field file's stored pixels, each through remap. */
std::function<uint32_t(int, int)> storedOf(const std::string& name, std::function<uint32_t(uint32_t)> remap) {
  // Shared for the same reason as the raster above. remap receives the raw stored value, before
  // masks are applied to it, so a test can build another layout from the same pixels.
  auto bmp = std::make_shared<std::vector<uint8_t>>(committed(name));
  return [bmp, remap](int x, int y) { return remap(storedPixel(*bmp, x, y)); };
}

// At offset 66, that is 14 + 40 + 3 * 4, this replaces the fourth mask word, the alpha mask of a
// long header.
std::vector<uint8_t> withLe32(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  putLe32(bytes, offset, value);
  return bytes;
}

// With entries above 0 but no indices given, the kept indices are still checked through the
// colours they lead to. batchResult serves twice: as the code under the batch rule, and, when it
// is kBmpOk, as the sign that the reader must mark the layout as plain.
struct Variant {
  const char* name;
  std::vector<uint8_t> bmp;
  std::vector<uint8_t> png;     /* the same picture */
  std::vector<uint8_t> indices; /* the kept indices, top row first; empty: not known here or not indexed */
  size_t entries;               /* the colour table's; 0: true colour */
  int batchResult;              /* the reader's under the batch rule */
};

TEST(BmpVariants, DecodeAsTheSamePictureFromPng) {
  // The table size goes into biClrUsed, so the 8-bit file declares 16 colours, not 256. A width of
  // 7 does not fill the stored 4-byte row at 1 bit, nor the second word at 8 bits, so padding is
  // exercised.
  const auto indexed = [](int bits, bool topDown = false) {
    return makeIndexedBmp(
        7, 3, bits, tableOf(bits), [bits](int x, int y) { return uint8_t(indexAt(x, y) % (1 << bits)); },
        uint32_t(tableOf(bits).size()), false, topDown);
  };
  const auto indexedPng = [](int bits) {
    const std::vector<uint8_t> indices = indicesOf(7, 3, bits);
    return makePngFromSamples(7, 3, 3, 8, std::vector<uint16_t>(indices.begin(), indices.end()), {tableOf(bits)});
  };
  // These codes also serve the top-down case: a height of -4 makes the first stored row the top
  // one, so the same bytes draw the picture upside down.
  const std::vector<uint8_t> rle8 = makeRunLengthBmp(5, 4, 8, kPalette, kRle8);
  const std::vector<uint8_t> rle4 = makeRunLengthBmp(5, 4, 4, kPalette, kRle4);
  const std::vector<uint8_t> picture = committed("picture.png");

  /* Bit fields: ImageMagick's V5 files (tests/data/bmp/README), their
     pixels in other layouts, and fields of 1, 2, 4 and 10 bits. */
  const std::vector<uint8_t> alphaPicture = committed("picture_alpha.png");
  const std::vector<uint8_t> ramps565 = committed("ramps565.png");
  const std::vector<uint8_t> ramps555 = committed("ramps555.png");
  // Keeps the stored value as it is. The lambdas below derive new stored pixels from these three
  // sources, paired with a function or PNG giving the colours expected after decoding.
  const auto same = [](uint32_t value) { return value; };
  const auto argb = storedOf("argb32_v5.bmp", same);
  const auto rgb565 = storedOf("rgb565_v5.bmp", same);
  const auto rgb555 = storedOf("rgb555_v5.bmp", same);
  const std::vector<uint32_t> masks565 = {0xF800, 0x07E0, 0x001F};
  const std::vector<uint32_t> masks8888 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  /* X1R5G5B5's unused top bit changes nothing. */
  const auto topBitSet = [&](int x, int y) { return rgb555(x, y) | 0x8000; };
  /* A1R5G5B5: the top bit is alpha 0 or 255. */
  const auto ramps555Colour = pictureOf(ramps555);
  // Must choose the same pixels as oneBitStored below: every third column has alpha 255, the
  // others keep their colour under alpha 0.
  const auto oneBitAlpha = [&](int x, int y) {
    return (ramps555Colour(x, y) & 0xFFFFFF) | (x % 3 == 0 ? 0xFF000000u : 0);
  };
  const auto oneBitStored = [&](int x, int y) { return rgb555(x, y) | (x % 3 == 0 ? 0x8000 : 0); };
  /* A4R4G4B4: each channel 17 times its field. */
  const auto nibbles = [](int x, int y) {
    // Multiplying by 17 repeats a nibble in both halves of the byte: 10 becomes 170, 0xAA, and 15
    // becomes 255. A plain shift by 4 would give 240 and fail.
    return uint32_t(17 * ((x + 2 * y) % 16)) << 24 | uint32_t(17 * (x % 16)) << 16 | uint32_t(17 * (y * 5 % 16)) << 8 |
           uint32_t(17 * (x * y % 16));
  };
  const auto nibblesStored = [&](int x, int y) {
    const uint32_t c = nibbles(x, y);
    // Undoes the factor 17 exactly and packs the nibbles as alpha, red, green, blue. At (3, 1)
    // they are 5, 3, 5 and 3, stored as 0x5353.
    return (c >> 24) / 17 << 12 | (c >> 16 & 0xFF) / 17 << 8 | (c >> 8 & 0xFF) / 17 << 4 | (c & 0xFF) / 17;
  };
  /* R10G10B10A2: the colours' top 8 bits count (the low two vary), the
     2-bit alpha widens to 0, 85, 170 or 255. */
  const auto wide = [](int x, int y) { return uint32_t((x + y) % 4) * 85u << 24 | (colourAt(x, y) & 0xFFFFFF); };
  const auto wideStored = [&](int x, int y) {
    const uint32_t c = wide(x, y);
    // Puts the 8-bit value in the upper bits and x & 3 below it: red 0x28 at x = 1 becomes 0xA1,
    // and dropping two bits gives 0x28 again.
    const auto ten = [&](int shift) { return (c >> shift & 0xFF) << 2 | uint32_t(x & 3); };
    return (c >> 24) / 85 << 30 | ten(16) << 20 | ten(8) << 10 | ten(0);
  };
  /* Blue in the top byte, alpha in the bottom one. */
  const auto reordered = [&](int x, int y) {
    // Reverses the four bytes, so 0x11223344 becomes 0x44332211, which matches the masks of the
    // B8G8R8A8 case.
    const uint32_t v = argb(x, y);
    return (v & 0xFF) << 24 | (v >> 8 & 0xFF) << 16 | (v >> 16 & 0xFF) << 8 | v >> 24;
  };
  /* An alpha of 0 everywhere is taken as it is stored, as a 32-bit BI_RGB file's. */
  const auto alphaColour = pictureOf(alphaPicture);
  // Colours must survive under alpha 0. A decoder that took such a file as opaque would give 0xFF
  // in the top byte and fail.
  const auto transparent = [&](int x, int y) { return alphaColour(x, y) & 0xFFFFFF; };
  const auto transparentStored = [&](int x, int y) { return argb(x, y) & 0xFFFFFF; };

  // The last column also shows which refusal wins under the batch rule when several apply. A long
  // header comes first, as in the RLE4 file with a V5 header. The bit count comes before the
  // compression, as in the 16-bit files with masks, and the compression before the negative
  // height, as in the top-down RLE8 file.
  const std::vector<Variant> variants = {
      {"RLE8", rle8, palettePng(5, 4, kRunPicture), kRunPicture, 16, kBmpBadPixelData},
      {"RLE4", rle4, palettePng(5, 4, kRunPicture), kRunPicture, 16, kBmpBadPixelData},
      {"RLE8 top-down", makeRunLengthBmp(5, -4, 8, kPalette, kRle8), palettePng(5, 4, upsideDown(kRunPicture, 5)),
       upsideDown(kRunPicture, 5), 16, kBmpBadPixelData},
      {"RLE4 V5 header", withInfoHeaderSize(rle4, 124), palettePng(5, 4, kRunPicture), kRunPicture, 16, kBmpBadHeader},
      {"1-bit", indexed(1), indexedPng(1), indicesOf(7, 3, 1), 2, kBmpOk},
      {"4-bit", indexed(4), indexedPng(4), indicesOf(7, 3, 4), 16, kBmpOk},
      {"8-bit", indexed(8), indexedPng(8), indicesOf(7, 3, 8), 16, kBmpOk},
      {"1-bit top-down", indexed(1, true), indexedPng(1), indicesOf(7, 3, 1), 2, kBmpUnusableSize},
      {"8-bit top-down", indexed(8, true), indexedPng(8), indicesOf(7, 3, 8), 16, kBmpUnusableSize},
      {"4-bit V4 header", withInfoHeaderSize(indexed(4), 108), indexedPng(4), indicesOf(7, 3, 4), 16, kBmpBadHeader},
      {"24-bit top-down",
       makeTrueColourBmp(7, 3, 24, opaqueAt, true),
       makePng(7, 3, 2, 8, opaqueAt),
       {},
       0,
       kBmpUnusableSize},
      {"32-bit top-down",
       makeTrueColourBmp(7, 3, 32, colourAt, true),
       makePng(7, 3, 6, 8, colourAt),
       {},
       0,
       kBmpUnusableSize},
      {"24-bit V5 header",
       withInfoHeaderSize(makeTrueColourBmp(7, 3, 24, opaqueAt), 124),
       makePng(7, 3, 2, 8, opaqueAt),
       {},
       0,
       kBmpBadHeader},
      /* convert picture.png -type Palette [-compress RLE] BMP3:... / BMP:... (tests/data/bmp/README) */
      {"ImageMagick RLE8", committed("rle8.bmp"), picture, {}, 256, kBmpBadPixelData},
      {"ImageMagick RLE8 V5 header", committed("rle8_v5.bmp"), picture, {}, 256, kBmpBadHeader},
      {"ImageMagick 24-bit V5 header", committed("v5_24.bmp"), picture, {}, 0, kBmpBadHeader},
      {"ImageMagick 4-bit", committed("indexed4.bmp"), picture, {}, 16, kBmpOk},
      {"ImageMagick 32-bit bit fields with alpha", committed("argb32_v5.bmp"), alphaPicture, {}, 0, kBmpBadHeader},
      {"ImageMagick RGB565 bit fields", committed("rgb565_v5.bmp"), ramps565, {}, 0, kBmpBadHeader},
      {"ImageMagick X1R5G5B5 bit fields", committed("rgb555_v5.bmp"), ramps555, {}, 0, kBmpBadHeader},
      {"16-bit BI_RGB, V5 header (its masks unused)",
       withLe32(committed("rgb555_v5.bmp"), kOffCompression, 0),
       ramps555,
       {},
       0,
       kBmpBadHeader},
      {"16-bit BI_RGB, top bit set, top-down",
       makeBitFieldsBmp(64, 3, 16, 0, {}, topBitSet, 40, true),
       ramps555,
       {},
       0,
       kBmpBadBitCount},
      {"RGB565 masks after a 40-byte header",
       makeBitFieldsBmp(64, 3, 16, 3, masks565, rgb565),
       ramps565,
       {},
       0,
       kBmpBadBitCount},
      {"RGB565 as BI_ALPHABITFIELDS, alpha mask 0",
       makeBitFieldsBmp(64, 3, 16, 6, {0xF800, 0x07E0, 0x001F, 0}, rgb565),
       ramps565,
       {},
       0,
       kBmpBadBitCount},
      {"A1R5G5B5, V4 header",
       makeBitFieldsBmp(64, 3, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, oneBitStored, 108),
       makePng(64, 3, 6, 8, oneBitAlpha),
       {},
       0,
       kBmpBadHeader},
      {"A4R4G4B4, V5 header",
       makeBitFieldsBmp(16, 3, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, nibblesStored, 124),
       makePng(16, 3, 6, 8, nibbles),
       {},
       0,
       kBmpBadHeader},
      {"32-bit BI_ALPHABITFIELDS after a 40-byte header",
       makeBitFieldsBmp(13, 7, 32, 6, masks8888, argb),
       alphaPicture,
       {},
       0,
       kBmpBadPixelData},
      {"32-bit bit fields without an alpha mask: opaque",
       makeBitFieldsBmp(13, 7, 32, 3, {masks8888.begin(), masks8888.begin() + 3}, argb),
       picture,
       {},
       0,
       kBmpBadPixelData},
      {"32-bit V5 bit fields, alpha mask 0: opaque",
       withLe32(committed("argb32_v5.bmp"), 66, 0),
       picture,
       {},
       0,
       kBmpBadHeader},
      {"B8G8R8A8 order, V4 header",
       makeBitFieldsBmp(13, 7, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}, reordered, 108),
       alphaPicture,
       {},
       0,
       kBmpBadHeader},
      {"R10G10B10A2",
       makeBitFieldsBmp(7, 3, 32, 6, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, wideStored),
       makePng(7, 3, 6, 8, wide),
       {},
       0,
       kBmpBadPixelData},
      {"32-bit bit fields, alpha 0 everywhere",
       makeBitFieldsBmp(13, 7, 32, 3, masks8888, transparentStored, 124),
       makePng(13, 7, 6, 8, transparent),
       {},
       0,
       kBmpBadHeader},
      {"32-bit BI_RGB, alpha 0 everywhere",
       makeTrueColourBmp(13, 7, 32, transparent),
       makePng(13, 7, 6, 8, transparent),
       {},
       0,
       kBmpOk},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Raster png;
    const FilePtr pngStream(fmemopen(const_cast<uint8_t*>(v.png.data()), v.png.size(), "rb"));
    ASSERT_TRUE(decodePngTrueColour(png, pngStream.get(), "v.png", {.accept = InputAccept::kEveryValidFile}).ok());
    for (const bool keep : {false, true}) {
      Raster bmp;
      // Runs with and without kept indices, since asking for them must not change the pixels.
      const Result decoded = decodeBmp(v.bmp, {.accept = InputAccept::kEveryValidFile, .keepIndices = keep}, bmp);
      ASSERT_TRUE(decoded.ok()) << decoded.cause;
      ASSERT_EQ(bmp.width, png.width);
      ASSERT_EQ(bmp.height, png.height);
      // Also settles alpha: a file without an alpha mask must come out at 24 bits like its PNG,
      // not at 32 with a filled-in channel.
      ASSERT_EQ(bmp.bitsPerPixel, png.bitsPerPixel);
      for (int y = 0; y < png.height; ++y) {
        // ASSERT leaves the whole test at the first wrong pixel, so the report stays short but
        // later variants do not run.
        for (int x = 0; x < png.width; ++x) ASSERT_EQ(pixelOf(bmp, x, y), pixelOf(png, x, y)) << x << "," << y;
      }
      const SourcePalette& kept = bmp.sourcePalette;
      // True-colour files have no table to keep, so even a request for it must leave this empty.
      if (!keep || v.entries == 0) {
        EXPECT_TRUE(kept.empty() && kept.indices.empty());
        continue;
      }
      ASSERT_EQ(kept.entries.size(), v.entries);
      // One index per pixel without padding, also for 1-bit and 4-bit files: 7 x 3 pixels give 21
      // indices, not packed bytes.
      ASSERT_EQ(kept.indices.size(), size_t(png.width) * size_t(png.height));
      if (!v.indices.empty()) {
        EXPECT_EQ(kept.indices, v.indices);
      }
      for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
          // at() throws if an index lies beyond the table, so a bad index fails the test instead
          // of reading outside it. Looking up the colour also covers files whose indices are not
          // listed in the table of variants.
          const RasterColor& entry = kept.entries.at(kept.indices[size_t(y) * png.width + x]);
          EXPECT_EQ(uint32_t(entry.alpha) << 24 | uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue,
                    pixelOf(png, x, y));
        }
      }
    }

    /* The reader (whose image the palette formats convert) gives what it
       gives the plain file of the same picture, in both modes. */
    for (const BmpPixels pixels : {BmpPixels::kDecode, BmpPixels::kCheckOnly}) {
      RasterImagePtr image;
      const Result read = readBmp(v.bmp, InputAccept::kEveryValidFile, pixels, image);
      ASSERT_TRUE(read.ok()) << read.cause;
      // The mark must agree with the batch rule: set for files that rule accepts, clear for those
      // it refuses.
      EXPECT_EQ(image->plainLayout, v.batchResult == kBmpOk);
      EXPECT_EQ(image->paletteCount, int32_t(v.entries));
      // The rows were only checked, so there are no pixels to compare.
      if (pixels == BmpPixels::kCheckOnly) continue;
      const int32_t w = png.width;
      if (!v.indices.empty()) {
        // Writes the known indices as an ordinary bottom-up file of the same depth and reads it
        // under the batch rule. Comparing the buffers whole proves that runs, top-down rows and
        // long headers end in the same packed bytes, not just in the same colours.
        const auto plain = makeIndexedBmp(
            w, png.height, int(image->bitsPerPixel), {kPalette.begin(), kPalette.begin() + v.entries},
            [&](int x, int y) { return v.indices[size_t(y * w + x)]; }, uint32_t(v.entries));
        RasterImagePtr reference;
        ASSERT_TRUE(readBmp(plain, InputAccept::kBatchRule, BmpPixels::kDecode, reference).ok());
        EXPECT_EQ(image->pixels, reference->pixels);
        continue;
      }
      for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < w; ++x) {
          // Counts pixels without padding. Only images of 8 and 24 bits are compared in this loop;
          // for other depths that get here, the checks on layout and palette count above are the
          // ones made.
          const size_t n = size_t(y) * size_t(w) + size_t(x);
          if (image->bitsPerPixel == 8) {
            const RasterColor& entry = image->palette[image->pixels[n]];
            EXPECT_EQ(0xFF000000u | uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue,
                      pixelOf(png, x, y));
          } else if (image->bitsPerPixel == 24) {
            // Red comes first here, unlike in the raster that pixelOf() reads.
            const uint8_t* p = image->pixels.data() + 3 * n;
            EXPECT_EQ(0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], pixelOf(png, x, y));
          }
        }
      }
    }
    // A fresh pointer, so the image from the wider rule plays no part. Checking the rows is
    // enough, as only the code is compared.
    RasterImagePtr batch;
    EXPECT_EQ(readBmp(v.bmp, InputAccept::kBatchRule, BmpPixels::kCheckOnly, batch).code, v.batchResult);
  }
}

// readerResult is for the reader alone; the loader must answer kResultRefused for the entries of
// this test.
struct Malformed {
  const char* name;
  std::vector<uint8_t> bmp;
  std::string cause; /* after "v.bmp: " */
  int readerResult;
};

/* Malformed runs over a 5 x 4 picture (stored rows of 8 pixels, padding
   included): each fails the file in the loader (1) and the reader, whether
   it decodes the rows or checks them only, and the cause names the byte the
   faulty code starts at (the codes start at byte 118, after 16 table
   entries). */
TEST(BmpVariants, MalformedRunsFailWithTheirCause) {
  const auto rle8 = [](std::vector<uint8_t> codes) { return makeRunLengthBmp(5, 4, 8, kPalette, codes); };
  const auto rle4 = [](std::vector<uint8_t> codes) { return makeRunLengthBmp(5, 4, 4, kPalette, codes); };
  // Four end-of-line codes of 2 bytes use up the 4 rows, so the code behind them starts at byte
  // 118 + 8 = 126.
  const std::vector<uint8_t> fourLines = {0, 0, 0, 0, 0, 0, 0, 0};
  const auto after4 = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> codes = fourLines;
    codes.insert(codes.end(), tail.begin(), tail.end());
    return codes;
  };
  // Changes the depth alone, leaving compression 1, which belongs to 8 bits. The refusal then
  // names the compression, not a byte in the runs.
  auto wrongDepth = rle8(kRle8);
  putLe16(wrongDepth, kOffBitCount, 4);
  // An end of bitmap is enough to fill the remaining pixels with index 0, so two bytes of data can
  // stand for a picture of any size. The length of the file therefore cannot rule out 60000 x
  // 60000, and the refusal has to rest on the memory needed.
  auto huge = rle8({0, 1});
  putLe32(huge, kOffWidth, 60000);
  putLe32(huge, kOffHeight, 60000);
  // The first code, an absolute run of 5, takes 2 bytes, 5 pixels and a pad, 8 in all. With
  // biSizeImage at 6 it is cut although the bytes are in the file.
  auto shortSize = rle8(kRle8);
  putLe32(shortSize, kOffSizeImage, 6);
  // The faulty runs go past the 8 stored pixels, not just past the 5 visible ones: 0 + 9, 3 + 6,
  // and a delta of 2 + 7 all reach 9. The byte named is where the faulty code begins, so a bad
  // second code gives 120. An absolute run of 3 without its pad byte counts as cut.
  const std::vector<Malformed> cases = {
      {"run past the row", rle8({0x09, 1, 0, 1}),
       "RLE8 pixel data at byte 118: a run of 9 pixels from pixel 0 passes the end of its row (5 pixels, 8 with the "
       "padding)",
       kBmpBadPixelData},
      {"second run past the row", rle4({0x03, 0x11, 0x06, 0x22, 0, 1}),
       "RLE4 pixel data at byte 120: a run of 6 pixels from pixel 3 passes the end of its row (5 pixels, 8 with the "
       "padding)",
       kBmpBadPixelData},
      {"absolute run past the row", rle8({0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}),
       "RLE8 pixel data at byte 118: a run of 9 pixels from pixel 0 passes the end of its row (5 pixels, 8 with the "
       "padding)",
       kBmpBadPixelData},
      {"delta past the row", rle8({0x02, 1, 0x00, 0x02, 0x07, 0x00, 0, 1}),
       "RLE8 pixel data at byte 120: a delta of 7 right and 0 rows on passes the end of the row or of the image",
       kBmpBadPixelData},
      {"delta past the last row", rle8({0x00, 0x02, 0x00, 0x04, 0, 1}),
       "RLE8 pixel data at byte 118: a delta of 0 right and 4 rows on passes the end of the row or of the image",
       kBmpBadPixelData},
      {"run after the last row", rle8(after4({0x01, 1, 0, 1})),
       "RLE8 pixel data at byte 126: a run of 1 pixels after the last row", kBmpBadPixelData},
      {"end of line after the last row", rle8(after4({0, 0, 0, 1})),
       "RLE8 pixel data at byte 126: an end of line after the last row", kBmpBadPixelData},
      {"no end of bitmap", rle8(fourLines), "RLE8 pixel data at byte 126: the data ends before its end of bitmap",
       kBmpBadPixelData},
      {"ends inside a code", rle8({0x02, 1, 0x00}),
       "RLE8 pixel data at byte 120: the data ends before its end of bitmap", kBmpBadPixelData},
      {"ends inside a delta", rle8({0x00, 0x02, 0x01}), "RLE8 pixel data at byte 118: the data ends inside a delta",
       kBmpBadPixelData},
      {"ends inside an absolute run", rle4({0x00, 0x05, 0x12, 0x34}),
       "RLE4 pixel data at byte 118: the data ends inside an absolute run of 5 pixels", kBmpBadPixelData},
      {"absolute run without its pad", rle8({0x00, 0x03, 1, 2, 3}),
       "RLE8 pixel data at byte 118: the data ends inside an absolute run of 3 pixels", kBmpBadPixelData},
      {"biSizeImage ends the data early", shortSize,
       "RLE8 pixel data at byte 118: the data ends inside an absolute run of 5 pixels", kBmpBadPixelData},
      {"no data", truncated(rle8({0, 1}), 118), "RLE8 pixel data at byte 118: the data ends before its end of bitmap",
       kBmpBadPixelData},
      {"RLE8 at 4 bits", wrongDepth, "compressed pixel data (biCompression 1)", kBmpBadPixelData},
      {"60000 x 60000 from 2 bytes", huge,
       "declared size 60000 x 60000 of run-length pixel data is too large for memory", kBmpUnusableSize},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool keep : {false, true}) {
      Raster raster;
      const Result decoded = decodeBmp(c.bmp, {.accept = InputAccept::kEveryValidFile, .keepIndices = keep}, raster);
      EXPECT_EQ(decoded.code, kResultRefused);
      EXPECT_EQ(decoded.file + ": " + decoded.cause, "v.bmp: " + c.cause);
      // A refused file must leave no rows behind, even when the fault comes after some runs were
      // drawn.
      EXPECT_EQ(raster.top, nullptr);
      EXPECT_TRUE(raster.sourcePalette.empty());
    }
    for (const BmpPixels pixels : {BmpPixels::kDecode, BmpPixels::kCheckOnly}) {
      RasterImagePtr image;
      const Result read = readBmp(c.bmp, InputAccept::kEveryValidFile, pixels, image);
      EXPECT_EQ(read.code, c.readerResult);
      EXPECT_EQ(read.file + ": " + read.cause, "v.bmp: " + c.cause);
    }
  }
  // Covers all cases in both modes of loader and reader. Filling 3.6 billion pixels for the huge
  // case would be likely to break the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

/* Masks that break the rules, and files without room for them: the loader
   and the reader (decoding the rows or checking them only) refuse each with
   the same cause. */
TEST(BmpVariants, MalformedMasksFailWithTheirCause) {
  // The pixel values play no part in the expected causes, which concern the masks or the depth.
  const auto grey = [](int x, int) { return uint32_t(x) * 0x0421u; };
  // masks and infoSize are independent, so a header can be made too short for the masks its
  // compression needs: 44 bytes leave room for one word after the first 40.
  const auto fields = [&](int bits, uint32_t compression, std::vector<uint32_t> masks, uint32_t infoSize = 40) {
    return makeBitFieldsBmp(4, 2, bits, compression, masks, grey, infoSize);
  };
  auto bitFields24 = makeTrueColourBmp(4, 2, 24, colourAt);
  putLe32(bitFields24, kOffCompression, 3);
  auto alphaBitFields8 = makeIndexedBmp(
      4, 2, 8, kPalette, [](int x, int) { return uint8_t(x); }, 16);
  putLe32(alphaBitFields8, kOffCompression, 6);
  struct Case {
    const char* name;
    std::vector<uint8_t> bmp;
    std::string cause; /* after "v.bmp: " */
    // Kept apart from readerResult because the loader tells a file cut short (kResultFileError)
    // from one it refuses, while the reader gives kBmpBadHeader for both.
    int loaderResult;
    int readerResult;
  };
  // Most entries break one rule: 0xF801 has bits 11 to 15 and a lone bit 0, which is why blue is
  // 0x001E there and does not overlap it. 0x0FE0 shares bit 11 with 0xF800. A header of 52 bytes
  // holds 12 bytes of masks, three words where compression 6 needs four. Cutting at byte 60 leaves
  // 6 bytes of masks after byte 54. At 24 and 8 bits masks have no meaning, so the compression
  // itself is refused.
  const std::vector<Case> cases = {
      {"red not one run of bits", fields(16, 3, {0xF801, 0x07E0, 0x001E}),
       "the red mask 0x0000F801 is not one run of bits", kResultRefused, kBmpBadHeader},
      {"green overlaps red", fields(16, 3, {0xF800, 0x0FE0, 0x001F}),
       "the green mask 0x00000FE0 overlaps the red mask 0x0000F800", kResultRefused, kBmpBadHeader},
      {"alpha overlaps red", fields(32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x01FF0000}),
       "the alpha mask 0x01FF0000 overlaps the red mask 0x00FF0000", kResultRefused, kBmpBadHeader},
      {"red outside a 16-bit pixel", fields(16, 3, {0x001F0000, 0x07E0, 0x001F}, 124),
       "the red mask 0x001F0000 lies outside the 16-bit pixel", kResultRefused, kBmpBadHeader},
      {"no blue", fields(32, 3, {0x00FF0000, 0x0000FF00, 0}), "the blue mask is 0", kResultRefused, kBmpBadHeader},
      {"ImageMagick's BMP3 16-bit: no mask words", committed("rgb565_no_masks.bmp"),
       "no colour masks: the pixels start at byte 54, where the 12 bytes of masks after the 40-byte information "
       "header belong",
       kResultRefused, kBmpBadHeader},
      {"BI_ALPHABITFIELDS in a 52-byte header", fields(16, 6, {0xF800, 0x07E0, 0x001F}, 52),
       "an information header of 52 bytes has no room for 4 colour masks", kResultRefused, kBmpBadHeader},
      {"BI_BITFIELDS in a 44-byte header", fields(16, 3, {0xF800}, 44),
       "an information header of 44 bytes has no room for 3 colour masks", kResultRefused, kBmpBadHeader},
      {"masks cut short", truncated(committed("rgb565_v5.bmp"), 60), "colour masks cut short", kResultFileError,
       kBmpBadHeader},
      {"bit fields at 24 bits", bitFields24, "compressed pixel data (biCompression 3)", kResultRefused,
       kBmpBadPixelData},
      {"alpha bit fields at 8 bits", alphaBitFields8, "compressed pixel data (biCompression 6)", kResultRefused,
       kBmpBadPixelData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster raster;
    const Result decoded = decodeBmp(c.bmp, {.accept = InputAccept::kEveryValidFile}, raster);
    EXPECT_EQ(decoded.code, c.loaderResult);
    EXPECT_EQ(decoded.file + ": " + decoded.cause, "v.bmp: " + c.cause);
    EXPECT_EQ(raster.top, nullptr);
    // Masks are judged before any row, so the code and the cause must be the same whether or not
    // rows are decoded.
    for (const BmpPixels pixels : {BmpPixels::kDecode, BmpPixels::kCheckOnly}) {
      RasterImagePtr image;
      const Result read = readBmp(c.bmp, InputAccept::kEveryValidFile, pixels, image);
      EXPECT_EQ(read.code, c.readerResult);
      EXPECT_EQ(read.file + ": " + read.cause, "v.bmp: " + c.cause);
    }
  }
}

}  // namespace
