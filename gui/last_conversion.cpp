/* The preview of the last run's last converted image through the core and
   verify/. */
#include "last_conversion.h"

#include "format_table.h"
#include "planes_view.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

/* The first cause the core tells; a result code where it told none. */
class FirstCause : public core::Reporter {
public:
  void cause(const char*, const char* text) override {
    if (text_.empty()) text_ = text;
  }
  void notice(core::Notice, int) override {}
  std::string text(int result) const {
    return text_.empty() ? "conversion failed (result " + std::to_string(result) + ")" : text_;
  }

private:
  std::string text_;
};

/* Decoded and converted as the run did. */
bool convertInput(const std::string& path, const InputFormat& input, const core::ConvertOptions& options,
                  core::Image& image, core::Planes& planes, std::string& cause) {
  FirstCause report;
  int result = core::decodeFile(path.c_str(), input, options, image, report);
  if (result == 0) result = core::convertImage(image, options, planes, report);
  if (result != 0) cause = report.text(result);
  return result == 0;
}

ConvertedImage viewOf(const core::Planes& planes, const core::ConvertOptions& options, uint32_t colour) {
  return core::convertedView(planes, options.littleBitOrder, colour);
}

bool previewInput(const std::string& path, const RunChoices& choices, ImagePreview& preview, std::string& cause) {
  const InputFormat* input = findBatchInput(choices.inputKind);
  if (input == nullptr) {
    cause = "unknown input kind " + std::to_string(choices.inputKind);
    return false;
  }
  core::Image image;
  core::Planes planes;
  if (!convertInput(path, *input, choices.options, image, planes, cause)) return false;
  PreviewOptions options;
  const CompressionRow* code = findCompressionCode(std::to_string(choices.compressionCode));
  options.flags = code != nullptr ? code->flags : 0;
  if (!makePreview(viewOf(planes, choices.options, choices.colour), options, preview.display, cause)) return false;
  std::vector<uint8_t> pixels;
  if (core::sourceRgba(image, pixels) != 0) {
    cause = "the source has " + std::to_string(image.info.bitCount) + " bits per pixel";
    return false;
  }
  preview.source = {image.info.width, image.info.height, std::move(pixels)};

  /* The alpha-only formats narrow the source's 8-bit coverage (alpha or
     luminance, the converter's rule); that coverage drawn as the preview
     draws it is what they are measured against. */
  RgbaImage coverage;
  const bool alphaOnly = formatInfo(choices.options.format)->group == kGroupPacked;
  if (alphaOnly) {
    std::vector<uint8_t> values;
    if (core::sourceCoverage(image, values) != 0) {
      cause = "the source's coverage cannot be read";
      return false;
    }
    coverage = drawCoverage(values, planes.width, planes.height, options.colour);
  }
  const std::optional<PreviewError> error = measureError(preview.display, alphaOnly ? coverage : preview.source);
  if (!error) {
    cause = "the preview and the source differ in size";
    return false;
  }
  preview.path = path;
  preview.format = choices.options.format;
  preview.error = *error;
  return true;
}

}  // namespace

bool previewLastImage(const LastRun& run, ImagePreview& preview, std::string& cause) {
  if (run.lastDone.empty()) {
    cause = "the run converted no image";
    return false;
  }
  if (previewInput(run.lastDone, run.choices, preview, cause)) return true;
  cause = run.lastDone + ": " + cause;
  return false;
}
