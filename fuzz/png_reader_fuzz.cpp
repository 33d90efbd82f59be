/* The PNG reader over arbitrary files. A decoded record must be a 24- or
   32-bit bottom-up image owning exactly biHeight x stride bytes; a refusal
   must leave no size and no pixels. fuzzResult: readPngImage's result. */
#include "fuzz_support.h"
#include "png_reader.h"

namespace {

volatile uint32_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.png", data, size);
  DibImage dib;
  const int result = readPngImage(dib, path.c_str());
  fuzzResult = result;
  FUZZ_CHECK(result == 0 || result == 1 || result == 1027 || result == 1040);
  if (result != 0) {
    FUZZ_CHECK(dib.header.biWidth == 0 && dib.header.biHeight == 0 && dib.pixels == nullptr);
    return 0;
  }
  const BitmapInfoHeader& header = dib.header;
  FUZZ_CHECK(header.biBitCount == 24 || header.biBitCount == 32);
  FUZZ_CHECK(header.biWidth > 0 && header.biHeight > 0);
  FUZZ_CHECK(dib.stride % 4 == 0 && uint64_t(dib.stride) >= uint64_t(header.biWidth) * header.biBitCount / 8);
  FUZZ_CHECK_EQ(header.biSizeImage, uint64_t(header.biHeight) * uint64_t(dib.stride));
  FUZZ_CHECK(dib.pixels != nullptr);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < header.biSizeImage; ++i) sum += dib.pixels[i];
  sink = sum;
  return 0;
}
