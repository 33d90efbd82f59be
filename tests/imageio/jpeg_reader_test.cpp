/* JPEG input: colour files against libjpeg's own decoding, the 32-bit BMP
   written for them, refusals, corrupt and cut-short streams, huge sizes. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <jpeglib.h>

#include "messages.h"
#include "imageio/copy_fixture.h"
#include "jpeg_reader.h"
#include "support/fixtures.h"

namespace {

// JPEG is lossy, so these values are never the expected ones; the tests compare with a second
// decoding of the same bytes.
uint32_t pattern(int x, int y) { return 0xFF000000u | (uint32_t(x * 20) << 16) | (uint32_t(y * 25) << 8) | uint32_t(200 - x - y); }

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

/* libjpeg called directly, default parameters: RGB rows, top row first. */
std::vector<uint8_t> referenceRgb(const std::vector<uint8_t>& jpeg) {
  // The error manager is set before jpeg_create_decompress, which may already report through it.
  // The standard one ends the process on a fatal error, so only well-formed files belong here.
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // Three bytes a pixel fits colour files, whose default output is RGB; a grey file would give
  // one.
  std::vector<uint8_t> pixels(size_t(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline as it reads, so the target row is worked out afresh each
    // time and the loop ends without a counter of its own.
    JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels;
}

/* Offset of the first byte after an SOFn marker (length, precision, height, width follow). */
size_t sofOffset(const std::vector<uint8_t>& jpeg) {
  // Looks for the raw byte pair FF C0 (baseline) or FF C2 (progressive) without walking the
  // segments. From the offset returned, precision is at +2, height at +3 and +4, width at +5 and
  // +6, high byte first.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 2;
  }
  // Zero can only mean that no marker was found, as the search starts past the start marker and a
  // hit gives at least 4.
  return 0;
}

class JpegReader : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeBytes(dir.file(name), bytes);
    return dir.file(name);
  }
  TempDir dir;
};

TEST_F(JpegReader, RasterMatchesLibjpeg) {
  const auto jpeg = makeJpeg(5, 3, 3, pattern);
  Raster raster;
  ASSERT_EQ(readJpegImage(raster, put("a.jpg", jpeg).c_str()).code, 0);
  EXPECT_EQ(raster.width, 5);
  EXPECT_EQ(raster.height, 3);
  EXPECT_EQ(raster.bitsPerPixel, 32);
  // Five pixels of 4 bytes, with no padding between rows.
  EXPECT_EQ(raster.stride, 20);
  const auto reference = referenceRgb(jpeg);
  for (int y = 0; y < 3; ++y) {
    const uint8_t* stored = raster.row(y);
    for (int x = 0; x < 5; ++x) {
      // Both sides run top row first but order their channels differently: the raster holds blue,
      // green, red and an opaque 255, the reference red, green, blue. Pixel (2, 1) starts at byte
      // (1 * 5 + 2) * 3 = 21 of the reference.
      const uint8_t* rgb = reference.data() + (y * 5 + x) * 3;
      EXPECT_EQ(stored[4 * x], rgb[2]);
      EXPECT_EQ(stored[4 * x + 1], rgb[1]);
      EXPECT_EQ(stored[4 * x + 2], rgb[0]);
      EXPECT_EQ(stored[4 * x + 3], 255);
    }
  }
}

TEST_F(JpegReader, WrittenBitmapIs32BitOpaque) {
  for (auto [width, height] : {std::pair{5, 3}, std::pair{17, 9}}) {
    const auto jpeg = makeJpeg(width, height, 3, pattern);
    ASSERT_EQ(writeDecodedCopy(readJpegImage, put("photo.jpg", jpeg), dir.file("photo.bmp")), 0);
    const auto bmp = readBytes(dir.file("photo.bmp"));
    // 54 is the 14-byte file header plus the 40-byte information header. Rows of 32-bit pixels
    // need no padding, so 5 by 3 gives 54 + 60 = 114 bytes.
    ASSERT_EQ(bmp.size(), 54u + 4u * width * height);
    // Offset 28 holds the bits per pixel, offset 34 the size of the pixel data.
    EXPECT_EQ(le16(bmp, 28), 32u);
    EXPECT_EQ(le32(bmp, 34), 4u * width * height);
    const auto reference = referenceRgb(jpeg);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The file stores the bottom row first, so y is flipped: in the 5 by 3 image the top left
        // pixel lies at 54 + (2 * 5 + 0) * 4 = 94.
        const uint8_t* stored = bmp.data() + 54 + (size_t(height - 1 - y) * width + x) * 4;
        const uint8_t* rgb = reference.data() + (size_t(y) * width + x) * 3;
        ASSERT_EQ(stored[0], rgb[2]);
        ASSERT_EQ(stored[1], rgb[1]);
        ASSERT_EQ(stored[2], rgb[0]);
        ASSERT_EQ(stored[3], 255);
      }
    }
  }
}

