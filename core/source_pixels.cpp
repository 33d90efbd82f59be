/* The true-colour image's own pixels, as the previews compare with them. */

#include "alpha_plane.h"
#include "convert.h"

namespace core {
namespace {

/* A raster of 24- or 32-bit pixels whose rows lie in its stored span. */
bool readableSource(const Raster& raster) {
  return (raster.bitsPerPixel == 24 || raster.bitsPerPixel == 32) && raster.width >= 1 && raster.height >= 1 &&
         raster.holdsRows(int64_t{raster.width} * raster.bytesPerPixel(), true);
}

}  // namespace

Result sourceRgba(const Image& image, std::vector<uint8_t>& rgba) {
  const Raster& raster = image.raster;
  if (!readableSource(raster)) return failure(kResultRefused);
  const int32_t bytesPerPixel = raster.bytesPerPixel();
  rgba.resize(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height) * 4);
  uint8_t* out = rgba.data();
  for (int32_t y = 0; y < raster.height; ++y) {
    const uint8_t* pixel = raster.row(y);
    for (int32_t x = 0; x < raster.width; ++x, pixel += bytesPerPixel, out += 4) {
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
      out[3] = bytesPerPixel == 4 ? pixel[3] : 0xFF;
    }
  }
  return {};
}

Result sourceCoverage(const Image& image, Coverage rule, std::vector<uint8_t>& coverage) {
  if (!readableSource(image.raster)) return failure(kResultRefused);
  return alphaPlaneValues(image.raster, rule, coverage);
}

}  // namespace core
