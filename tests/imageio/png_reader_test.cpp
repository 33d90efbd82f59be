/* PNG input: accepted kinds checked against libpng's own decoding, refused
   kinds, corrupt and cut-short files, huge declared sizes, derived names. */
#include <png.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "file_util.h"
#include "messages.h"
#include "imageio/copy_fixture.h"
#include "png_reader.h"
#include "support/fixtures.h"

namespace {

// Builds 0xAARRGGBB from the coordinates: pattern(1, 2) gives alpha 59, red 50, green 123 and blue
// 27, so 0x3B327B1B. Only alpha is masked to a byte. From x = 6 red exceeds 255 (300) and its
// carry is ORed into alpha, and from y = 5 green does the same to red. The tests that compare
// pixels take their reference from the encoded file and do not recompute this formula, so the
// carry does no harm.
uint32_t pattern(int x, int y) {
  return (uint32_t((x * 37 + y * 11) & 0xFF) << 24) | (uint32_t(x * 50) << 16) | (uint32_t(y * 60 + 3) << 8) |
         uint32_t((x ^ y) * 9);
}

// Any failure of stat counts as absent, not just a missing entry. The refusal tests use this to
// show that no output file was left behind.
bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

/* libpng's simplified API as the second decoder: BGR(A) rows, top row first. */
std::vector<uint8_t> referenceBgr(const std::vector<uint8_t>& png, bool alpha, png_uint_32& width, png_uint_32& height) {
  // The simplified API needs a zeroed structure with its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // EXPECT is used because gtest's ASSERT macros return without a value, which a function
  // returning a vector does not allow.
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // The output format goes in between the begin and finish calls: beginning fills in the size and
  // the file's own format, and PNG_IMAGE_SIZE below depends on the format chosen here.
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, so callers step by width times bytes per
  // pixel, with no padding as in a BMP.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  width = image.width;
  height = image.height;
  return pixels;
}

/* PNG chunk CRC, so that patched headers stay valid. */
uint32_t crc32Of(const uint8_t* data, size_t length) {
  // The register starts with all bits set and is inverted on return, as the PNG checksum requires.
  // Leaving out either step would make libpng reject the patched chunk.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // The term 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the
    // polynomial is applied only when a 1 is shifted out, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four existing bytes, most significant first, which is PNG's integer order. The vector
// is not grown, so offset + 3 must already lie inside it.
void putBe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
}

// Takes the file by value, so the caller's copy keeps its real size and can be patched again with
// other numbers.
std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  putBe32(png, 16, width);   /* IHDR data starts at 16 */
  putBe32(png, 20, height);
  // The checksum covers the chunk type and its 13 data bytes, offsets 12 to 28, and is stored
  // right after them at 29. It must be computed once both sizes are in place, otherwise the file
  // would be refused for its CRC and not for its size.
  putBe32(png, 29, crc32Of(png.data() + 12, 17));
  return png;
}

/* decodePngTrueColour over the bytes in memory, named "t.png" in causes. */
int decodeAs(const std::vector<uint8_t>& png, InputAccept accept, Raster& raster) {
  // The stream reads straight from the vector, so the vector must outlive it. Casting const away
  // is acceptable because the stream is opened for reading only.
  const FilePtr stream(fmemopen(const_cast<uint8_t*>(png.data()), png.size(), "rb"));
  return shownCode(decodePngTrueColour(raster, stream.get(), "t.png", {.accept = accept}));
}

// gtest builds a new fixture object for each test, so tests do not share a directory and may reuse
// file names.
class PngReader : public ::testing::Test {
 protected:
  // Returns the full path, so that a file can be written and handed to the reader in one
  // expression.
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeBytes(dir.file(name), bytes);
    return dir.file(name);
  }
  TempDir dir;
};

