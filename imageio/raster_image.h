/* In-memory images. RasterImage is what the BMP reader decodes (size, depth,
   unpadded pixels, a palette of up to 256 colours); DibImage mirrors a BMP file
   in memory (40-byte info header, masks, bottom-up padded rows, 4-byte colour
   table) and is what the PNG/JPEG readers and the bitmap loader fill and
   saveBmpFile writes. Both own their heap buffers: RasterImagePtr frees a
   RasterImage, DibImage frees its buffers when it goes out of scope. DibImage
   buffers are malloc'd blocks (freed with free, resized with realloc). */
#pragma once

#include <cstdint>
#include <memory>

struct RasterColor {
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t alpha;
};

struct RasterImage {
  int32_t width;
  int32_t height;          /* row 0 is the top row */
  uint32_t bitsPerPixel;   /* 1, 4, 8, 24 or 32 */
  uint8_t* pixels;         /* ((width * bpp + 7) / 8) * height bytes, owned */
  RasterColor palette[256];
  int32_t paletteCount;    /* 0..256 */
};

/* Null when width or height < 0, bpp not 1/4/8/24/32, a size that overflows,
   or an allocation fails. Without withPixels the sizes are checked alike but
   pixels stays null. */
RasterImage* createRasterImage(int32_t width, int32_t height, uint32_t bitsPerPixel, bool withPixels = true);
void freeRasterImage(RasterImage* image);

struct RasterImageDeleter {
  void operator()(RasterImage* image) const { freeRasterImage(image); }
};
using RasterImagePtr = std::unique_ptr<RasterImage, RasterImageDeleter>;

/* -1 on misuse (null image or pixels, 32-bit image), 0 when (x, y) is outside
   the image, 1 when written. */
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

struct DibImage {
  BitmapInfoHeader header;
  uint32_t masks[4];
  uint8_t* pixels;        /* biSizeImage bytes, bottom-up rows of `stride`, owned */
  int32_t stride;         /* bytes per row, a multiple of 4 */
  uint32_t offsetAlign;   /* pixel offset of a written file rounds up to this */
  uint8_t* palette;       /* 4-byte entries blue, green, red, reserved; owned */
  int32_t paletteCount;

  DibImage();
  ~DibImage();
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;
};

int initDibImage(DibImage& dib);          /* pixels, palette null; offsetAlign 1; returns 0 */
void clearDibImage(DibImage& dib);        /* pixels and palette null (no free) */
int releaseDibImage(DibImage& dib, int code);  /* frees both buffers, returns code */
