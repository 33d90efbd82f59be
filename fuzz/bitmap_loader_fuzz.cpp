/* The bitmap loader and the true-colour chain over arbitrary files:
   loadBmpFile, expandIndexedToRgb24, then saveBmpFile and a second load,
   which must give back the same header and pixels. Every buffer
   the record claims is read in full. Then pixorant convert's decode
   (kEveryValidFile, RLE runs, top-down rows and bit fields among them) with the
   indices kept: a raster that holds its rows, and indices that each lie
   below the entry count and whose entries are the raster's pixels.
   fuzzResult: the chain's first failing step's code. */
#include <cstring>

#include "bitmap_file.h"
#include "file_util.h"
#include "fuzz_support.h"

namespace {

volatile uint32_t sink;

/* The record must own exactly what its header says. */
void checkRecord(const DibImage& dib) {
  const BitmapInfoHeader& header = dib.header;
  const uint64_t rows = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
  FUZZ_CHECK(dib.stride >= 0 && dib.stride % 4 == 0);
  FUZZ_CHECK_EQ(header.biSizeImage, rows * uint64_t(dib.stride));
  uint32_t sum = 0;
  if (header.biSizeImage != 0) {
    FUZZ_CHECK(dib.pixels != nullptr);
    for (uint32_t i = 0; i < header.biSizeImage; ++i) sum += dib.pixels[i];
  }
  FUZZ_CHECK(dib.paletteCount() <= 256);
  for (uint8_t byte : dib.palette) sum += byte;
  sink = sum;
}

int runChain(const std::string& path) {
  DibImage dib;
  int code = loadBmpFile(dib, path.c_str()).code;
  if (code != 0) return code;
  checkRecord(dib);

  code = expandIndexedToRgb24(dib, 24).code;
  if (code != 0) return code;
  checkRecord(dib);
  FUZZ_CHECK(dib.palette.empty());
  FUZZ_CHECK(dib.header.biBitCount != 1 && dib.header.biBitCount != 4 && dib.header.biBitCount != 8);

  const std::string saved = scratchDirectory() + "/saved.bmp";
  code = saveBmpFile(dib, saved.c_str()).code;
  if (code != 0) return code;
  DibImage again;
  FUZZ_CHECK_EQ(loadBmpFile(again, saved.c_str()).code, 0);
  FUZZ_CHECK(std::memcmp(&again.header, &dib.header, sizeof dib.header) == 0);
  FUZZ_CHECK(dib.header.biSizeImage == 0 ||
             std::memcmp(again.pixels.get(), dib.pixels.get(), dib.header.biSizeImage) == 0);
  return 0;
}

void checkKeptIndices(const std::string& path) {
  const FilePtr stream(std::fopen(path.c_str(), "rb"));
  FUZZ_CHECK(stream != nullptr);
  Raster raster;
  std::vector<uint8_t> header;
  const int code = decodeIndexedTrueColour(raster, header, stream.get(), path.c_str(),
                                           {.accept = InputAccept::kEveryValidFile, .keepIndices = true})
                       .code;
  FUZZ_CHECK(code == 0 || code == 1 || code == 1027 || code == 1034 || code == 1040);
  if (code != 0) return;
  FUZZ_CHECK(raster.bitsPerPixel == 24 || raster.bitsPerPixel == 32);
  FUZZ_CHECK(raster.holdsRows(int64_t{raster.width} * raster.bytesPerPixel(), false));
  const SourcePalette& kept = raster.sourcePalette;
  if (kept.empty()) {
    FUZZ_CHECK(kept.indices.empty());
    return;
  }
  FUZZ_CHECK_EQ(raster.bitsPerPixel, 24);
  FUZZ_CHECK(kept.entries.size() <= 256);
  FUZZ_CHECK_EQ(kept.indices.size(), uint64_t(raster.width) * uint64_t(raster.height));
  for (int32_t y = 0; y < raster.height; ++y) {
    for (int32_t x = 0; x < raster.width; ++x) {
      const uint8_t index = kept.indices[size_t(y) * size_t(raster.width) + size_t(x)];
      FUZZ_CHECK(index < kept.entries.size());
      const RasterColor& entry = kept.entries[index];
      const uint8_t* pixel = raster.row(y) + 3 * x;
      FUZZ_CHECK(pixel[0] == entry.blue && pixel[1] == entry.green && pixel[2] == entry.red && entry.alpha == 255);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeScratchFile("input.bmp", data, size);
  const int code = runChain(path);
  fuzzResult = code;
  FUZZ_CHECK(code == 0 || code == 1 || code == 1027 || code == 1034 || code == 1040);
  checkKeptIndices(path);
  return 0;
}
