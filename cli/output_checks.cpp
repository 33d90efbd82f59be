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
  const Result result = verifier.checkWritten(convertedImageOf(planes, options), coding);
  return result.ok() ? std::string() : "verification failed: " + result.cause;
}

bool previewOf(const core::Image& image, const core::Planes& planes, const core::LayoutOptions& layout,
               const ConvertOptions& options, core::Preview& result, std::string& cause) {
  const core::PreviewRequest request{options.lsbBitOrder, options.colour, options.previewColour,
                                     layout.compression->flags, options.coverage};
  if (core::previewOf(image, planes, request, result, cause)) return true;
  cause = "preview: " + cause;
  return false;
}

}  // namespace cli
