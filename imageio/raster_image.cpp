/* RasterImage and DibImage storage. */
#include "raster_image.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "bytes.h"

namespace {

constexpr uint32_t kRasterDepths[] = {1, 4, 8, 24, 32};

bool isRasterDepth(uint32_t bits) {
  for (uint32_t depth : kRasterDepths) {
    if (depth == bits) return true;
  }
  return false;
}

}  // namespace

RasterImage* createRasterImage(int32_t width, int32_t height, uint32_t bitsPerPixel, bool withPixels) {
  if (width < 0 || height < 0 || !isRasterDepth(bitsPerPixel)) return nullptr;
  /* Pixel numbers y * width + x and byte sizes stay within int32. */
  const int64_t rowBytes = (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
  const int64_t size = rowBytes * height;
  if (!bytes::fitsInt32(int64_t{width} * height) || !bytes::fitsInt32(size)) return nullptr;

  auto* image = new (std::nothrow) RasterImage{};
  if (image == nullptr) return nullptr;
  if (withPixels) {
    /* One byte at least, so that an empty image still has a buffer. */
    image->pixels = static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
    if (image->pixels == nullptr) {
      delete image;
      return nullptr;
    }
  }
  image->width = width;
  image->height = height;
  image->bitsPerPixel = bitsPerPixel;
  return image;
}

void freeRasterImage(RasterImage* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  delete image;
}

int32_t clampToRange(int32_t value, int32_t limit) {
  if (value < 0) return 0;
  return value > limit ? limit : value;
}

int setRasterPixel(RasterImage* image, int32_t x, int32_t y, RasterColor color) {
  if (image == nullptr || image->pixels == nullptr) return -1;
  if (x < 0 || x >= image->width || y < 0 || y >= image->height) return 0;
  const int64_t n = static_cast<int64_t>(y) * image->width + x;
  switch (image->bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      /* Packed depths store the caller's whole byte, indices already packed. */
      image->pixels[n * image->bitsPerPixel / 8] = static_cast<uint8_t>(clampToRange(color.red, 255));
      return 1;
    case 24: {
      uint8_t* pixel = image->pixels + 3 * n;
      pixel[0] = static_cast<uint8_t>(clampToRange(color.red, 255));
      pixel[1] = static_cast<uint8_t>(clampToRange(color.green, 255));
      pixel[2] = static_cast<uint8_t>(clampToRange(color.blue, 255));
      return 1;
    }
    default:
      return -1;
  }
}

DibImage::DibImage() : header{}, masks{}, pixels(nullptr), stride(0), offsetAlign(1), palette(nullptr), paletteCount(0) {}

DibImage::~DibImage() { releaseDibImage(*this, 0); }

int initDibImage(DibImage& dib) {
  dib.pixels = nullptr;
  dib.palette = nullptr;
  dib.offsetAlign = 1;
  return 0;
}

void clearDibImage(DibImage& dib) {
  dib.pixels = nullptr;
  dib.palette = nullptr;
}

int releaseDibImage(DibImage& dib, int code) {
  std::free(dib.pixels);
  std::free(dib.palette);
  dib.pixels = nullptr;
  dib.palette = nullptr;
  return code;
}
