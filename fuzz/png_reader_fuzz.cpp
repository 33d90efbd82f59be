/* The PNG reader over arbitrary files, under both rules. A decoded raster
   must be a 24- or 32-bit top-down image owning exactly height x stride
   bytes; a refusal must leave an empty raster; what the batch rule
   decodes, the open rule decodes at the same size. With the indices kept,
   the open rule gives the same rows (or refuses an index past the palette),
   and a palette file's indices each lie below its entry count and give its
   pixels. fuzzResult: readPngImage's result. */
#include <cstdio>
#include <cstring>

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

  std::rewind(stream.get());
  Raster kept;
  const Result keptResult = decodePngTrueColour(kept, stream.get(), path.c_str(),
                                                {.accept = InputAccept::kEveryValidFile, .keepIndices = true});
  checkDecoded(keptResult.code, kept);
  if (everyResult != 0) FUZZ_CHECK(keptResult.code != 0);
  if (everyResult != 0 || keptResult.code != 0) {
    if (everyResult == 0) FUZZ_CHECK(keptResult.cause.find("lies past the palette") != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(kept.width == every.width && kept.height == every.height && kept.stride == every.stride &&
             kept.bitsPerPixel == every.bitsPerPixel);
  FUZZ_CHECK(std::memcmp(kept.top, every.top, kept.size) == 0);
  const SourcePalette& palette = kept.sourcePalette;
  if (palette.empty()) return 0;
  FUZZ_CHECK(palette.entries.size() <= 256);
  FUZZ_CHECK_EQ(palette.indices.size(), uint64_t(kept.width) * uint64_t(kept.height));
  const int32_t channels = kept.bytesPerPixel();
  for (int32_t y = 0; y < kept.height; ++y) {
    for (int32_t x = 0; x < kept.width; ++x) {
      const uint8_t index = palette.indices[size_t(y) * size_t(kept.width) + size_t(x)];
      FUZZ_CHECK(index < palette.entries.size());
      const RasterColor& entry = palette.entries[index];
      const uint8_t* pixel = kept.row(y) + x * channels;
      FUZZ_CHECK(pixel[0] == entry.blue && pixel[1] == entry.green && pixel[2] == entry.red);
      FUZZ_CHECK(channels == 3 ? entry.alpha == 255 : pixel[3] == entry.alpha);
    }
  }
  return 0;
}
