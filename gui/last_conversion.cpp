/* The preview of the last run's last converted image through the core and
   verify/. */
#include "last_conversion.h"

#include "format_table.h"
#include "planes_view.h"

#include <optional>
#include <string>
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
bool convertInput(const std::string& path, core::InputKind kind, const core::ConvertOptions& options,
                  core::Image& image, core::Planes& planes, std::string& cause) {
  FirstCause report;
  int result = core::decodeFile(path.c_str(), kind, options, image, report);
  if (result == 0) result = core::convertImage(image, options, planes, report);
  if (result != 0) cause = report.text(result);
  return result == 0;
}

ConvertedImage viewOf(const core::Planes& planes, const core::ConvertOptions& options, uint32_t colour) {
  return core::convertedView(planes, options.littleBitOrder, colour);
}

/* The true-colour image's pixels (24-bit: blue, green, red; 32-bit: blue,
   green, red, alpha; rows bottom-up) as RGBA rows top-down. */
bool sourceOf(const core::Image& image, RgbaImage& source, std::string& cause) {
  const SourceBitmapInfo& info = image.info;
  const int32_t pixelBytes = info.bitCount / 8;
  if (info.bitCount != 24 && info.bitCount != 32) {
    cause = "the source has " + std::to_string(info.bitCount) + " bits per pixel";
    return false;
  }
  source = {info.width, info.height, std::vector<uint8_t>(size_t{4} * info.width * info.height)};
  uint8_t* to = source.pixels.data();
  for (int32_t y = 0; y < info.height; ++y) {
    const int32_t row = info.bottomUp != 0 ? info.height - 1 - y : y;
    const uint8_t* from = image.bytes.get() + info.pixelOffset + static_cast<size_t>(row) * info.stride;
    for (int32_t x = 0; x < info.width; ++x, from += pixelBytes, to += 4) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = pixelBytes == 4 ? from[3] : 255;
    }
  }
  return true;
}

/* The alpha-only formats narrow the 8-bit coverage of "-A8" (alpha or
   luminance, the converter's rule); that coverage drawn as the preview
   draws it is what they are measured against. */
bool coverageDrawing(const std::string& path, const RunChoices& choices, RgbaImage& drawing, std::string& cause) {
  core::ConvertOptions options = choices.options;
  options.format = kFormatA8;
  core::Image image;
  core::Planes planes;
  if (!convertInput(path, static_cast<core::InputKind>(choices.inputKind), options, image, planes, cause)) return false;
  std::vector<uint8_t> coverage;
  coverage.reserve(size_t{1} * planes.width * planes.height);
  for (int32_t y = 0; y < planes.height; ++y) {
    const uint8_t* row = planes.image.get() + static_cast<size_t>(y) * planes.geometry.rowBytes;
    coverage.insert(coverage.end(), row, row + planes.width);
  }
  drawing = drawCoverage(coverage, planes.width, planes.height, PreviewOptions().colour);
  return true;
}

bool previewInput(const std::string& path, const RunChoices& choices, ImagePreview& preview, std::string& cause) {
  const core::InputKind kind = static_cast<core::InputKind>(choices.inputKind);
  core::Image image;
  core::Planes planes;
  if (!convertInput(path, kind, choices.options, image, planes, cause)) return false;
  PreviewOptions options;
  const CompressionCode* code = findCompressionCode(std::to_string(choices.compressionCode));
  options.flags = code != nullptr ? code->flags : 0;
  if (!makePreview(viewOf(planes, choices.options, choices.colour), options, preview.display, cause)) return false;
  if (!sourceOf(image, preview.source, cause)) return false;

  RgbaImage coverage;
  const bool alphaOnly = formatInfo(choices.options.format)->group == kGroupPacked;
  if (alphaOnly && !coverageDrawing(path, choices, coverage, cause)) return false;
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
