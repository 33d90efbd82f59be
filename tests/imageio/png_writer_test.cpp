/* PNG output: what libpng reads back from the encoded bytes and from the
   written file, RGBA and indexed, and what the writer refuses. */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <vector>

#include "fixtures.h"
#include "png_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

/* RGBA8 pixels of a PNG file, decoded by libpng's simplified reader. */
Bytes decodeRgba(const Bytes& png, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On failure the result is empty and width and height keep their old values. The callers compare
  // against non-empty pixels, so a failed decode shows up as a mismatch.
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

// Each byte but the last is widened before its shift, so a top byte of 0x80 or more does not reach
// the sign bit of an int.
uint32_t be32(const Bytes& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

TEST(PngWriter, EncodesRgbaThatReadsBack) {
  Bytes rgba;
  // Alpha runs from 0 to 250, so the first pixel is fully transparent yet must keep its green of
  // 255: the colour under zero alpha has to survive.
  for (uint32_t i = 0; i < 3 * 2; ++i) {
    rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i), 7, static_cast<uint8_t>(i * 50)});
  }
  Bytes png;
  const Result encoded = encodePng(rgba, 3, 2, png);
  ASSERT_TRUE(encoded.ok()) << encoded.cause;
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  uint32_t width = 0;
  uint32_t height = 0;
  EXPECT_EQ(decodeRgba(png, width, height), rgba);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);

  TempDir dir;
  const std::string path = dir.file("preview.png");
  const Result written = writePngFile(path, rgba, 3, 2);
  ASSERT_TRUE(written.ok()) << written.cause;
  // Writing to a file must give the very bytes of encoding in memory, so both routes have to use
  // the same settings.
  EXPECT_EQ(readBytes(path), png);
}

/* Indexed: PLTE is the palette, the depth the least that holds its
   indices, and the pixels read back as they were given, also where the
   palette holds a colour twice. */
TEST(PngWriter, EncodesIndexedAtTheLeastDepth) {
  struct Case {
    size_t entries;
    uint8_t bitDepth;
  };
  // The counts sit on the depth limits: 2 entries fit in 1 bit and 3 need 2, while 16 fit in 4
  // bits and 17 go straight to 8, as PNG has no depth between.
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
    SCOPED_TRACE(c.entries);
    std::vector<uint32_t> palette;
    // The mask matters for the largest case: entry 255 comes to 0x112222B, which is cut to
    // 0x12222B.
    for (size_t i = 0; i < c.entries; ++i) palette.push_back(static_cast<uint32_t>(i * 0x010305 + 0x102030) & 0xFFFFFF);
    // The duplicate must neither be merged nor lower the depth: 17 entries then hold 16 distinct
    // colours and still need 8 bits.
    if (c.entries > 2) palette.back() = palette.front();
    const uint32_t width = 7;
    // Rounds up so that each entry is used by at least one pixel: 17 entries give 3 rows, which is
    // 21 pixels.
    const uint32_t height = static_cast<uint32_t>((c.entries + width - 1) / width);
    Bytes rgba;
    for (uint32_t i = 0; i < width * height; ++i) {
      const uint32_t colour = palette[i % c.entries];
      rgba.insert(rgba.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour), 0xFF});
    }
    Bytes png;
    const Result encoded = encodeIndexedPng(rgba, palette, width, height, png);
    ASSERT_TRUE(encoded.ok()) << encoded.cause;
    // The signature, chunk length, chunk type and two sizes take 8 + 4 + 4 + 8 = 24 bytes, so the
    // depth is at 24 and the colour type at 25.
    EXPECT_EQ(png[24], c.bitDepth);
    EXPECT_EQ(png[25], 3) << "colour type 3, palette";
    const Bytes plte = {'P', 'L', 'T', 'E'};
    const auto at = std::search(png.begin(), png.end(), plte.begin(), plte.end());
    ASSERT_NE(at, png.end());
    // The match points at the chunk type, and the data length stands in the 4 bytes before it: 51
    // for 17 entries.
    EXPECT_EQ(be32(png, static_cast<size_t>(at - png.begin()) - 4), c.entries * 3);
    // The last entry is the one most easily lost, being the duplicate. With 17 entries it lies 52
    // to 54 bytes after the start of the type.
    EXPECT_EQ(Bytes(at + 4 + 3 * (c.entries - 1), at + 4 + 3 * c.entries),
              (Bytes{static_cast<uint8_t>(palette.back() >> 16), static_cast<uint8_t>(palette.back() >> 8),
                     static_cast<uint8_t>(palette.back())}));
    uint32_t decodedWidth = 0;
    uint32_t decodedHeight = 0;
    EXPECT_EQ(decodeRgba(png, decodedWidth, decodedHeight), rgba);
  }
}

TEST(PngWriter, IndexedRefusesPixelsOfNoEntry) {
  const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00};
  // Two rows of two pixels: red, green, then blue, red. Blue is in no entry and sits at x 0, y 1,
  // the order in which the cause names it.
  Bytes rgba = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF};
  Bytes png;
  Result result = encodeIndexedPng(rgba, palette, 2, 2, png);
  EXPECT_EQ(result.code, kResultRefused);
  EXPECT_EQ(result.cause, "the pixel at 0, 1 is not an opaque colour of the palette");
  EXPECT_TRUE(png.empty());
  // Turns the blue pixel into red, after which each pixel has an entry.
  rgba[8] = 0xFF;
  rgba[10] = 0;
  EXPECT_TRUE(encodeIndexedPng(rgba, palette, 2, 2, png).ok());
  // Lowers the last pixel's alpha by one. Its colour is still in the palette, so only the lack of
  // full opacity can refuse it.
  rgba[15] = 0xFE;
  EXPECT_EQ(encodeIndexedPng(rgba, palette, 2, 2, png).cause,
            "the pixel at 1, 1 is not an opaque colour of the palette");
  EXPECT_EQ(encodeIndexedPng(rgba, {}, 2, 2, png).cause, "a palette of 0 entries cannot be written");
}

TEST(PngWriter, RefusesSizesItCannotWrite) {
  // Sixteen bytes hold four pixels: enough for 2 x 2, but short of the 24 bytes that 3 x 2 needs.
  const Bytes rgba(16, 0);
  Bytes png;
  Result result = encodePng(rgba, 0, 1, png);
  EXPECT_EQ(result.code, kResultRefused);
  EXPECT_EQ(result.cause, "a PNG of 0 x 1 pixels cannot be written");
  result = encodePng(rgba, 3, 2, png);
  EXPECT_EQ(result.code, kResultRefused);
  EXPECT_EQ(result.cause, "the pixels are shorter than 3 x 2 x 4 bytes");
  // PNG sizes end at 2^31 - 1, so this width is one too large.
  EXPECT_EQ(encodePng(rgba, 1u << 31, 1, png).code, kResultRefused);

  TempDir dir;
  const std::string missing = dir.file("missing/preview.png");
  // The pixels fit the size here, so the missing directory is the only reason left to fail. The
  // cause is the system's own error text.
  result = writePngFile(missing, rgba, 2, 2);
  EXPECT_EQ(result.code, kResultFileError);
  EXPECT_EQ(result.file, missing);
  EXPECT_EQ(result.cause, "No such file or directory");
}

}  // namespace
