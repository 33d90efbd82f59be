/* The true-colour image's own pixels, as the previews compare with them. */
#include <span>

#include "alpha_plane.h"
#include "convert.h"

namespace core {
namespace {

/* The stored rows of a 24- or 32-bit image, or an empty span. */
std::span<const uint8_t> storedPixels(const Image& image) {
  const SourceBitmapInfo& info = image.info;
  if (!image.bytes || (info.bitCount != 24 && info.bitCount != 32) || info.width < 1 || info.height < 1 ||
      info.pixelOffset > info.fileSize ||
      uint64_t{info.fileSize} - info.pixelOffset < uint64_t(info.stride) * uint64_t(info.height) ||
      int64_t{info.width} * (info.bitCount / 8) > info.stride) {
    return {};
  }
  return {image.bytes.get() + info.pixelOffset, static_cast<size_t>(info.fileSize - info.pixelOffset)};
}

}  // namespace

int sourceRgba(const Image& image, std::vector<uint8_t>& rgba) {
  const std::span<const uint8_t> pixels = storedPixels(image);
  if (pixels.empty()) return kResultRefused;
  const SourceBitmapInfo& info = image.info;
  const int32_t bytesPerPixel = info.bitCount / 8;
  rgba.resize(static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 4);
  uint8_t* out = rgba.data();
  for (int32_t y = 0; y < info.height; ++y) {
    const int64_t stored = info.bottomUp != 0 ? info.height - 1 - y : y;
    const uint8_t* pixel = pixels.data() + stored * info.stride;
    for (int32_t x = 0; x < info.width; ++x, pixel += bytesPerPixel, out += 4) {
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
      out[3] = bytesPerPixel == 4 ? pixel[3] : 0xFF;
    }
  }
  return kResultOk;
}

int sourceCoverage(const Image& image, std::vector<uint8_t>& coverage) {
  const std::span<const uint8_t> pixels = storedPixels(image);
  if (pixels.empty()) return kResultRefused;
  return alphaPlaneValues(image.info, pixels, coverage);
}

}  // namespace core
