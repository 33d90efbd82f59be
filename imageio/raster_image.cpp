/* RasterImage creation and pixel addressing. */
#include "raster_image.h"

#include <cstdint>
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

RasterImagePtr createRasterImage(int32_t width, int32_t height, uint32_t bitsPerPixel, bool withPixels) {
  if (width < 0 || height < 0 || !isRasterDepth(bitsPerPixel)) return nullptr;
  /* Pixel numbers y * width + x and byte sizes stay within int32. */
  const int64_t rowBytes = (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
  const int64_t size = rowBytes * height;
  if (!bytes::fitsInt32(int64_t{width} * height) || !bytes::fitsInt32(size)) return nullptr;
  try {
    auto image = std::make_unique<RasterImage>();
    /* One byte at least, so that an empty image still has pixels. */
    if (withPixels) image->pixels.resize(size > 0 ? static_cast<size_t>(size) : 1);
    image->width = width;
    image->height = height;
    image->bitsPerPixel = bitsPerPixel;
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t clampToRange(int32_t value, int32_t limit) {
  if (value < 0) return 0;
  return value > limit ? limit : value;
}

int setRasterPixel(RasterImage* image, int32_t x, int32_t y, RasterColor color) {
  if (image == nullptr || image->pixels.empty()) return -1;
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
      uint8_t* pixel = image->pixels.data() + 3 * n;
      pixel[0] = static_cast<uint8_t>(clampToRange(color.red, 255));
      pixel[1] = static_cast<uint8_t>(clampToRange(color.green, 255));
      pixel[2] = static_cast<uint8_t>(clampToRange(color.blue, 255));
      return 1;
    }
    default:
      return -1;
  }
}
