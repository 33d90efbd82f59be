/* decode -> convert -> lay out, for one file, into memory. */
#include "convert_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "convert.h"
#include "format_table.h"

namespace cli {
namespace {

/* The first cause the core tells, as the user reads it. */
class FirstCause : public core::Reporter {
 public:
  void cause(const char*, const char* text) override {
    if (text_.empty()) text_ = text;
  }
  void notice(core::Notice notice, int value) override {
    if (text_.empty()) text_ = noticeText(notice, value);
  }
  std::string text(int result) const {
    return text_.empty() ? "conversion failed (result " + std::to_string(result) + ")" : text_;
  }

 private:
  static std::string noticeText(core::Notice notice, int value) {
    switch (notice) {
      case core::Notice::kMessage: return messageText(value);
      case core::Notice::kCannotReadImage: return "not a BMP image this converter reads";
      case core::Notice::kNotSameBitCount: return "a palette format needs a BMP with a palette of its size";
      case core::Notice::kShortInfoHeader:
        return "BMP information header of " + std::to_string(value) + " bytes; at least 40 needed";
      case core::Notice::kColourDepth: return std::to_string(value) + " bits per pixel are not converted";
    }
    return "conversion failed";
  }
  static std::string messageText(int code) {
    switch (code) {
      case kMsgUnsupportedImageFormat: return "unsupported image format";
      case kMsgCannotOpenInput: return "cannot open the file";
      case kMsgAllocationFailed: return "out of memory";
      case kMsgUnsupportedColorFormat: return "unsupported colour format";
      case kMsgUnsupportedConvertFormat: return "the format cannot be made from this image";
      case kMsgCannotReadStream: return "cannot read the file";
      case kMsgCompressedImage: return "compressed BMP images are not read";
      case kMsgFileSizeSmall: return "the BMP file is shorter than its pixels";
      case kMsgYuvOddWidth: return "yuv422 needs an even width";
      case kMsgWidthTooBig: return "the image is wider than the output width";
      default: return "conversion failed (result " + std::to_string(code) + ")";
    }
  }
  std::string text_;
};

/* A stdio stream into memory (a TextOut writes to a FILE*). */
class MemoryStream {
 public:
  MemoryStream() : stream_(open_memstream(&data_, &size_)) {}
  ~MemoryStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(data_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  FILE* stream() const { return stream_; }
  /* Closes the stream and hands over what was written. */
  std::string take() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    return data_ != nullptr ? std::string(data_, size_) : std::string();
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  FILE* stream_;
};

core::InputKind coreKind(ImageKind kind) {
  switch (kind) {
    case ImageKind::kBmp: return core::InputKind::kBmp;
    case ImageKind::kPng: return core::InputKind::kPng;
    case ImageKind::kJpeg: return core::InputKind::kJpeg;
  }
  return core::InputKind::kBmp;
}

core::ConvertOptions convertOptions(const ConvertOptions& options) {
  core::ConvertOptions core;
  core.format = options.format;
  core.forcedWidth = options.width;
  core.strideAlign = options.strideAlign;
  core.premultiply = options.premultiply;
  core.dither = options.dither;
  core.littleBitOrder = options.lsbBitOrder;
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
  const std::string header = std::filesystem::path(file.stem).filename().string() + ".h";
  layout.style.includeLine = "#include \"" + header + "\"\n";
  layout.style.imageType = "const uint8_t ";
  layout.style.alphaType = "const uint8_t ";
  layout.style.codedAlphaType = "const uint8_t ";
  layout.style.recordType = "const T_IMAGE_INF ";
  if (!options.section.empty()) layout.style.arrayAttribute = " PIXORANT_SECTION(\"" + options.section + "\")";
  return layout;
}

/* The header of a C output: include guard, the type header, the section
   macro when used, and the declarations of the arrays written and of the
   record. */
std::string headerText(const InputFile& file, const ConvertOptions& options, const core::LayoutOptions& layout,
                       const core::LayoutFacts& facts) {
  const std::string guard = "PIXORANT_" + file.symbol + "_H";
  std::string text = "/* " + file.relative + " converted by Pixorant (" + kFormatRows[options.format].name +
                     "). */\n#ifndef " + guard + "\n#define " + guard + "\n\n#include \"pixorant_image.h\"\n\n";
  if (!options.section.empty()) {
    text += "#ifndef PIXORANT_SECTION\n#define PIXORANT_SECTION(name) __attribute__((section(name)))\n#endif\n\n";
  }
  const auto declare = [&](const std::string& name, int32_t size) {
    if (size > 0) text += "extern const uint8_t " + name + "[" + std::to_string(size) + "];\n";
  };
  declare(layout.imageName, facts.imageDataSize);
  declare(layout.alphaName, facts.alphaDataSize);
  text += "extern const T_IMAGE_INF " + layout.recordName + ";\n\n#endif\n";
  return text;
}

/* One layout of the planes with one compression code: the outputs of the
   file's kind, and the array bytes they hold. */
struct Layout {
  int result = 0;
  uint64_t dataBytes = 0;
  std::vector<OutputBytes> outputs;
};

Layout layOut(const InputFile& file, const ConvertOptions& options, const core::Image& image,
              const core::Planes& planes, core::LayoutOptions& layout, int codeRow, core::Reporter& report) {
  Layout result;
  layout.compression = &kCompressionCodes[codeRow];
  core::LayoutFacts facts;
  facts.checksum = core::checksumOf(planes, layout.compression->flags);
  const std::vector<std::string> names = outputNames(file.stem, options.kind);
  if (options.kind == OutputKind::kBmp) {
    std::vector<uint8_t> bitmap;
    result.result = core::previewBitmap(image, planes, layout, bitmap, report);
    result.outputs.push_back({names[0], std::string(bitmap.begin(), bitmap.end())});
    return result;
  }
  result.result = core::checkRecordFields(planes, layout, report);
  if (result.result != 0) return result;
  MemoryStream memory;
  if (memory.stream() == nullptr) {
    result.result = kMsgAllocationFailed;
    return result;
  }
  {
    TextOut out(memory.stream(), options.kind == OutputKind::kC ? TextOut::Mode::kText : TextOut::Mode::kBinary);
    result.result = options.kind == OutputKind::kC ? core::writeCSource(planes, layout, facts, out, report)
                                                   : core::writeRawData(planes, layout, facts, out, report);
    if (!out.flush() && result.result == 0) result.result = kMsgAllocationFailed;
  }
  if (result.result != 0) return result;
  result.dataBytes = static_cast<uint64_t>(facts.imageDataSize) + static_cast<uint64_t>(facts.alphaDataSize);
  result.outputs.push_back({names[0], memory.take()});
  if (options.kind == OutputKind::kC) {
    result.outputs.push_back({names[1], headerText(file, options, layout, facts)});
  } else {
    std::vector<uint8_t> record;
    result.result = core::recordBytes(planes, layout, facts, record, report);
    result.outputs.push_back({names[1], std::string(record.begin(), record.end())});
  }
  return result;
}

}  // namespace

ConvertedFile convertFile(const InputFile& file, const ConvertOptions& options) {
  ConvertedFile converted;
  FirstCause report;
  const core::ConvertOptions convert = convertOptions(options);
  core::Image image;
  core::Planes planes;
  converted.result = core::decodeFile(file.path.c_str(), coreKind(file.kind), convert, image, report);
  if (converted.result == 0) converted.result = core::convertImage(image, convert, planes, report);
  if (converted.result != 0) {
    converted.cause = report.text(converted.result);
    return converted;
  }
  /* auto tries every code in table order and keeps the first smallest. */
  core::LayoutOptions layout = layoutOptions(file, options);
  Layout best;
  bool found = false;
  for (int codeRow : options.codeRows) {
    Layout candidate = layOut(file, options, image, planes, layout, codeRow, report);
    if (candidate.result != 0) {
      if (options.codeRows.size() > 1) continue; /* a code that cannot carry this image */
      converted.result = candidate.result;
      converted.cause = report.text(candidate.result);
      return converted;
    }
    if (!found || candidate.dataBytes < best.dataBytes) best = std::move(candidate);
    found = true;
  }
  if (!found) {
    converted.result = kResultRefused;
    converted.cause = report.text(kResultRefused);
    return converted;
  }
  converted.outputs = std::move(best.outputs);
  return converted;
}

}  // namespace cli
