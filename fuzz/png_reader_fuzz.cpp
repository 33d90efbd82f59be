/* The PNG reader over arbitrary files, under both rules. A decoded raster
   must be a 24- or 32-bit top-down image owning exactly height x stride
   bytes; a refusal must leave an empty raster; what the batch rule
   decodes, the open rule decodes at the same size. fuzzResult: readPngImage's
   result. */
#include <cstdio>

#include "file_util.h"
#include "fuzz_support.h"
#include "png_reader.h"

namespace {

volatile uint32_t sink;

void checkDecoded(int result, const Raster& raster) {
  FUZZ_CHECK(result == 0 || result == 1 || result == 1027 || result == 1040);
  if (result != 0) {
    FUZZ_CHECK(raster.width == 0 && raster.height == 0 && raster.top == nullptr && raster.storage == nullptr);
    return;
  }
  FUZZ_CHECK(raster.bitsPerPixel == 24 || raster.bitsPerPixel == 32);
  FUZZ_CHECK(raster.width > 0 && raster.height > 0);
  FUZZ_CHECK(raster.stride % 4 == 0 && uint64_t(raster.stride) >= uint64_t(raster.width) * raster.bytesPerPixel());
  FUZZ_CHECK_EQ(raster.size, uint64_t(raster.height) * uint64_t(raster.stride));
  FUZZ_CHECK(raster.top == raster.storage.get() && raster.top != nullptr);
  uint32_t sum = 0;
  for (size_t i = 0; i < raster.size; ++i) sum += raster.top[i];
  sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.png", data, size);
  Raster batch;
  const int result = readPngImage(batch, path.c_str()).code;
  fuzzResult = result;
  checkDecoded(result, batch);

  const FilePtr stream(std::fopen(path.c_str(), "rb"));
  FUZZ_CHECK(stream != nullptr);
  Raster every;
  const int everyResult =
      decodePngTrueColour(every, stream.get(), path.c_str(), {.accept = InputAccept::kEveryValidFile}).code;
  checkDecoded(everyResult, every);
  if (result == 0) {
    FUZZ_CHECK_EQ(everyResult, 0);
    FUZZ_CHECK_EQ(every.width, batch.width);
    FUZZ_CHECK_EQ(every.height, batch.height);
  }
  return 0;
}
