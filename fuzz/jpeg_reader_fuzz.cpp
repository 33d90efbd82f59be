/* The JPEG reader over arbitrary files. A decoded record must be a 24-bit
   bottom-up image owning exactly biHeight x stride bytes, rows padded with
   zeros; a refusal must leave no pixels. fuzzResult: readJpegImage's result. */
#include "fuzz_support.h"
#include "jpeg_reader.h"

namespace {

volatile uint32_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.jpg", data, size);
  DibImage dib;
  const int result = readJpegImage(dib, path.c_str());
  fuzzResult = result;
  FUZZ_CHECK(result == 0 || result == 1 || result == 1027 || result == 1040);
  if (result != 0) {
    FUZZ_CHECK(dib.pixels == nullptr);
    return 0;
  }
  const BitmapInfoHeader& header = dib.header;
  FUZZ_CHECK_EQ(header.biBitCount, 24);
  FUZZ_CHECK(header.biWidth > 0 && header.biHeight > 0);
  const uint64_t rowBytes = uint64_t(header.biWidth) * 3;
  FUZZ_CHECK_EQ(uint64_t(dib.stride), (rowBytes + 3) / 4 * 4);
  FUZZ_CHECK_EQ(header.biSizeImage, uint64_t(header.biHeight) * uint64_t(dib.stride));
  FUZZ_CHECK(dib.pixels != nullptr);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < header.biSizeImage; ++i) sum += dib.pixels[i];
  for (int32_t row = 0; row < header.biHeight; ++row) {
    for (uint64_t pad = rowBytes; pad < uint64_t(dib.stride); ++pad) {
      FUZZ_CHECK_EQ(dib.pixels[uint64_t(row) * dib.stride + pad], 0);
    }
  }
  sink = sum;
  return 0;
}
