/* In-memory images. RasterImage is what the BMP reader decodes (size, depth,
   unpadded pixels, a palette of up to 256 colours); DibImage mirrors a BMP file
   in memory (40-byte info header, bottom-up padded rows, 4-byte colour
   table) and is what the PNG/JPEG readers and the bitmap loader fill and
   saveBmpFile writes. Both own their buffers as members and free them when
   they go: RasterImage's pixels are a zero-filled vector (rows the reader
   does not decode stay zero), DibImage's a ByteBuffer that is never
   zero-filled (every writer fills it whole) and its colour table a vector. */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "file_util.h"

struct RasterColor {
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t alpha;
};

struct RasterImage {
  int32_t width = 0;
  int32_t height = 0;            /* row 0 is the top row */
  uint32_t bitsPerPixel = 0;     /* 1, 4, 8, 24 or 32 */
  std::vector<uint8_t> pixels;   /* ((width * bpp + 7) / 8) * height bytes, one at least; empty: not decoded */
  RasterColor palette[256] = {};
  int32_t paletteCount = 0;      /* 0..256 */
  /* The file stores uncompressed rows bottom-up after a 40-byte information
     header: the layout a true-colour file is read in place with. */
  bool plainLayout = true;
};
using RasterImagePtr = std::unique_ptr<RasterImage>;

/* Null when width or height < 0, bpp not 1/4/8/24/32, a size that overflows,
   or an allocation fails. Without withPixels the sizes are checked alike but
   pixels stays empty. */
RasterImagePtr createRasterImage(int32_t width, int32_t height, uint32_t bitsPerPixel, bool withPixels = true);

/* -1 on misuse (null image, no pixels, 32-bit image), 0 when (x, y) is
   outside the image, 1 when written. */
int setRasterPixel(RasterImage* image, int32_t x, int32_t y, RasterColor color);
int32_t clampToRange(int32_t value, int32_t limit);

#pragma pack(push, 1)
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

/* A default DibImage is empty: no pixels, no colour table, offsetAlign 1. */
struct DibImage {
  BitmapInfoHeader header = {};
  ByteBuffer pixels;              /* biSizeImage bytes, bottom-up rows of `stride`; null: none */
  int32_t stride = 0;             /* bytes per row, a multiple of 4 */
  uint32_t offsetAlign = 1;       /* pixel offset of a written file rounds up to this */
  std::vector<uint8_t> palette;   /* 4-byte entries blue, green, red, reserved */

  int32_t paletteCount() const { return static_cast<int32_t>(palette.size() / 4); }
};