TEST_F(PngReader, AcceptedKindsMatchLibpng) {
  // The stride is the pixel bytes of a row rounded up to a multiple of 4: 5 x 3 = 15 becomes 16, 1
  // x 3 = 3 becomes 4, 33 x 3 = 99 becomes 100, while 5 x 4 = 20 needs no padding.
  struct Row { const char* name; int colourType; int width, height; int bits; uint32_t stride; };
  const Row rows[] = {
      {"RGB width 5", PNG_COLOR_TYPE_RGB, 5, 4, 24, 16},
      {"RGBA width 5", PNG_COLOR_TYPE_RGB_ALPHA, 5, 4, 32, 20},
      {"RGB width 1", PNG_COLOR_TYPE_RGB, 1, 3, 24, 4},
      {"RGB 33 x 17", PNG_COLOR_TYPE_RGB, 33, 17, 24, 100},
  };
  for (const Row& row : rows) {
    const auto png = makePng(row.width, row.height, row.colourType, 8, pattern);
    ASSERT_EQ(writeDecodedCopy(readPngImage, put("a.png", png), dir.file("a.bmp")), 0) << row.name;
    const auto bmp = readBytes(dir.file("a.bmp"));
    // This has to be an ASSERT, because the fixed offsets and row pointers below are read without
    // further bounds checks. For the first row the size is 54 + 16 x 4 = 118.
    ASSERT_EQ(bmp.size(), 54u + row.stride * row.height) << row.name;
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), uint32_t(row.width));
    // A positive height in a BMP header means that the bottom row is stored first, which is why
    // the pixel comparison below flips the rows.
    EXPECT_EQ(le32(bmp, 22), uint32_t(row.height));
    EXPECT_EQ(le16(bmp, 26), 1u);
    EXPECT_EQ(le16(bmp, 28), uint32_t(row.bits));
    EXPECT_EQ(le32(bmp, 34), row.stride * row.height);
    // The four fields at 38, 42, 46 and 50 close the 40-byte info header: two resolutions and two
    // colour counts, all expected to be 0.
    for (size_t field = 38; field < 54; field += 4) EXPECT_EQ(le32(bmp, field), 0u) << field;

    png_uint_32 width = 0, height = 0;
    const auto reference = referenceBgr(png, row.bits == 32, width, height);
    // Counts pixel bytes without padding, which is also the distance between rows in the reference
    // buffer.
    const size_t rowBytes = size_t(row.width) * row.bits / 8;
    for (int y = 0; y < row.height; ++y) {
      // Maps top-down row y to its place in the bottom-up file. With height 4 and stride 16, row 0
      // starts at 54 + 3 x 16 = 102.
      const uint8_t* stored = bmp.data() + 54 + size_t(row.height - 1 - y) * row.stride;
      EXPECT_EQ(std::memcmp(stored, reference.data() + y * rowBytes, rowBytes), 0) << row.name << " row " << y;
      // Padding must be zero and not leftover memory, so that equal images give equal files.
      for (size_t pad = rowBytes; pad < row.stride; ++pad) EXPECT_EQ(stored[pad], 0) << row.name;
    }
  }
}

// Premultiplied output would turn the middle pixel's red from 0xC0 into about 0x60 and clear the
// colour of the first pixel, whose alpha is 0. Both must keep their colour as it is in the file.
TEST_F(PngReader, AlphaIsNotPremultiplied) {
  const auto png = makePng(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, [](int x, int) {
    const uint32_t alphas[] = {0x00, 0x80, 0xFF};
    return (alphas[x] << 24) | 0xC0A060u;
  });
  Raster raster;
  ASSERT_EQ(readPngImage(raster, put("a.png", png).c_str()).code, 0);
  // Each pixel is stored as blue, green, red, alpha, so the colour 0xC0A060 appears as 60 A0 C0 in
  // memory.
  const uint8_t expected[12] = {0x60, 0xA0, 0xC0, 0x00, 0x60, 0xA0, 0xC0, 0x80, 0x60, 0xA0, 0xC0, 0xFF};
  EXPECT_EQ(std::memcmp(raster.row(0), expected, 12), 0);
  EXPECT_EQ(raster.stride, 12);
}

// Neither 13 nor 11 is a multiple of 8, so the interlace passes end in partial blocks at the right
// and bottom edges. Comparing whole output files covers header, pixels and padding at once.
TEST_F(PngReader, InterlacedDecodesLikeItsTwin) {
  for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
    const std::string output = dir.file("copy.bmp");
    ASSERT_EQ(writeDecodedCopy(readPngImage, put("plain.png", makePng(13, 11, colourType, 8, pattern)), output), 0);
    // The plain copy is read before the next call, because the interlaced copy is written to the
    // same path.
    const auto plain = readBytes(output);
    ASSERT_EQ(writeDecodedCopy(readPngImage, put("laced.png", makePng(13, 11, colourType, 8, pattern, true)), output),
              0);
    EXPECT_EQ(readBytes(output), plain);
  }
}

