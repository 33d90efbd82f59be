/* The last run's inputs in the walk's order, and the preview of its last
   converted image through the core and verify/. */
#include "last_conversion.h"

#include "format_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

/* The extension the walk takes for each input kind, by core::InputKind. */
constexpr const char* kExtensions[] = {".bmp", ".png", ".jpg"};

/* Letter case folded by the C locale's single-byte rules (A-Z only), as the walk does. */
unsigned char folded(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

/* The walk's extension test: the name's first dot starts the extension,
   compared over at most four characters, letter case ignored. */
bool takesExtension(const std::string& name, const char* wanted) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot, 4);
  return extension.size() == std::strlen(wanted) &&
         std::equal(extension.begin(), extension.end(), wanted,
                    [](char a, char b) { return folded(a) == folded(b); });
}

/* The walk's name order: letter case ignored, ties by bytes. */
bool walksBefore(const std::string& a, const std::string& b) {
  const auto byFolded = [](char x, char y) { return folded(x) < folded(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byFolded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byFolded)) return false;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

struct Entry {
  std::string name;
  bool directory;
};

/* Directories (not linked ones) and regular files, a link to one included;
   a directory that cannot be read through lists nothing, as the walk then
   handles none of its entries. */
std::vector<Entry> listDirectory(const fs::path& directory) {
  std::vector<Entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(directory, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code unreadable; /* an entry that cannot be examined is left out */
    const fs::file_status own = it->symlink_status(unreadable);
    const bool isDirectory = fs::is_directory(own);
    if (isDirectory || fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(it->status(unreadable))))
      entries.push_back({it->path().filename().string(), isDirectory});
  }
  if (error) return {};
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return walksBefore(a.name, b.name); });
  return entries;
}

void listInputs(const fs::path& directory, uint32_t depth, const RunChoices& choices, const char* extension,
                std::vector<std::string>& inputs) {
  for (const Entry& entry : listDirectory(directory)) {
    const fs::path path = directory / entry.name;
    if (!entry.directory) {
      if (takesExtension(entry.name, extension)) inputs.push_back(path.string());
    } else if (depth < choices.nestLimit) {
      listInputs(path, depth + 1, choices, extension, inputs);
    }
  }
}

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
  ConvertedImage view;
  view.format = planes.geometry.format;
  view.width = planes.width;
  view.height = planes.height;
  view.rowUnits = planes.geometry.rowUnits;
  view.rowBytes = planes.geometry.rowBytes;
  if (planes.image) view.image = {planes.image.get(), static_cast<size_t>(planes.imageSize)};
  if (planes.alpha) view.alpha = {planes.alpha.get(), static_cast<size_t>(planes.alphaSize)};
  view.littleBitOrder = options.littleBitOrder;
  view.colour = colour;
  return view;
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

LastRun recordRun(RunChoices choices) {
  LastRun run{std::move(choices), {}};
  if (run.choices.inputKind < 0 || run.choices.inputKind >= static_cast<int32_t>(std::size(kExtensions))) return run;
  const char* extension = kExtensions[run.choices.inputKind];
  const fs::path root = run.choices.inputRoot;
  std::error_code error;
  if (fs::is_directory(root, error)) {
    listInputs(root, 0, run.choices, extension, run.inputs);
  } else if (fs::exists(root, error) && takesExtension(root.filename().string(), extension)) {
    run.inputs.push_back(run.choices.inputRoot);
  }
  return run;
}

bool previewLastImage(const LastRun& run, ImagePreview& preview, std::string& cause) {
  if (run.inputs.empty()) {
    cause = "the run found no input";
    return false;
  }
  std::string lastCause;
  for (auto input = run.inputs.rbegin(); input != run.inputs.rend(); ++input) {
    std::string inputCause;
    if (previewInput(*input, run.choices, preview, inputCause)) return true;
    if (lastCause.empty()) lastCause = *input + ": " + inputCause;
  }
  cause = lastCause;
  return false;
}
