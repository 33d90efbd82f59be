/* A conversion's preview and its error. */
#include "conversion_preview.h"

#include <optional>
#include <utility>
#include <vector>

#include "format_table.h"
#include "pixel_support.h"
#include "planes_view.h"

namespace core {
namespace {

/* The image as a format without alpha shows it: each pixel flattened onto
   background (0xRRGGBB) by its alpha as the converters flatten, or with
   background -1 its colour alone; alpha 255. */
RgbaImage opaqueOf(const RgbaImage& image, int32_t background) {
  RgbaImage opaque = image;
  for (size_t i = 0; i + 3 < opaque.pixels.size(); i += 4) {
    uint8_t* pixel = &opaque.pixels[i];
    if (background >= 0) {
      for (int c = 0; c < 3; ++c) {
        const uint32_t under = (static_cast<uint32_t>(background) >> (16 - 8 * c)) & 0xFF;
        pixel[c] = static_cast<uint8_t>(pixel_support::over(pixel[c], under, pixel[3]));
      }
    }
    pixel[3] = 0xFF;
  }
  return opaque;
}

}  // namespace

Result previewOf(const Image& image, const Planes& planes, const PreviewRequest& request, Preview& preview) {
  const auto refused = [&image](const std::string& cause) { return failure(kResultRefused, image.name, cause); };
  const PreviewOptions options{request.drawColour, request.compressionFlags};
  const ConvertedImage view = convertedView(planes, request.littleBitOrder, request.recordColour);
  const Result shown = makePreview(view, options, preview.display);
  if (!shown.ok()) return refused(shown.cause);
  std::vector<uint8_t> pixels;
  if (!sourceRgba(image, pixels).ok()) {
    return refused("the source has " + std::to_string(image.raster.bitsPerPixel) + " bits per pixel");
  }
  preview.source = {image.raster.width, image.raster.height, std::move(pixels)};
  /* The alpha-only formats narrow the source's 8-bit coverage (alpha or
     luminance, the run's rule): that, drawn as the preview draws it,
     is what they show at best. */
  const FormatRow* format = formatInfo(planes.geometry.format);
  if (format != nullptr && format->group == kGroupPacked) {
    std::vector<uint8_t> values;
    if (!sourceCoverage(image, request.coverage, values).ok()) return refused("the source's coverage cannot be read");
    preview.reference = drawCoverage(values, planes.width, planes.height, request.drawColour);
  } else if (format != nullptr && dropsAlpha(*format)) {
    preview.reference = opaqueOf(preview.source, request.background);
  } else {
    preview.reference = preview.source;
  }
  const std::optional<PreviewError> error = measureError(preview.display, preview.reference);
  if (!error) return refused("the preview and the source differ in size");
  preview.error = *error;
  return {};
}

}  // namespace core