/* Under kEveryValidFile each colour type and depth becomes 8-bit BGR(A)
   through libpng's transforms (32 bits when alpha or tRNS says so); the
   batch rule refuses all but 8-bit RGB/RGBA without PLTE with the same text
   as ever. Images are 3 x 2; colours 0xAARRGGBB, top row first. */
TEST(PngColourTypes, EveryKindDecodesUnderTheOpenRuleOnly) {
  // Sixteen entries cover every 4-bit index. The values are 0xRRGGBB with a zero top byte, so a
  // bare pal[i] in the expectations below means that colour with alpha 0.
  const std::vector<uint32_t> pal = {0x112233, 0xAABBCC, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x010203, 0xFEDCBA,
                                     0x123456, 0x654321, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x7F7F7F, 0x102030, 0xF0E0D0};
  const auto opaque = [&](int index) { return 0xFF000000u | pal[size_t(index)]; };
  // The multiplication repeats the level in all three channels: 0x40 becomes 0x404040. An alpha of
  // 0 marks a pixel matched by the colour key.
  const auto grey = [](uint32_t level, uint32_t alpha = 0xFF) { return alpha << 24 | level * 0x010101u; };
  struct Row {
    const char* name;
    int colourType;
    int bitDepth;
    // One sample per channel, pixel by pixel: 6 for grey or palette images, 12 for grey with
    // alpha, 18 for RGB and 24 for RGBA. They are given at the file's own depth, not scaled to 8
    // bits.
    std::vector<uint16_t> samples;
    PngChunks chunks;
    bool interlaced;
    int bits;
    std::vector<uint32_t> expected;
    int batchResult;
  };
  // Low depths scale to the full range: a 2-bit 2 becomes 2 x 0x55 = 0xAA and a 4-bit 7 becomes 7
  // x 0x11 = 0x77. 16-bit samples are divided by 257 and rounded: 0xEF01 is 61185, and 61185 / 257
  // = 238.07 gives 0xEE, where the high byte alone would give 0xEF.
  const std::vector<Row> rows = {
      {"grey 1", 0, 1, {1, 0, 1, 0, 1, 0}, {}, false, 24,
       {grey(0xFF), grey(0), grey(0xFF), grey(0), grey(0xFF), grey(0)}, 1},
      {"grey 2", 0, 2, {0, 1, 2, 3, 2, 1}, {}, false, 24,
       {grey(0), grey(0x55), grey(0xAA), grey(0xFF), grey(0xAA), grey(0x55)}, 1},
      {"grey 2 interlaced", 0, 2, {0, 1, 2, 3, 2, 1}, {}, true, 24,
       {grey(0), grey(0x55), grey(0xAA), grey(0xFF), grey(0xAA), grey(0x55)}, 1},
      {"grey 4", 0, 4, {0, 7, 15, 1, 8, 14}, {}, false, 24,
       {grey(0), grey(0x77), grey(0xFF), grey(0x11), grey(0x88), grey(0xEE)}, 1},
      {"grey 8", 0, 8, {0x00, 0x40, 0xFF, 0x12, 0x34, 0x56}, {}, false, 24,
       {grey(0), grey(0x40), grey(0xFF), grey(0x12), grey(0x34), grey(0x56)}, 1},
      /* rounded to the nearest: 0x01FF is 2 and 0xFF00 254, not the high bytes */
      {"grey 16", 0, 16, {0x0000, 0x01FF, 0xFF00, 0x8080, 0x7F80, 0xFFFF}, {}, false, 24,
       {grey(0), grey(2), grey(0xFE), grey(0x80), grey(0x7F), grey(0xFF)}, 1},
      {"grey 8 + tRNS", 0, 8, {0x00, 0x40, 0xFF, 0x40, 0x41, 0x56}, {{}, {}, {0x40}}, false, 32,
       {grey(0), grey(0x40, 0), grey(0xFF), grey(0x40, 0), grey(0x41), grey(0x56)}, 1},
      /* the key matches all 16 bits: 0x0200 also narrows to 2 but stays opaque */
      {"grey 16 + tRNS", 0, 16, {0x0000, 0x01FF, 0x0200, 0xFFFF, 0x01FF, 0x0100}, {{}, {}, {0x01FF}}, false, 32,
       {grey(0), grey(2, 0), grey(2), grey(0xFF), grey(2, 0), grey(1)}, 1},
      {"grey + alpha 8", 4, 8, {0x10, 0x00, 0x80, 0x80, 0xFF, 0xFF, 0x20, 0x40, 0x40, 0x20, 0x60, 0xC0}, {}, false, 32,
       {grey(0x10, 0), grey(0x80, 0x80), grey(0xFF), grey(0x20, 0x40), grey(0x40, 0x20), grey(0x60, 0xC0)}, 1},
      {"grey + alpha 16", 4, 16,
       {0x01FF, 0xFF00, 0xFFFF, 0x0000, 0x8080, 0x01FF, 0x0000, 0xFFFF, 0x1234, 0x5678, 0xFF00, 0x0100}, {}, false, 32,
       {grey(2, 0xFE), grey(0xFF, 0), grey(0x80, 2), grey(0, 0xFF), grey(0x12, 0x56), grey(0xFE, 1)}, 1},
      {"palette 1", 3, 1, {0, 1, 1, 1, 0, 0}, {{pal[0], pal[1]}}, false, 24,
       {opaque(0), opaque(1), opaque(1), opaque(1), opaque(0), opaque(0)}, 1},
      {"palette 2", 3, 2, {0, 1, 2, 3, 2, 1}, {{pal[0], pal[1], pal[2], pal[3]}}, false, 24,
       {opaque(0), opaque(1), opaque(2), opaque(3), opaque(2), opaque(1)}, 1},
      {"palette 4", 3, 4, {0, 7, 15, 1, 8, 14}, {pal}, false, 24,
       {opaque(0), opaque(7), opaque(15), opaque(1), opaque(8), opaque(14)}, 1},
      {"palette 8", 3, 8, {15, 0, 3, 9, 12, 5}, {pal}, false, 24,
       {opaque(15), opaque(0), opaque(3), opaque(9), opaque(12), opaque(5)}, 1},
      /* entries past the end of tRNS are opaque */
      {"palette 8 + short tRNS", 3, 8, {0, 1, 2, 1, 0, 3}, {pal, {0x00, 0x80}}, false, 32,
       {pal[0], 0x80000000u | pal[1], opaque(2), 0x80000000u | pal[1], pal[0], opaque(3)}, 1},
      {"palette 4 + tRNS interlaced", 3, 4, {2, 0, 1, 1, 2, 0}, {pal, {0xFF, 0x10, 0x00}}, true, 32,
       {pal[2], opaque(0), 0x10000000u | pal[1], 0x10000000u | pal[1], pal[2], opaque(0)}, 1},
      {"RGB 16", 2, 16,
       {0x01FF, 0xFF00, 0x8080, 0xFFFF, 0x0000, 0x1234, 0x0100, 0x0200, 0x0300,
        0xABCD, 0xEF01, 0x2345, 0x0000, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF}, {}, false, 24,
       {0xFF02FE80, 0xFFFF0012, 0xFF010203, 0xFFABEE23, 0xFF000000, 0xFFFFFFFF}, 1},
      {"RGBA 16", 6, 16,
       {0x01FF, 0xFF00, 0x8080, 0x0000, 0xFFFF, 0x0000, 0x1234, 0xFFFF, 0x0100, 0x0200, 0x0300, 0x8080,
        0xABCD, 0xEF01, 0x2345, 0x01FF, 0x0000, 0x0000, 0x0000, 0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0x1234},
       {}, false, 32,
       {0x0002FE80, 0xFFFF0012, 0x80010203, 0x02ABEE23, 0xFE000000, 0x12FFFFFF}, 1},
      /* a colour key makes 32 bits here; the batch rule keeps 24 and ignores it */
      {"RGB 8 + tRNS", 2, 8,
       {0x10, 0x20, 0x30, 0x10, 0x20, 0x31, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30, 0x30, 0x20, 0x10},
       {{}, {}, {0x10, 0x20, 0x30}}, false, 32,
       {0x00102030, 0xFF102031, 0xFFFF0080, 0xFF000000, 0x00102030, 0xFF302010}, 0},
      {"RGB 8 + suggested PLTE", 2, 8,
       {0x10, 0x20, 0x30, 0x10, 0x20, 0x31, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30, 0x30, 0x20, 0x10},
       {{pal[0], pal[1]}}, false, 24,
       {0xFF102030, 0xFF102031, 0xFFFF0080, 0xFF000000, 0xFF102030, 0xFF302010}, 1},
      {"RGBA 8", 6, 8,
       {0x10, 0x20, 0x30, 0x00, 0x10, 0x20, 0x31, 0x80, 0xFF, 0x00, 0x80, 0xFF,
        0x00, 0x00, 0x00, 0x01, 0x10, 0x20, 0x30, 0xFE, 0x30, 0x20, 0x10, 0x7F}, {}, false, 32,
       {0x00102030, 0x80102031, 0xFFFF0080, 0x01000000, 0xFE102030, 0x7F302010}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto png = makePngFromSamples(3, 2, row.colourType, row.bitDepth, row.samples, row.chunks, row.interlaced);
    Raster raster;
    ASSERT_EQ(decodeAs(png, InputAccept::kEveryValidFile, raster), 0);
    ASSERT_EQ(raster.bitsPerPixel, row.bits);
    ASSERT_EQ(raster.width, 3);
    ASSERT_EQ(raster.height, 2);
    const int bytesPerPixel = row.bits / 8;
    ASSERT_EQ(raster.stride, 12);  /* 9 or 12 bytes of pixels, padded to 4 */
    for (int y = 0; y < 2; ++y) {
      const uint8_t* stored = raster.row(y);
      for (int x = 0; x < 3; ++x) {
        const uint8_t* p = stored + x * bytesPerPixel;
        // 24-bit rows store no alpha. Taking it as 0xFF lets one comparison serve both pixel
        // sizes, as the expected colours of those rows are opaque.
        const uint32_t alpha = bytesPerPixel == 4 ? p[3] : 0xFF;
        // Puts the stored blue, green, red order back into 0xAARRGGBB: the bytes 80 FE 02 of a
        // 24-bit pixel become 0xFF02FE80.
        const uint32_t got = alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        EXPECT_EQ(got, row.expected[size_t(y * 3 + x)]) << std::hex << "pixel " << x << "," << y;
      }
      for (int pad = 3 * bytesPerPixel; pad < raster.stride; ++pad) EXPECT_EQ(stored[pad], 0);
    }
    // Palette files leave this empty too, since their indices are kept only on request.
    EXPECT_TRUE(raster.sourcePalette.empty());

    /* Kept indices: the same rows, and a palette file's PLTE (alphas from
       tRNS, opaque past it) and samples exactly. */
    Raster kept;
    // decodeAs has no way to ask for indices, so this decode is called directly, on a stream of
    // its own that starts at the first byte.
    const FilePtr stream(fmemopen(const_cast<uint8_t*>(png.data()), png.size(), "rb"));
    ASSERT_TRUE(
        decodePngTrueColour(kept, stream.get(), "t.png", {.accept = InputAccept::kEveryValidFile, .keepIndices = true})
            .ok());
    ASSERT_EQ(kept.bitsPerPixel, raster.bitsPerPixel);
    ASSERT_EQ(kept.stride, raster.stride);
    // Compares the full stride, padding included. The two ASSERTs above make sure that both
    // rasters have rows of that length.
    for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(kept.row(y), raster.row(y), size_t(raster.stride)), 0) << y;
    // Colour type 3 is the palette type. The RGB row with a suggested PLTE takes this branch as
    // well: its palette must not be taken for a source palette.
    if (row.colourType != 3) {
      EXPECT_TRUE(kept.sourcePalette.empty() && kept.sourcePalette.indices.empty());
    } else {
      const SourcePalette& palette = kept.sourcePalette;
      // Must stop on a mismatch, because the loop indexes the expected palette by the decoded
      // entry count.
      ASSERT_EQ(palette.entries.size(), row.chunks.palette.size());
      for (size_t i = 0; i < palette.entries.size(); ++i) {
        const RasterColor& entry = palette.entries[i];
        // In the short tRNS row only two alphas are given: entry 1 is expected as 0x80AABBCC and
        // entry 2, past the end, as 0xFFFF0000.
        const uint32_t alpha = i < row.chunks.paletteAlpha.size() ? row.chunks.paletteAlpha[i] : 0xFF;
        EXPECT_EQ(uint32_t(entry.alpha) << 24 | uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue,
                  alpha << 24 | row.chunks.palette[i])
            << "entry " << i;
      }
      // Indices come unpacked, one per pixel and without row padding, even where the file packs
      // several into a byte. They are widened to 16 bits here only to match the type of the
      // samples.
      EXPECT_EQ(std::vector<uint16_t>(palette.indices.begin(), palette.indices.end()), row.samples);
    }

    Raster batch;
    testing::internal::CaptureStderr();
    EXPECT_EQ(decodeAs(png, InputAccept::kBatchRule, batch), row.batchResult);
    // The capture has to end before the continue below, since gtest allows only one stderr capture
    // at a time and the next row starts another.
    const std::string cause = testing::internal::GetCapturedStderr();
    if (row.batchResult == 0) continue;
    EXPECT_EQ(batch.top, nullptr);
    // The text is built from the row's own numbers. For the RGB row with a suggested PLTE it names
    // depth 8, colour type 2 and 2 palette entries, so the palette alone causes that refusal.
    const std::string expectedCause = "unsupported PNG (bit depth " + std::to_string(row.bitDepth) +
                                      ", colour type " + std::to_string(row.colourType) + ", " +
                                      std::to_string(row.chunks.palette.size()) +
                                      " palette entries); only 8-bit RGB or RGBA without a palette is accepted";
    EXPECT_NE(cause.find("t.png: " + expectedCause), std::string::npos) << cause;
  }
}

