/* The JPEG reader over arbitrary files. A decoded raster must be a 32-bit
   top-down image with opaque alpha owning exactly height x stride bytes,
   rows padded with zeros; a refusal must leave an empty raster.
   fuzzResult: readJpegImage's result. */
#include "fuzz_support.h"
#include "jpeg_reader.h"

namespace {

volatile uint32_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.jpg", data, size);
  Raster raster;
  const int result = readJpegImage(raster, path.c_str()).code;
  fuzzResult = result;
  FUZZ_CHECK(result == 0 || result == 1 || result == 1027 || result == 1040);
  if (result != 0) {
    FUZZ_CHECK(raster.top == nullptr && raster.storage == nullptr);
    return 0;
  }
  FUZZ_CHECK_EQ(raster.bitsPerPixel, 32);
  FUZZ_CHECK(raster.width > 0 && raster.height > 0);
  const uint64_t rowBytes = uint64_t(raster.width) * 4;
  FUZZ_CHECK_EQ(uint64_t(raster.stride), rowBytes);
  FUZZ_CHECK_EQ(raster.size, uint64_t(raster.height) * uint64_t(raster.stride));
  FUZZ_CHECK(raster.top == raster.storage.get() && raster.top != nullptr);
  uint32_t sum = 0;
  for (int32_t row = 0; row < raster.height; ++row) {
    for (int32_t x = 0; x < raster.width; ++x) {
      const uint8_t* pixel = raster.row(row) + 4 * x;
      sum += pixel[0] + pixel[1] + pixel[2];
      FUZZ_CHECK_EQ(pixel[3], 255);
    }
  }
  sink = sum;
  return 0;
}
