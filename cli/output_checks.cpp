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

/* A failure with its cause led by what failed. */
Result led(Result result, const char* lead) {
  if (!result.ok()) result.cause = lead + result.cause;
  return result;
}

}  // namespace

TextTee& watchWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                      const ConvertOptions& options) {
  const ArraySizes expected{static_cast<size_t>(std::max(planes.imageSize, 0)),
                            static_cast<size_t>(std::max(planes.alphaSize, 0))};
  return verifier.watch(options.kind == OutputKind::kBin ? OutputForm::kRawData : OutputForm::kCSource,
                        {layout.imageName, layout.alphaName}, layout.byteOrder, expected);
}

Result verifyWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                     const core::LayoutFacts& facts, const ConvertOptions& options) {
  const OutputCoding coding{layout.compression->flags, layout.byteOrder, facts.countBytes};
  return led(verifier.checkWritten(convertedImageOf(planes, options), coding), "verification failed: ");
}

Result previewOf(const core::Image& image, const core::Planes& planes, const core::LayoutOptions& layout,
                 const ConvertOptions& options, core::Preview& result) {
  const core::PreviewRequest request{options.lsbBitOrder, options.colour, options.previewColour,
                                     layout.compression->flags, options.coverage,
                                     options.background ? static_cast<int32_t>(*options.background) : -1};
  return led(core::previewOf(image, planes, request, result), "preview: ");
}

}  // namespace cli
