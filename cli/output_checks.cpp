/* The verify library applied to one converted file of a convert run. */
#include "output_checks.h"

#include <algorithm>

#include "format_table.h"
#include "planes_view.h"

namespace cli {
namespace {

ConvertedImage convertedImageOf(const core::Planes& planes, const ConvertOptions& options) {
  return core::convertedView(planes, options.lsbBitOrder, options.colour);
}

}  // namespace

TextTee& watchWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                      const ConvertOptions& options) {
  const ArraySizes expected{static_cast<size_t>(std::max(planes.imageSize, 0)),
                            static_cast<size_t>(std::max(planes.alphaSize, 0))};
  return verifier.watch(options.kind == OutputKind::kBin ? OutputForm::kRawData : OutputForm::kCSource,
                        {layout.imageName, layout.alphaName}, layout.byteOrder, expected);
}

std::string verifyWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                          const core::LayoutFacts& facts, const ConvertOptions& options) {
  const OutputCoding coding{layout.compression->flags, layout.byteOrder, facts.countBytes};
  const VerifyResult result = verifier.checkWritten(convertedImageOf(planes, options), coding);
  return result.ok() ? std::string() : "verification failed: " + result.cause;
}

bool previewOf(const core::Image& image, const core::Planes& planes, const core::LayoutOptions& layout,
               const ConvertOptions& options, FilePreview& result, std::string& cause) {
  const PreviewOptions preview{options.previewColour, layout.compression->flags};
  if (!makePreview(convertedImageOf(planes, options), preview, result.preview, cause)) {
    cause = "preview: " + cause;
    return false;
  }
  const bool alphaOnly = kFormatRows[options.format].group == kGroupPacked;
  std::vector<uint8_t> pixels;
  const int read = alphaOnly ? core::sourceCoverage(image, pixels) : core::sourceRgba(image, pixels);
  if (read != 0) {
    cause = "preview: the source pixels cannot be read";
    return false;
  }
  if (alphaOnly) {
    result.source = drawCoverage(pixels, planes.width, planes.height, options.previewColour);
  } else {
    result.source = RgbaImage{planes.width, planes.height, std::move(pixels)};
  }
  const std::optional<PreviewError> error = measureError(result.preview, result.source);
  if (!error) {
    cause = "preview: the preview and the source differ in size";
    return false;
  }
  result.error = *error;
  return true;
}

}  // namespace cli
