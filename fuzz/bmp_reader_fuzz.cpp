/* The BMP reader over arbitrary files: the input is written to a file and read
   with readBmpImage under each rule. The result must be one of the reader's
   codes, an image handed back must be consistent, and every pixel and
   palette byte it claims must be readable, and checking the rows only must
   give the same result, size and palette. A file the batch rule takes reads
   the same under kEveryValidFile (which adds RLE runs, top-down rows,
   larger headers and bit fields). fuzzResult: the batch rule's result. */
#include <cstring>

#include "bmp_reader.h"
#include "fuzz_support.h"

namespace {

volatile uint32_t sink;

/* One rule's read, checked; the decoded image or null. */
RasterImagePtr readChecked(const std::string& path, InputAccept accept, int& result) {
  RasterImagePtr image;
  result = readBmpImage(path.c_str(), image, BmpPixels::kDecode, accept).code;
  FUZZ_CHECK(result == kBmpOk || result == kBmpCannotOpen || result == kBmpNoSignature ||
             result == kBmpBadHeader || result == kBmpBadBitCount || result == kBmpBadPixelData ||
             result == kBmpUnusableSize);
  if (result == kBmpOk) FUZZ_CHECK(image != nullptr);
  RasterImagePtr checked;
  FUZZ_CHECK(readBmpImage(path.c_str(), checked, BmpPixels::kCheckOnly, accept).code == result);
  FUZZ_CHECK((checked != nullptr) == (image != nullptr));
  if (!image) return image;
  FUZZ_CHECK(checked->pixels.empty() && checked->width == image->width && checked->height == image->height &&
             checked->paletteCount == image->paletteCount);
  for (int32_t k = 0; k < image->paletteCount; ++k)
    FUZZ_CHECK(std::memcmp(&checked->palette[k], &image->palette[k], sizeof(RasterColor)) == 0);

  const RasterImage& raster = *image;
  FUZZ_CHECK(raster.width >= 0 && raster.height >= 0);
  FUZZ_CHECK(raster.paletteCount >= 0 && raster.paletteCount <= 256);
  const uint32_t bits = raster.bitsPerPixel;
  FUZZ_CHECK(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
  const uint64_t bytes = (uint64_t(raster.width) * bits + 7) / 8 * uint64_t(raster.height);
  uint32_t sum = 0;
  FUZZ_CHECK_EQ(raster.pixels.size(), bytes > 0 ? bytes : 1);
  for (uint8_t byte : raster.pixels) sum += byte;
  for (int32_t k = 0; k < raster.paletteCount; ++k) sum += uint32_t(raster.palette[k].red);
  sink = sum;
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.bmp", data, size);
  int result = 0;
  const RasterImagePtr batch = readChecked(path, InputAccept::kBatchRule, result);
  fuzzResult = result;
  int everyResult = 0;
  const RasterImagePtr every = readChecked(path, InputAccept::kEveryValidFile, everyResult);
  if (result != kBmpOk) return 0;
  FUZZ_CHECK_EQ(everyResult, kBmpOk);
  FUZZ_CHECK(every->pixels == batch->pixels && every->paletteCount == batch->paletteCount);
  return 0;
}