/* An index past the PLTE entries decodes (libpng expands it) but cannot be
   kept: the file is refused then, with its cause. */
TEST(PngColourTypes, AnIndexPastThePaletteIsNotKept) {
  // Two entries allow the indices 0 and 1, but four bits per pixel can also carry the 3 in the
  // middle pixel.
  const auto png = makePngFromSamples(3, 1, 3, 4, {0, 3, 1}, {{0x102030, 0x405060}});
  Raster raster;
  EXPECT_EQ(decodeAs(png, InputAccept::kEveryValidFile, raster), 0);
  const FilePtr stream(fmemopen(const_cast<uint8_t*>(png.data()), png.size(), "rb"));
  // The raster still holds the image decoded just above, so the null check below also shows that a
  // refusal drops earlier contents.
  const Result kept = decodePngTrueColour(raster, stream.get(), "t.png",
                                          {.accept = InputAccept::kEveryValidFile, .keepIndices = true});
  EXPECT_EQ(kept.code, kResultRefused);
  EXPECT_EQ(kept.file + ": " + kept.cause, "t.png: pixel index 3 lies past the palette of 2 entries");
  EXPECT_EQ(raster.top, nullptr);
  EXPECT_TRUE(raster.sourcePalette.empty());
}

// These files go through readPngImage, which applies the strict rule without being asked. A
// refusal must leave neither a partly filled raster nor an output file.
TEST_F(PngReader, RefusedKindsWriteNothing) {
  struct Row { const char* name; int colourType; int bitDepth; bool plte; };
  const Row rows[] = {
      {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, false},
      {"16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
      {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
      {"grey + alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, false},
      {"RGB with PLTE", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGBA with PLTE", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
  };
  for (const Row& row : rows) {
    const std::string input = put("r.png", makePng(4, 4, row.colourType, row.bitDepth, pattern, false, row.plte));
    Raster raster;
    EXPECT_EQ(readPngImage(raster, input.c_str()).code, kResultRefused) << row.name;
    EXPECT_EQ(raster.top, nullptr);
    EXPECT_EQ(raster.width, 0);
    EXPECT_EQ(raster.height, 0);
    // The second route adds the writing step. No row ever creates r.bmp, so the check below holds
    // its meaning through the whole loop.
    EXPECT_EQ(writeDecodedCopy(readPngImage, input, dir.file("r.bmp")), kResultRefused) << row.name;
    EXPECT_FALSE(exists(dir.file("r.bmp"))) << row.name;
  }
}

TEST_F(PngReader, CorruptAndCutShortFiles) {
  // The image has to be large enough for its IDAT data to reach past all the offsets patched and
  // cut below.
  const auto png = makePng(40, 30, PNG_COLOR_TYPE_RGB, 8, pattern);
  const auto idat = std::search(png.begin(), png.end(), "IDAT", "IDAT" + 4) - png.begin();
  auto flipped = png;
  // Here idat is the offset of the chunk type, and the data starts 4 bytes later, so this changes
  // data byte 16 and leaves the stored checksum alone.
  flipped[idat + 20] ^= 0x55;  /* CRC of IDAT no longer matches */
  auto badData = png;
  // The first two data bytes are the zlib header and stay intact, so the damage falls on the
  // deflate stream. A first byte of 0xFF selects the reserved block type, which no inflater
  // accepts.
  for (auto i = idat + 6; i < idat + 30; ++i) badData[i] = 0xFF;
  /* bad deflate data with a correct CRC */
  const uint32_t idatLength = uint32_t(png[idat - 4]) << 24 | uint32_t(png[idat - 3]) << 16 |
                              uint32_t(png[idat - 2]) << 8 | png[idat - 1];
  // The checksum follows the data and covers type and data together. With it corrected, the
  // failure must come from decompression and not from the CRC check.
  putBe32(badData, idat + 4 + idatLength, crc32Of(badData.data() + idat, 4 + idatLength));

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* cause;
  };
  const char* const kCutShort = ": the file ends early\n";
  // The cuts fall at different stages: 8 bytes are the bare signature, 20 end inside the IHDR
  // data, and dropping the last 12 removes exactly the IEND chunk (length, type and CRC, no data).
  const std::vector<Case> cases = {
      {"empty", {}, kCutShort},
      {"not a PNG", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, ": libpng: Not a PNG file\n"},
      {"signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), kCutShort},
      {"cut in IHDR", std::vector<uint8_t>(png.begin(), png.begin() + 20), kCutShort},
      {"cut in IDAT", std::vector<uint8_t>(png.begin(), png.begin() + idat + 40), kCutShort},
      {"no IEND", std::vector<uint8_t>(png.begin(), png.end() - 12), kCutShort},
      {"IDAT CRC", flipped, ": libpng: IDAT: "},
      {"bad deflate data", badData, ": libpng: "},
  };
  for (const auto& [name, bytes, cause] : cases) {
    const std::string input = put("c.png", bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(writeDecodedCopy(readPngImage, input, dir.file("c.bmp")), kResultRefused) << name;
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(dir.file("c.bmp"))) << name;
    // One line per failure: a cause must not be printed twice on its way up, nor be left out.
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << name << ": " << stderrText;
    // The cause must follow the path directly. The libpng causes of the two damaged files are
    // matched only up to a prefix, the cut-short one up to its line end.
    EXPECT_NE(stderrText.find(input + cause), std::string::npos) << name << ": " << stderrText;
  }
  Raster raster;
  // A file that cannot be opened has its own code, distinct from one that was read and refused.
  EXPECT_EQ(readPngImage(raster, dir.file("missing.png").c_str()).code, kResultFileError);
}

TEST_F(PngReader, HugeDeclaredSizesFailFast) {
  const auto png = makePng(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, pattern);
  // A steady clock is not moved by changes of the system time, which could otherwise spoil the
  // limit below.
  const auto start = std::chrono::steady_clock::now();
  /* past the decoded-size limit, and far past what the file could hold */
  for (auto [width, height] : {std::pair{60000u, 60000u}, std::pair{8000u, 8000u}, std::pair{1000000u, 1u}}) {
    Raster raster;
    // At 4 bytes per pixel the sizes come to 14.4 billion, 256 million and 4 million bytes, all
    // declared by a file holding 8 x 8 pixels. The header checksum is valid each time, so the size
    // itself has to cause the refusal.
    EXPECT_EQ(readPngImage(raster, put("h.png", withDeclaredSize(png, width, height)).c_str()).code, kResultRefused)
        << width;
    EXPECT_EQ(raster.top, nullptr);
  }
  // The limit covers all three files together and would expose a reader that does work in
  // proportion to the declared size before refusing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PngReader, CopyReplacesAnEarlierFile) {
  const auto png = makePng(2, 2, PNG_COLOR_TYPE_RGB, 8, pattern);
  // The old file is longer than the new one, so a writer that failed to truncate it would leave
  // 5000 bytes.
  writeBytes(dir.file("old.bmp"), std::vector<uint8_t>(5000, 7));
  ASSERT_EQ(writeDecodedCopy(readPngImage, put("old.png", png), dir.file("old.bmp")), 0);
  // Two pixels take 6 bytes, padded to 8, and two rows make the 16.
  EXPECT_EQ(readBytes(dir.file("old.bmp")).size(), 54u + 16u);
}

}  // namespace