TEST_F(JpegReader, MissingEndMarkerAloneStillDecodes) {
  const auto jpeg = makeJpeg(21, 13, 3, pattern);
  ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  Raster whole, cut;
  ASSERT_EQ(readJpegImage(whole, put("whole.jpg", jpeg).c_str()).code, 0);
  ASSERT_EQ(readJpegImage(cut, put("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 2)).c_str()).code, 0);
  // Has to hold before the memcmp, which reads whole.size bytes from both rasters.
  ASSERT_EQ(whole.size, cut.size);
  EXPECT_EQ(std::memcmp(whole.top, cut.top, whole.size), 0);
}

TEST_F(JpegReader, RefusedAndBrokenFilesWriteNothing) {
  const auto jpeg = makeJpeg(32, 24, 3, pattern);
  const size_t sof = sofOffset(jpeg);
  // Without a real offset the edits below would change bytes near the start of the file instead of
  // the frame header.
  ASSERT_GT(sof, 0u);
  auto badPrecision = jpeg;
  badPrecision[sof + 2] = 9;
  auto zeroWidth = jpeg;
  zeroWidth[sof + 5] = 0;
  zeroWidth[sof + 6] = 0;
  // Losing 3 bytes takes the end marker and one byte of scan data, which is refused, while losing
  // the 2 marker bytes alone is accepted by the test above.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"greyscale", makeJpeg(8, 8, 1, pattern)},
      {"empty", {}},
      {"not a JPEG", {'h', 'e', 'l', 'l', 'o'}},
      {"cut in the header", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + sof + 4)},
      {"cut in the scan", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3)},
      {"last 3 bytes cut", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 3)},
      {"precision 9", badPrecision},
      {"width 0", zeroWidth},
  };
  for (const auto& [name, bytes] : cases) {
    const std::string input = put("b.jpg", bytes);
    // The capture covers only the copy and ends before the checks, so the text holds just what
    // that run printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(writeDecodedCopy(readJpegImage, input, dir.file("b.bmp")), kResultRefused) << name;
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(dir.file("b.bmp"))) << name;
    // One newline means the cause was printed once and nothing else, such as a warning from
    // libjpeg itself, reached stderr.
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << name << ": " << stderrText;
    EXPECT_NE(stderrText.find(input), std::string::npos) << name;
    // Reads again without the copy step, to see that a refusal leaves the raster with no pixels.
    Raster raster;
    EXPECT_EQ(readJpegImage(raster, input.c_str()).code, kResultRefused) << name;
    EXPECT_EQ(raster.top, nullptr) << name;
  }
  Raster raster;
  // A file that cannot be opened has its own code, apart from one that opens but is refused.
  EXPECT_EQ(readJpegImage(raster, dir.file("missing.jpg").c_str()).code, kResultFileError);
}

TEST_F(JpegReader, HugeDeclaredSizeFailsFast) {
  auto jpeg = makeJpeg(16, 16, 3, pattern);
  const size_t sof = sofOffset(jpeg);
  /* height and width 60000 (big-endian) */
  jpeg[sof + 3] = 0xEA;
  // 0xEA60 is 60000, so the header claims 60000 * 60000 pixels, 14.4 billion bytes at 4 a pixel,
  // over scan data for 16 by 16.
  jpeg[sof + 4] = 0x60;
  jpeg[sof + 5] = 0xEA;
  jpeg[sof + 6] = 0x60;
  const auto start = std::chrono::steady_clock::now();
  Raster raster;
  EXPECT_EQ(readJpegImage(raster, put("h.jpg", jpeg).c_str()).code, kResultRefused);
  EXPECT_EQ(raster.top, nullptr);
  // The time limit catches a reader that does refuse, but only after working through the declared
  // size.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
