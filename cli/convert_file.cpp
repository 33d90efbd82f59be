/* decode -> convert -> lay out, for one file, into memory. */
#include "convert_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "convert.h"
#include "format_table.h"
#include "result_text.h"
#include "simple_rle.h"

namespace cli {
namespace {

/* A result code's words; a number only for a code messages.h does not
   define. */
std::string wordsOf(int code) {
  const char* words = resultText(code);
  return words != nullptr ? words : "conversion failed (result " + std::to_string(code) + ")";
}

/* The first cause the core tells, as the user reads it. */
class FirstCause : public core::Reporter {
 public:
  void cause(const char*, const char* text) override {
    if (text_.empty()) text_ = text;
  }
  void notice(core::Notice notice, int value) override {
    if (text_.empty()) text_ = noticeText(notice, value);
  }
  std::string text(int result) const { return text_.empty() ? wordsOf(result) : text_; }

 private:
  static std::string noticeText(core::Notice notice, int value) {
    switch (notice) {
      case core::Notice::kMessage: return wordsOf(value);
      case core::Notice::kCannotReadImage: return "not a BMP image this converter reads";
      case core::Notice::kNotSameBitCount: return "a palette format needs a BMP with a palette of its size";
      case core::Notice::kShortInfoHeader:
        return "BMP information header of " + std::to_string(value) + " bytes; at least 40 needed";
      case core::Notice::kColourDepth: return std::to_string(value) + " bits per pixel are not converted";
    }
    return "conversion failed";
  }
  std::string text_;
};

core::ConvertOptions convertOptions(const ConvertOptions& options) {
  core::ConvertOptions core;
  core.format = options.format;
  core.forcedWidth = options.width;
  core.strideAlign = options.strideAlign;
  core.premultiply = options.premultiply;
  core.dither = options.dither;
  core.littleBitOrder = options.lsbBitOrder;
  core.background = options.background ? static_cast<int32_t>(*options.background) : -1;
  core.pngAccept = PngAccept::kEveryColourType;
  return core;
}

/* Names and C style of one file's layout; the compression is set per try. */
core::LayoutOptions layoutOptions(const InputFile& file, const ConvertOptions& options) {
  core::LayoutOptions layout;
  layout.byteOrder = options.bigEndian ? 0 : 1;
  layout.colour = options.colour;
  layout.premultipliedAttribute = options.premultiply;
  layout.longRecord = true;
  layout.displayName = file.relative;
  layout.imageName = file.symbol + "_image";
  layout.alphaName = file.symbol + "_alpha";
  layout.recordName = file.symbol + "_inf";
  const std::string header = std::filesystem::path(outputNames(file.stem, OutputKind::kC)[1]).filename().string();
  layout.style.includeLine = "#include \"" + header + "\"\n";
  layout.style.portableComments = true;
  layout.style.imageType = "const uint8_t ";
  layout.style.alphaType = "const uint8_t ";
  layout.style.codedAlphaType = "const uint8_t ";
  layout.style.recordType = "const T_IMAGE_INF ";
  if (!options.section.empty()) layout.style.arrayAttribute = " PIXORANT_SECTION(\"" + options.section + "\")";
  return layout;
}

/* The bytes of the arrays a code gives, 0 when it cannot carry the image. */
uint64_t arrayBytes(const core::Planes& planes, core::LayoutOptions& layout, int codeRow, core::Reporter& report) {
  layout.compression = &kCompressionRows[codeRow];
  core::LayoutFacts facts;
  if (core::measureLayout(planes, layout, facts, report) != 0) return 0;
  return static_cast<uint64_t>(facts.imageDataSize) + static_cast<uint64_t>(facts.alphaDataSize);
}

/* A whole small output. */
bool writeBytes(OutputSet& outputs, const std::string& name, const void* data, size_t size) {
  FILE* stream = outputs.open(name);
  return stream != nullptr && (size == 0 || std::fwrite(data, 1, size, stream) == size);
}

/* The outputs of the file's kind with layout.compression set, the array
   output verified when a verifier is given. Returns the core's result, 1027
   with cause for an output that cannot be written, or 1 with cause for a
   verification failure. */
int writeLayout(const InputFile& file, const ConvertOptions& options, const core::Image& image,
                const core::Planes& planes, const core::LayoutOptions& layout, Verifier* verifier,
                OutputSet& outputs, core::LayoutFacts& facts, core::Reporter& report, std::string& cause) {
  const std::vector<std::string> names = outputNames(file.stem, options.kind);
  const auto writeFailed = [&]() {
    cause = outputs.cause().empty() ? names[0] + ": " + std::strerror(errno) : outputs.cause();
    return kResultFileError;
  };
  if (options.kind == OutputKind::kBmp) {
    std::vector<uint8_t> bitmap;
    const int result = core::previewBitmap(image, planes, layout, bitmap, report);
    if (result != 0) return result;
    return writeBytes(outputs, names[0], bitmap.data(), bitmap.size()) ? 0 : writeFailed();
  }
  int result = core::checkRecordFields(planes, layout, report);
  if (result != 0) return result;
  facts.checksum = core::checksumOf(planes, layout.compression->flags);
  FILE* stream = outputs.open(names[0]);
  if (stream == nullptr) return writeFailed();
  {
    /* The verifier reads the output as it is written. */
    TextOut out(stream, options.kind == OutputKind::kC ? TextOut::Mode::kText : TextOut::Mode::kBinary,
                verifier != nullptr ? &watchWritten(*verifier, planes, layout, options) : nullptr);
    result = options.kind == OutputKind::kC ? core::writeCSource(planes, layout, facts, out, report)
                                            : core::writeRawData(planes, layout, facts, out, report);
    if (!out.flush() && result == 0) return writeFailed();
  }
  if (result != 0) return result;
  if (verifier != nullptr) {
    cause = verifyWritten(*verifier, planes, layout, facts, options);
    if (!cause.empty()) return kResultRefused;
  }
  if (options.kind == OutputKind::kC) {
    const std::string header = core::cHeaderText(planes, layout, facts, "PIXORANT_" + file.symbol + "_H");
    return writeBytes(outputs, names[1], header.data(), header.size()) ? 0 : writeFailed();
  }
  std::vector<uint8_t> record;
  result = core::recordBytes(planes, layout, facts, record, report);
  if (result != 0) return result;
  return writeBytes(outputs, names[1], record.data(), record.size()) ? 0 : writeFailed();
}

}  // namespace

size_t longestSymbol() {
  /* The record name is the symbol and a fixed suffix. */
  const core::LayoutOptions unnamed = layoutOptions(InputFile{}, ConvertOptions{});
  return core::longestRecordName(unnamed) - unnamed.recordName.size();
}

std::string namingRefusal(const InputFile& file, const ConvertOptions& options) {
  if (options.kind != OutputKind::kC || file.symbol.size() <= longestSymbol()) return {};
  return "the C name " + file.symbol + " is longer than " + std::to_string(longestSymbol()) +
         " characters: use a shorter --symbol-prefix or path";
}

ConvertedFile convertFile(const InputFile& file, const ConvertOptions& options, const FileChecks& checks,
                          OutputSet& outputs) {
  ConvertedFile converted;
  converted.cause = namingRefusal(file, options);
  if (!converted.cause.empty()) {
    converted.result = kResultRefused;
    return converted;
  }
  FirstCause report;
  const core::ConvertOptions convert = convertOptions(options);
  core::Image image;
  core::Planes planes;
  converted.result = core::decodeFile(file.path.c_str(), *file.format, convert, image, report);
  if (converted.result == kMsgWidthTooBig) {
    /* The core returns the code alone; the header's width is read by then. */
    const std::string width = std::to_string(image.info.width);
    report.cause(file.path.c_str(), ("--width " + std::to_string(options.width) + " is less than the image width " +
                                     width + ": give at least " + width + ", or no --width")
                                        .c_str());
  }
  if (converted.result == 0) converted.result = core::convertImage(image, convert, planes, report);
  if (converted.result != 0) {
    converted.cause = report.text(converted.result);
    return converted;
  }
  /* Only a preview reads the source pixels again: without one they go
     before the outputs are laid out, so the two are never held at once. */
  if (!checks.preview) image.raster = Raster{};
  /* auto: the lowest code with the fewest array bytes; a code
     that cannot carry this image (too few samples to code) is passed over. */
  core::LayoutOptions layout = layoutOptions(file, options);
  int chosen = options.codeRows.front();
  if (options.codeRows.size() > 1) {
    uint64_t fewest = 0;
    chosen = -1;
    for (int codeRow : options.codeRows) {
      FirstCause ignored;
      const uint64_t bytes = arrayBytes(planes, layout, codeRow, ignored);
      if (bytes != 0 && (chosen < 0 || bytes < fewest)) {
        chosen = codeRow;
        fewest = bytes;
      }
    }
    if (chosen < 0) chosen = options.codeRows.front(); /* every code fails: report the plain one's cause */
  }
  layout.compression = &kCompressionRows[chosen];
  core::LayoutFacts facts;
  converted.result = writeLayout(file, options, image, planes, layout, checks.verifier, outputs, facts, report,
                                 converted.cause);
  if (converted.result != 0) {
    if (converted.cause.empty()) converted.cause = report.text(converted.result);
    return converted;
  }
  converted.codeRow = chosen;
  converted.checksum = options.kind == OutputKind::kBmp ? 0 : facts.checksum;
  converted.width = planes.width;
  converted.height = planes.height;
  converted.arrayBytes = static_cast<uint64_t>(facts.imageDataSize) + static_cast<uint64_t>(facts.alphaDataSize);
  if (checks.sizes || options.kind == OutputKind::kBmp) {
    FirstCause ignored;
    const int plainRow = chooseCodes(options.format, kNoCompression, 0).rows.front();
    converted.plainBytes = arrayBytes(planes, layout, plainRow, ignored);
    if (options.kind == OutputKind::kBmp) converted.arrayBytes = converted.plainBytes;
    layout.compression = &kCompressionRows[chosen];
  }
  if (checks.preview) {
    core::Preview preview;
    if (!previewOf(image, planes, layout, options, preview, converted.cause)) {
      converted.result = kResultRefused;
      return converted;
    }
    converted.preview = std::move(preview);
  }
  return converted;
}

}  // namespace cli
