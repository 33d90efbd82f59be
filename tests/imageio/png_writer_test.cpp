/* PNG output: what libpng reads back from the encoded bytes and from the
   written file, and the sizes the writer refuses. */
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "fixtures.h"
#include "png_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

/* RGBA8 pixels of a PNG file, decoded by libpng's simplified reader. */
Bytes decodeRgba(const Bytes& png, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(PngWriter, EncodesRgbaThatReadsBack) {
  Bytes rgba;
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
  EXPECT_EQ(readBytes(path), png);
}

TEST(PngWriter, RefusesSizesItCannotWrite) {
  const Bytes rgba(16, 0);
  Bytes png;
  Result result = encodePng(rgba, 0, 1, png);
  EXPECT_EQ(result.code, kResultRefused);
  EXPECT_EQ(result.cause, "a PNG of 0 x 1 pixels cannot be written");
  result = encodePng(rgba, 3, 2, png);
  EXPECT_EQ(result.code, kResultRefused);
  EXPECT_EQ(result.cause, "the pixels are shorter than 3 x 2 x 4 bytes");
  EXPECT_EQ(encodePng(rgba, 1u << 31, 1, png).code, kResultRefused);

  TempDir dir;
  const std::string missing = dir.file("missing/preview.png");
  result = writePngFile(missing, rgba, 2, 2);
  EXPECT_EQ(result.code, kResultFileError);
  EXPECT_EQ(result.file, missing);
  EXPECT_EQ(result.cause, "No such file or directory");
}

}  // namespace
