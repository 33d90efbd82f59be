/* The bitmap loader and the true-colour chain over arbitrary files:
   loadBmpFile, expandIndexedToRgb24, then saveBmpFile and a second load,
   which must give back the same header and pixels. Every buffer
   the record claims is read in full. fuzzResult: the first failing step's code. */
#include <cstring>

#include "bitmap_file.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int code = runChain(writeScratchFile("input.bmp", data, size));
  fuzzResult = code;
  FUZZ_CHECK(code == 0 || code == 1 || code == 1027 || code == 1034 || code == 1040);
  return 0;
}
