/* The preview of the last run's last converted image through the core and
   verify/. */
#include "last_conversion.h"

#include "conversion_preview.h"
#include "format_table.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

/* Decoded and converted as the run did. */
bool convertInput(const std::string& path, const InputFormat& input, const core::ConvertOptions& options,
                  core::Image& image, core::Planes& planes, std::string& cause) {
  Result result = core::decodeFile(path.c_str(), input, options, image);
  if (result.ok()) result = core::convertImage(image, options, planes);
  if (!result.ok()) cause = wordsOf(result);
  return result.ok();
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
  const CompressionRow* code = findCompressionCode(std::to_string(choices.compressionCode));
  /* The alpha-only formats are drawn in black over white. */
  const core::PreviewRequest request{choices.options.littleBitOrder, choices.colour, 0x000000,
                                     code != nullptr ? code->flags : 0};
  core::Preview shown;
  if (!core::previewOf(image, planes, request, shown, cause)) return false;
  preview.path = path;
  preview.format = choices.options.format;
  preview.source = std::move(shown.source);
  preview.display = std::move(shown.display);
  preview.error = shown.error;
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
