/* The verify library applied to one converted file of a convert run. */
#include "output_checks.h"

#include "format_table.h"

namespace cli {
namespace {

/* The converter's planes as the verify library reads them. */
ConvertedImage convertedImageOf(const core::Planes& planes, const ConvertOptions& options) {
  ConvertedImage image;
  image.format = planes.geometry.format;
  image.width = planes.width;
  image.height = planes.height;
  image.rowUnits = planes.geometry.rowUnits;
  image.rowBytes = planes.geometry.rowBytes;
  image.image = {planes.image.get(), static_cast<size_t>(planes.image ? planes.imageSize : 0)};
  image.alpha = {planes.alpha.get(), static_cast<size_t>(planes.alpha ? planes.alphaSize : 0)};
  image.littleBitOrder = options.lsbBitOrder;
  image.colour = options.colour;
  return image;
}

}  // namespace

std::string verifyWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                          const core::LayoutFacts& facts, const ConvertOptions& options,
                          std::span<const uint8_t> written) {
  const ConvertedImage image = convertedImageOf(planes, options);
  const OutputCoding coding{layout.compression->flags, layout.byteOrder, facts.countBytes};
  const ArrayNames names{layout.imageName, layout.alphaName};
  const VerifyResult result =
      options.kind == OutputKind::kBin
          ? verifier.checkRaw(image, coding, written, names)
          : verifier.checkSource(image, coding, {reinterpret_cast<const char*>(written.data()), written.size()},
                                 names);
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
