/* A conversion's preview and its error. */
#include "conversion_preview.h"

#include <optional>
#include <utility>
#include <vector>

#include "format_table.h"
#include "planes_view.h"

namespace core {

bool previewOf(const Image& image, const Planes& planes, const PreviewRequest& request, Preview& preview,
               std::string& cause) {
  const PreviewOptions options{request.drawColour, request.compressionFlags};
  const ConvertedImage view = convertedView(planes, request.littleBitOrder, request.recordColour);
  if (!makePreview(view, options, preview.display, cause)) return false;
  std::vector<uint8_t> pixels;
  if (!sourceRgba(image, pixels).ok()) {
    cause = "the source has " + std::to_string(image.raster.bitsPerPixel) + " bits per pixel";
    return false;
  }
  preview.source = {image.raster.width, image.raster.height, std::move(pixels)};
  /* The alpha-only formats narrow the source's 8-bit coverage (alpha or
     luminance, the run's rule): that, drawn as the preview draws it,
     is what they show at best. */
  const FormatRow* format = formatInfo(planes.geometry.format);
  if (format != nullptr && format->group == kGroupPacked) {
    std::vector<uint8_t> values;
    if (!sourceCoverage(image, request.coverage, values).ok()) {
      cause = "the source's coverage cannot be read";
      return false;
    }
    preview.reference = drawCoverage(values, planes.width, planes.height, request.drawColour);
  } else {
    preview.reference = preview.source;
  }
  const std::optional<PreviewError> error = measureError(preview.display, preview.reference);
  if (!error) {
    cause = "the preview and the source differ in size";
    return false;
  }
  preview.error = *error;
  return true;
}

}  // namespace core
