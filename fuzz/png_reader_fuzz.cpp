/* The PNG reader over arbitrary files, under both rules. A decoded record
   must be a 24- or 32-bit bottom-up image owning exactly biHeight x stride
   bytes; a refusal must leave no size and no pixels; what the batch rule
   decodes, the open rule decodes at the same size. fuzzResult: readPngImage's
   result. */
#include <cstdio>

#include "file_util.h"
#include "fuzz_support.h"
#include "normalise.h"
#include "png_reader.h"

namespace {

volatile uint32_t sink;

void checkDecoded(int result, const DibImage& dib) {
  FUZZ_CHECK(result == 0 || result == 1 || result == 1027 || result == 1040);
  if (result != 0) {
    FUZZ_CHECK(dib.header.biWidth == 0 && dib.header.biHeight == 0 && dib.pixels == nullptr);
    return;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.png", data, size);
  DibImage batch;
  const int result = readPngImage(batch, path.c_str());
  fuzzResult = result;
  checkDecoded(result, batch);

  const FilePtr stream(std::fopen(path.c_str(), "rb"));
  FUZZ_CHECK(stream != nullptr);
  DibImage every;
  const int everyResult = decodePngTrueColour(every, stream.get(), path.c_str(), PngAccept::kEveryColourType);
  checkDecoded(everyResult, every);
  if (result == 0) {
    FUZZ_CHECK_EQ(everyResult, 0);
    FUZZ_CHECK_EQ(every.header.biWidth, batch.header.biWidth);
    FUZZ_CHECK_EQ(every.header.biHeight, batch.header.biHeight);
  }
  return 0;
}
