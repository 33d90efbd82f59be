/* decode -> the converter's rules -> convert -> lay out -> write -> read
   back, for one file of pixorant lvgl. */
#include "lvgl_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "convert.h"
#include "format_table.h"
#include "lvgl_image.h"
#include "lvgl_script_rules.h"
#include "output_checks.h"
#include "palette_quantiser.h"
#include "png_writer.h"
#include "result_texts.h"

namespace cli {
namespace {

namespace script = lvgl::script;

/* The core's options for a format. */
core::ConvertOptions coreOptionsFor(const lvgl::Format& format) {
  // The row is dereferenced without a check, so format must be one that rowOf finds.
  const FormatRow& row = *lvgl::rowOf(format);
  core::ConvertOptions core;
  core.format = row.code;
  core.request.accept = InputAccept::kEveryValidFile;
  /* A palette file's own palette, which the converter keeps when it has
     the table's size. */
  core.request.keepIndices = row.group == kGroupPalette;
  /* The converter's alpha formats hold the alpha (255 without one). */
  core.coverage = Coverage::kAlpha;
  /* Error diffusion, as the converter's pngquant remaps by default. */
  if (row.group == kGroupPalette) core.dither = DitherChoice(Dither::kFloydSteinberg);
  return core;
}

/* Under AUTO without a format in the name: the palette format for the
   file's own palette, else for its colours (every transparent pixel one). */
Result choosePalette(const core::Image& image, const lvgl::Format*& format) {
  // A file that brings a palette is judged by its entry count, used or not: 200 entries with three
  // of them in use still count as 200. Only a file without one has its pixels counted.
  size_t entries = image.raster.sourcePalette.entries.size();
  if (entries == 0) {
    ColourHistogram histogram({256, kPrecisionArgb8888, -1});
    const Result counted = histogram.add(image.raster);
    if (!counted.ok()) return counted;
    entries = histogram.distinctColours();
  }
  // The pointer outlives this call: the caller keeps it in its rules and LvglFileResult carries it
  // on to the report. It therefore has to point at a lasting format, never at a local copy.
  format = &script::paletteFormatFor(entries);
  return {};
}

/* The RGBA a pixel of the picture shows. */
std::array<uint8_t, 4> shownPixel(const script::PictureSamples& picture, size_t pixel) {
  // Samples are one byte each, with no padding between rows, so pixel is y * width + x. In an RGB
  // picture, pixel 5 starts at byte 15.
  const uint8_t* s = picture.samples.data() + pixel * samplesOf(picture.colour);
  switch (picture.colour) {
    case PngColour::kGrey: return {s[0], s[0], s[0], 255};
    case PngColour::kGreyAlpha: return {s[0], s[0], s[0], s[1]};
    case PngColour::kRgb: return {s[0], s[1], s[2], 255};
    case PngColour::kRgba: return {s[0], s[1], s[2], s[3]};
    // Leaves the switch for the palette lookup below, where the one sample is an index and not a
    // grey value.
    case PngColour::kPalette: break;
  }
  const RasterColor& entry = picture.palette.at(s[0]);
  return {static_cast<uint8_t>(entry.red), static_cast<uint8_t>(entry.green), static_cast<uint8_t>(entry.blue),
          static_cast<uint8_t>(entry.alpha)};
}

/* The PNG decoded again shows the picture's pixels. */
Result checkPng(std::span<const uint8_t> png, const script::PictureSamples& picture, const std::string& name) {
  core::ConvertOptions options;
  options.request.accept = InputAccept::kEveryValidFile;
  core::Image decoded;
  Result result = core::decodeBuffer(png, name.c_str(), *findInputFormat("PNG"), options, decoded);
  const Raster& raster = decoded.raster;
  // Tested before the loop, which depends on it: the loop reads at least three bytes a pixel from
  // the raster and indexes the picture by its own width.
  if (result.ok() && (raster.width != static_cast<int32_t>(picture.width) ||
                      raster.height != static_cast<int32_t>(picture.height) || raster.bitsPerPixel < 24)) {
    result = failure(kResultRefused, name, "the PNG read back is not of the picture's size");
  }
  // The break below leaves only the current row; result.ok() in this condition is what ends the
  // outer loop, so the cause names the first differing pixel in row order.
  for (int32_t y = 0; result.ok() && y < raster.height; ++y) {
    for (int32_t x = 0; x < raster.width; ++x) {
      const uint8_t* p = raster.row(y) + int64_t{x} * raster.bytesPerPixel();
      // The raster stores blue first, hence the reversed indices. Without a fourth byte the alpha
      // counts as 255, the value shownPixel gives for grey and RGB pictures.
      const std::array<uint8_t, 4> read = {p[2], p[1], p[0], raster.bitsPerPixel == 32 ? p[3] : uint8_t{255}};
      if (read != shownPixel(picture, size_t(y) * picture.width + size_t(x))) {
        result = failure(kResultRefused, name,
                         "the PNG read back differs at pixel " + std::to_string(x) + ", " + std::to_string(y));
        break;
      }
    }
  }
  // Decoding errors, a wrong size and a differing pixel all get this prefix, so the user can tell
  // them from a failure to read the input.
  if (!result.ok()) result.cause = "verification failed: " + wordsOf(result);
  return result;
}

/* The image's PNG, checked, as the output at name. */
Result writePng(const lvgl::Image& image, const lvgl::Format& format, const std::string& name, OutputSet& outputs) {
  script::PictureSamples picture;
  Result result = script::pictureOf(image, format, picture);
  std::vector<uint8_t> png;
  if (result.ok()) {
    result = encodePngSamples(picture.samples, picture.width, picture.height, picture.colour, picture.bitDepth,
                              picture.palette, png);
  }
  // The check runs on the bytes in memory, before writeWhole, so a PNG that fails it is not handed
  // to the output set.
  if (result.ok()) result = checkPng(png, picture, name);
  if (result.ok()) result = outputs.writeWhole(name, png);
  return result;
}

/* The C source or .bin at name, read back as LVGL reads it. */
Result writeImage(const lvgl::Image& image, const core::Planes& planes, const InputFile& file,
                  const LvglOptions& options, const lvgl::Format& format, const std::string& name, Verifier& verifier,
                  OutputSet& outputs) {
  const OutputKind kind = options.run.kind;
  FILE* stream = nullptr;
  Result result = outputs.open(name, stream);
  if (!result.ok()) return result;
  // Declared outside the block because out holds its address: the closing brace ends out first,
  // and only then is readBack asked for its verdict.
  LvglReadBack readBack(kind, file.symbol);
  {
    TextOut out(stream, kind == OutputKind::kLvgl ? TextOut::Mode::kText : TextOut::Mode::kBinary, &readBack);
    if (kind == OutputKind::kLvgl) {
      lvgl::writeCSource(image, format, file.symbol, out);
    } else {
      lvgl::writeBin(image, out);
    }
    // A failed flush is caught here, and errno is read straight away, before another library call
    // can change it.
    if (!out.flush()) return failure(kResultFileError, name, name + ": " + std::strerror(errno));
  }
  // A copy, because the run's options are shared by the worker threads and carry one format for
  // the whole run. Under AUTO that is the 256-entry palette's, while this file may be written in
  // another, say the RGB565 its name asks for.
  ConvertOptions checked = options.run;
  checked.lvglFormat = &format;
  checked.format = lvgl::rowOf(format)->code;
  return readBack.check(verifier, planes, image.written(), checked);
}

}  // namespace

// Result is threaded through the steps: after a failure the later ones are skipped and failedBy
// puts its cause into words. Problems with the name or the symbol are reported before the file is
// decoded, as they need no pixels.
LvglFileResult convertLvglFile(const InputFile& file, const LvglOptions& options, Verifier& verifier,
                               OutputSet& outputs) {
  LvglFileResult converted;
  const auto failed = [&converted](std::string cause) {
    converted.failed = true;
    converted.cause = std::move(cause);
    return converted;
  };
  const auto failedBy = [&failed](const Result& result) { return failed(wordsOf(result)); };
  // A refusal found while the inputs were gathered is reported from here, so that it takes its
  // turn in input order with the other failures.
  if (!file.refusal.empty()) return failed(file.refusal);
  const OutputKind kind = options.run.kind;
  if (kind == OutputKind::kLvgl && !script::isCIdentifier(file.symbol)) {
    return failed("its C name \"" + file.symbol +
                  "\" is no C identifier (LVGL's converter names a C output by the file's name up to its first "
                  "\".\", \"-\" as \"_\"): rename the file, or give --name for a single file");
  }
  // Copied because the format is filled in per file below, while options is shared by the threads
  // and must stay as parsed.
  script::Rules rules = options.rules;
  const bool autoFormat = rules.format == nullptr;
  if (autoFormat) {
    std::string_view named;
    // Three outcomes: a format, which is then used; a name in named, which fails the file; or
    // neither, which leaves the format null and the choice to choosePalette.
    rules.format = script::formatNamedBy(std::filesystem::path(file.path).filename().string(), named);
    if (!named.empty()) {
      return failed("its name asks for LVGL's colour format " + std::string(named) +
                    ", which pixorant lvgl does not write");
    }
    // With a format from --cf parseLvglOptions has already asked this; a format taken from the
    // file's name is known only here.
    const std::string refused = rules.format != nullptr && rules.premultiply ? script::premultiplyRefusal(*rules.format)
                                                                             : std::string();
    if (!refused.empty()) {
      return failed("its name asks for " + std::string(rules.format->name) + ": --premultiply: " + refused);
    }
  }
  // Taken after the name was looked at and kept apart from autoFormat: it is true only when
  // neither --cf nor the name gave a format. rules.format cannot be tested later, since
  // choosePalette fills it.
  const bool choosesPalette = rules.format == nullptr;
  // Decoding needs options before the colours can be counted, so the largest palette's format
  // serves until choosePalette has decided; core and the layout are then made again for the real
  // one.
  core::ConvertOptions core = coreOptionsFor(choosesPalette ? script::paletteFormatFor(256) : *rules.format);
  core::Image image;
  Result result = core::decodeFile(file.path.c_str(), *file.format, core, image);
  if (!result.ok()) return failedBy(result);
  // A reference into image.raster, so clearing it below changes the image that convertImage sees.
  // With I8, a source palette of 200 entries is dropped because the table has 256; under AUTO's
  // own choice it stays.
  SourcePalette& palette = image.raster.sourcePalette;
  if (choosesPalette) {
    result = choosePalette(image, rules.format);
    if (!result.ok()) return failedBy(result);
    core = coreOptionsFor(*rules.format);
    result = core::layOutDecoded(file.path.c_str(), core, image);
  } else if (palette.entries.size() != static_cast<size_t>(lvgl::rowOf(*rules.format)->paletteEntries)) {
    /* Only a palette of exactly the table's size is kept; the others are
       quantised again, as the converter has pngquant do. */
    palette = SourcePalette{};
  }
  // The rewritten pixels go into a raster of their own while the old one is read. The layout was
  // made for the old pixels, so it is made again after the swap.
  if (result.ok() && script::rewritesRaster(rules)) {
    Raster prepared;
    result = script::prepareRaster(image.raster, rules, prepared);
    if (result.ok()) {
      image.raster = std::move(prepared);
      image.bmpHeader.clear();
      result = core::layOutDecoded(file.path.c_str(), core, image);
    }
  }
  core::Planes planes;
  if (result.ok()) result = core::convertImage(image, core, planes);
  if (!result.ok()) return failedBy(result);
  const lvgl::Format& format = *rules.format;
  // Has to run before the raster is released below, as it still reads the source palette.
  script::finishPlanes(rules, image.raster.sourcePalette, planes);
  /* The pixels go before the image is laid out, so the two are never held at once. */
  image.raster = Raster{};

  lvgl::Image lvglImage;
  result = lvgl::makeImage(planes, format, {options.align, rules.premultiply}, file.path, lvglImage);
  // A PNG is rendered from the image data itself, so --compress has no effect on it. Coding 0 is
  // the first entry of kCodings, the default, and needs no pass.
  if (result.ok() && options.coding != 0 && kind != OutputKind::kLvglPng) {
    // The compressed bytes go into a field of their own; data stays whole, and dataBytes is taken
    // from it below.
    result = lvgl::compress(lvglImage, format, options.coding, lvglImage.compressed);
    lvglImage.coding = options.coding;
  }
  const std::string name = outputNames(file.stem, kind)[0];
  if (result.ok()) {
    result = kind == OutputKind::kLvglPng
                 ? writePng(lvglImage, format, name, outputs)
                 : writeImage(lvglImage, planes, file, options, format, name, verifier, outputs);
  }
  if (!result.ok()) return failedBy(result);
  // format refers to the object rules.format points at, not to the local rules, so this address
  // remains valid after the return.
  converted.format = &format;
  converted.dataBytes = lvglImage.data.size();
  converted.paletteEntries = planes.palette.size();
  return converted;
}

}  // namespace cli
