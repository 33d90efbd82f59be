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
Result convertInput(const std::string& path, const InputFormat& input, const core::ConvertOptions& options,
                    core::Image& image, core::Planes& planes) {
  Result result = core::decodeFile(path.c_str(), input, options, image);
  if (result.ok()) result = core::convertImage(image, options, planes);
  return result;
}

/* Its failure is about path and says it in the dialog's words. */
Result previewInput(const std::string& path, const RunChoices& choices, ImagePreview& preview) {
  const InputFormat* input = findBatchInput(choices.inputKind);
  if (input == nullptr) {
    return failure(kResultRefused, path, "unknown input kind " + std::to_string(choices.inputKind));
  }
  core::Image image;
  core::Planes planes;
  Result result = convertInput(path, *input, choices.options, image, planes);
  if (!result.ok()) return failure(result.code, path, wordsOf(result));
  const CompressionRow* code = findCompressionCode(std::to_string(choices.compressionCode));
  /* The alpha-only formats are drawn in black over white. */
  const core::PreviewRequest request{choices.options.littleBitOrder, choices.colour, 0x000000,
                                     code != nullptr ? code->flags : 0};
  core::Preview shown;
  result = core::previewOf(image, planes, request, shown);
  if (!result.ok()) return failure(result.code, path, result.cause);
  preview.path = path;
  preview.format = choices.options.format;
  preview.source = std::move(shown.source);
  preview.display = std::move(shown.display);
  preview.error = shown.error;
  return result;
}

}  // namespace

Result previewLastImage(const LastRun& run, ImagePreview& preview) {
  if (run.lastDone.empty()) return failure(kResultRefused, {}, "the run converted no image");
  Result result = previewInput(run.lastDone, run.choices, preview);
  if (!result.ok()) result.cause = run.lastDone + ": " + result.cause;
  return result;
}
