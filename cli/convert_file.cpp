/* decode -> convert -> lay out, for one file, into memory. */
#include "convert_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "convert.h"
#include "format_table.h"
#include "lvgl8_image.h"
#include "lvgl_image.h"
#include "result_texts.h"
#include "simple_rle.h"

namespace cli {

std::vector<uint32_t> paletteColours(std::span<const RasterColor> entries) {
  std::vector<uint32_t> colours;
  for (const RasterColor& entry : entries) {
    colours.push_back((static_cast<uint32_t>(entry.red & 0xFF) << 16) |
                      (static_cast<uint32_t>(entry.green & 0xFF) << 8) | static_cast<uint32_t>(entry.blue & 0xFF));
  }
  return colours;
}

core::ConvertOptions coreOptionsOf(const ConvertOptions& options) {
  core::ConvertOptions core;
  core.format = options.format;
  core.forcedWidth = options.width;
  core.strideAlign = options.strideAlign;
  core.premultiply = options.premultiply ||
                    (options.lvglFormat != nullptr && options.lvglFormat->premultiply == lvgl::Premultiply::kAlways);
  core.dither = options.dither;
  core.littleBitOrder = options.lsbBitOrder;
  core.coverage = options.coverage;
  core.background = options.background ? static_cast<int32_t>(*options.background) : -1;
  core.request.accept = InputAccept::kEveryValidFile;
  core.findDroppedAlpha = true;
  core.palette = options.palette.get();
  /* A palette image's own palette and indices are kept unless another
     palette is asked for. */
  core.request.keepIndices =
      kFormatRows[options.format].group == kGroupPalette && !options.requantise && core.palette == nullptr;
  return core;
}

namespace {

/* Names and C style of one file's layout; the compression is set per try. */
core::LayoutOptions layoutOptions(const InputFile& file, const ConvertOptions& options) {
  core::LayoutOptions layout;
  layout.byteOrder = options.bigEndian ? 0 : 1;
  layout.colour = options.colour;
  layout.premultipliedAttribute = options.premultiply;
  layout.longRecord = true;
  layout.describedAttributes = true;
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
  layout.style.section = options.section;
  layout.style.align = options.align;
  return layout;
}

/* The bytes of the arrays a code gives, 0 when it cannot carry the image. */
uint64_t arrayBytes(const core::Planes& planes, core::LayoutOptions& layout, int codeRow) {
  layout.compression = &kCompressionRows[codeRow];
  core::LayoutFacts facts;
  if (!core::measureLayout(planes, layout, facts).ok()) return 0;
  return static_cast<uint64_t>(facts.imageDataSize) + static_cast<uint64_t>(facts.alphaDataSize);
}

/* A failed write or flush of the output at name (as the outputs name it,
   "ui/logo.c"), as errno tells it. */
Result writeFailure(const std::string& name) {
  return failure(kResultFileError, name, name + ": " + std::strerror(errno));
}

/* A whole small output. */
Result writeBytes(OutputSet& outputs, const std::string& name, const void* data, size_t size) {
  FILE* stream = nullptr;
  const Result result = outputs.open(name, stream);
  if (!result.ok() || size == 0 || std::fwrite(data, 1, size, stream) == size) return result;
  return writeFailure(name);
}

/* The outputs of the file's kind with layout.compression set, the array
   output verified when a verifier is given. Returns the core's result,
   kResultFileError about an output that cannot be written (its cause led
   by the output's name), or the verification's failure (1). */
Result writeLayout(const InputFile& file, const ConvertOptions& options, const core::Image& image,
                   const core::Planes& planes, const core::LayoutOptions& layout, Verifier* verifier,
                   OutputSet& outputs, core::LayoutFacts& facts) {
  const std::vector<std::string> names = outputNames(file.stem, options.kind);
  if (options.kind == OutputKind::kBmp) {
    std::vector<uint8_t> bitmap;
    Result result = core::previewBitmap(image, planes, layout, bitmap);
    if (!result.ok()) return result;
    return writeBytes(outputs, names[0], bitmap.data(), bitmap.size());
  }
  Result result = core::checkRecordFields(planes, layout);
  if (!result.ok()) return result;
  facts.checksum = core::checksumOf(planes, layout.compression->flags);
  FILE* stream = nullptr;
  result = outputs.open(names[0], stream);
  if (!result.ok()) return result;
  {
    /* The verifier reads the output as it is written. */
    TextOut out(stream, options.kind == OutputKind::kC ? TextOut::Mode::kText : TextOut::Mode::kBinary,
                verifier != nullptr ? &watchWritten(*verifier, planes, layout, options) : nullptr);
    result = options.kind == OutputKind::kC ? core::writeCSource(planes, layout, facts, out)
                                            : core::writeRawData(planes, layout, facts, out);
    if (!out.flush() && result.ok()) return writeFailure(names[0]);
  }
  if (!result.ok()) return result;
  if (verifier != nullptr) {
    result = verifyWritten(*verifier, planes, layout, facts, options);
    if (!result.ok()) return result;
  }
  if (options.kind == OutputKind::kC) {
    const std::string header = core::cHeaderText(planes, layout, facts, "PIXORANT_" + file.symbol + "_H");
    return writeBytes(outputs, names[1], header.data(), header.size());
  }
  std::vector<uint8_t> record;
  result = core::recordBytes(planes, layout, facts, record);
  if (!result.ok()) return result;
  return writeBytes(outputs, names[1], record.data(), record.size());
}

/* The Pixorant kinds: the code chosen (auto: the lowest with the fewest
   array bytes; a code that cannot carry this image, too few samples to
   code, is passed over), its outputs written and verified, and what the
   file records of them. */
Result writeArrays(const InputFile& file, const ConvertOptions& options, const core::Image& image,
                   const core::Planes& planes, const FileChecks& checks, OutputSet& outputs,
                   core::LayoutOptions& layout, ConvertedFile& converted) {
  int chosen = options.codeRows.front();
  if (options.codeRows.size() > 1) {
    uint64_t fewest = 0;
    chosen = -1;
    for (int codeRow : options.codeRows) {
      const uint64_t bytes = arrayBytes(planes, layout, codeRow);
      if (bytes != 0 && (chosen < 0 || bytes < fewest)) {
        chosen = codeRow;
        fewest = bytes;
      }
    }
    if (chosen < 0) chosen = options.codeRows.front(); /* every code fails: report the plain one's cause */
  }
  layout.compression = &kCompressionRows[chosen];
  core::LayoutFacts facts;
  Result result = writeLayout(file, options, image, planes, layout, checks.verifier, outputs, facts);
  if (!result.ok()) return result;
  converted.coding = {kCompressionRows[chosen].text, choiceOfRow(chosen), plainCompressionName(chosen)};
  converted.checksum = options.kind == OutputKind::kBmp ? 0 : facts.checksum;
  converted.arrayBytes = static_cast<uint64_t>(facts.imageDataSize) + static_cast<uint64_t>(facts.alphaDataSize);
  /* A coding asked for by name is written even where it grows the image,
     with a notice; auto never grows it. */
  const bool named = options.compression != kAutoCompression && codesAPlane(kCompressionRows[chosen]);
  if (checks.sizes || named || options.kind == OutputKind::kBmp) {
    const int plainRow = chooseCodes(options.format, kNoCompression, 0).rows.front();
    converted.plainBytes = arrayBytes(planes, layout, plainRow);
    if (options.kind == OutputKind::kBmp) converted.arrayBytes = converted.plainBytes;
    layout.compression = &kCompressionRows[chosen];
  }
  if (named && converted.arrayBytes > converted.plainBytes) {
    converted.notice = "-c " + choiceOfRow(chosen) + " makes the arrays larger than plain: " +
                       std::to_string(converted.arrayBytes) + " bytes against " +
                       std::to_string(converted.plainBytes) + "; -c auto keeps the smaller";
  }
  return {};
}

/* The output of an lvgl kind: opened, written by write (C source in text
   mode, .bin in binary) and, with a verifier, read back as written and
   checked by check. */
template <typename Write, typename Check>
Result writeLvglOutput(const InputFile& file, const ConvertOptions& options, const FileChecks& checks,
                       OutputSet& outputs, Write write, Check check) {
  const std::string name = outputNames(file.stem, options.kind)[0];
  FILE* stream = nullptr;
  Result result = outputs.open(name, stream);
  if (!result.ok()) return result;
  std::optional<LvglReadBack> readBack;
  if (checks.verifier != nullptr) readBack.emplace(options.kind, file.symbol);
  {
    TextOut out(stream, options.kind == OutputKind::kLvgl ? TextOut::Mode::kText : TextOut::Mode::kBinary,
                readBack ? &*readBack : nullptr);
    write(out);
    if (!out.flush()) return writeFailure(name);
  }
  return readBack ? check(*readBack) : Result{};
}

/* The lvgl kinds: the LVGL image in the coding chosen (auto: the first
   with the fewest bytes after the header), written and read back, and what
   the file records of it. layout is left with the plain code, which the
   preview takes. */
Result writeLvgl(const InputFile& file, const ConvertOptions& options, const core::Planes& planes,
                 const FileChecks& checks, OutputSet& outputs, core::LayoutOptions& layout,
                 ConvertedFile& converted) {
  const lvgl::Format& format = *options.lvglFormat;
  layout.compression = &kCompressionRows[lvgl::plainCodeRow(*lvgl::rowOf(format))];
  const lvgl::ImageOptions imageOptions{std::max<uint32_t>(options.align, 1),
                                        options.premultiply && format.premultiply == lvgl::Premultiply::kFlag};
  lvgl::Image image;
  Result result = lvgl::makeImage(planes, format, imageOptions, file.path, image);
  for (size_t i = 0; result.ok() && i < options.lvglCodings.size(); ++i) {
    const int coding = options.lvglCodings[i];
    if (coding == 0) continue;
    std::vector<uint8_t> compressed;
    result = lvgl::compress(image, format, coding, compressed);
    /* auto: a coding that cannot hold this image is passed over */
    if (!result.ok() && options.lvglCodings.size() > 1) {
      result = {};
      continue;
    }
    if (result.ok() && (options.lvglCodings.size() == 1 || compressed.size() < image.payload().size())) {
      image.coding = coding;
      image.compressed = std::move(compressed);
    }
  }
  if (!result.ok()) return result;
  result = writeLvglOutput(
      file, options, checks, outputs,
      [&](TextOut& out) {
        if (options.kind == OutputKind::kLvgl) {
          lvgl::writeCSource(image, format, file.symbol, out);
        } else {
          lvgl::writeBin(image, out);
        }
      },
      [&](LvglReadBack& readBack) { return readBack.check(*checks.verifier, planes, image.written(), options); });
  if (!result.ok()) return result;
  const lvgl::Coding& coding = lvgl::kCodings[image.coding];
  converted.coding = {std::to_string(coding.method), std::string(coding.name), std::string(coding.title)};
  converted.arrayBytes = image.payload().size();
  converted.plainBytes = image.data.size();
  if (options.lvglCodings.size() == 1 && image.coding != 0 && converted.arrayBytes > converted.plainBytes) {
    converted.notice = "-c " + std::string(coding.name) + " makes the image data larger than uncompressed: " +
                       std::to_string(converted.arrayBytes) + " bytes against " +
                       std::to_string(converted.plainBytes) + "; -c auto keeps the smaller";
  }
  return {};
}

/* --lvgl-version 8: the LVGL 8 image of the planes, uncompressed, written
   and read back, and what the file records of it. layout is left with the
   plain code, which the preview takes. */
Result writeLvgl8(const InputFile& file, const ConvertOptions& options, const core::Planes& planes,
                  const FileChecks& checks, OutputSet& outputs, core::LayoutOptions& layout, ConvertedFile& converted) {
  const lvgl::v8::Format& format = *options.lvgl8Format;
  layout.compression = &kCompressionRows[lvgl::plainCodeRow(*lvgl::v8::rowOf(format))];
  lvgl::v8::Image image;
  Result result = lvgl::v8::makeImage(planes, format, file.path, image);
  if (!result.ok()) return result;
  result = writeLvglOutput(
      file, options, checks, outputs,
      [&](TextOut& out) {
        if (options.kind == OutputKind::kLvgl) {
          lvgl::v8::writeCSource(image, format, file.symbol, out);
        } else {
          lvgl::v8::writeBin(image, out);
        }
      },
      [&](LvglReadBack& readBack) { return readBack.check8(*checks.verifier, planes, image.header, options); });
  if (!result.ok()) return result;
  const lvgl::Coding& coding = lvgl::kCodings[0];
  converted.coding = {std::to_string(coding.method), std::string(coding.name), std::string(coding.title)};
  converted.arrayBytes = converted.plainBytes = image.data.size();
  return {};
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
  const core::ConvertOptions convert = coreOptionsOf(options);
  core::Image image;
  core::Planes planes;
  Result result = core::decodeFile(file.path.c_str(), *file.format, convert, image);
  if (result.code == kMsgWidthTooBig) {
    /* The core returns the code alone; the header's width is read by then. */
    const std::string width = std::to_string(image.info.width);
    result.because(file.path, "--width " + std::to_string(options.width) + " is less than the image width " + width +
                                  ": give at least " + width + ", or no --width");
  }
  if (result.ok()) result = core::convertImage(image, convert, planes);
  /* The transparent pixels take the key while the source is at hand. */
  if (result.ok() && options.lvgl8Format != nullptr && options.lvgl8Format->chromaKeyed) {
    result = lvgl::v8::keyTransparentPixels(image.raster, *options.lvgl8Format, options.chromaKey, file.path, planes);
  }
  if (!result.ok()) {
    converted.result = result.code;
    converted.cause = wordsOf(result);
    return converted;
  }
  /* Only a preview reads the source pixels again: without one they go
     before the outputs are laid out, so the two are never held at once. */
  if (!checks.preview) image.raster = Raster{};
  core::LayoutOptions layout = layoutOptions(file, options);
  if (options.lvgl8Format != nullptr) {
    result = writeLvgl8(file, options, planes, checks, outputs, layout, converted);
  } else if (options.lvglFormat != nullptr) {
    result = writeLvgl(file, options, planes, checks, outputs, layout, converted);
  } else {
    result = writeArrays(file, options, image, planes, checks, outputs, layout, converted);
  }
  if (!result.ok()) {
    converted.result = result.code;
    converted.cause = wordsOf(result);
    return converted;
  }
  converted.width = planes.width;
  converted.height = planes.height;
  converted.alphaDropped = planes.alphaDropped;
  converted.palette = paletteColours(planes.palette);
  converted.paletteOrigin = planes.paletteOrigin;
  if (checks.preview) {
    core::Preview preview;
    result = previewOf(image, planes, layout, options, preview);
    if (!result.ok()) {
      converted.result = kResultRefused;
      converted.cause = result.cause;
      return converted;
    }
    converted.preview = std::move(preview);
  }
  return converted;
}

}  // namespace cli
