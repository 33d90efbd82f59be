/* LVGL 8 images from planes, as C source and .bin. */
#include "lvgl8_image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "lvgl_image.h"

namespace lvgl::v8 {
namespace {

/* The alpha of a raster pixel (raster.h): 8-bit rasters are alphas, 24-bit
   ones opaque. */
uint32_t alphaAt(const Raster& source, int32_t x, int32_t y) {
  // x is widened before the multiply, so the byte offset into a wide row is not computed in 32
  // bits.
  const uint8_t* pixel = source.row(y) + static_cast<int64_t>(x) * source.bytesPerPixel();
  switch (source.bitsPerPixel) {
    // The fourth byte holds the alpha, the same layout in which keyUnitOf builds its own pixel.
    case 32: return pixel[3];
    case 8: return pixel[0];
    default: return 255;
  }
}

/* The unit key converts to in the row, laid out as planes hold it: one
   opaque pixel through the core, undithered. */
Result keyUnitOf(const FormatRow& row, uint32_t key, std::vector<uint8_t>& unit) {
  constexpr size_t kPixelBytes = 4;
  // The pixel is stored blue first: key 0xFF8000 becomes the bytes 00 80 FF, then FF for full
  // alpha.
  ByteBuffer pixel;
  if (allocateBuffer(pixel, kPixelBytes) != 0) return failure(kResultRefused, {}, "no memory for the chroma key");
  pixel[0] = static_cast<uint8_t>(key);
  pixel[1] = static_cast<uint8_t>(key >> 8);
  pixel[2] = static_cast<uint8_t>(key >> 16);
  pixel[3] = 0xFF;
  core::Image image;
  ownRows(image.raster, std::move(pixel), 1, 1, 32, kPixelBytes);
  core::ConvertOptions options;
  options.format = row.code;
  // The key goes through the same core conversion as a picture. keyTransparentPixels depends on
  // this: it compares raw bytes, so the unit must be what the core makes of an opaque pixel of
  // that colour.
  core::Planes planes;
  Result result = core::layOutDecoded("the chroma key", options, image);
  if (result.ok()) result = core::convertImage(image, options, planes);
  if (!result.ok()) return result;
  // A row one pixel wide is exactly one unit, so the vector's length also tells the caller how far
  // apart pixels lie.
  unit.assign(planes.image.get(), planes.image.get() + planes.geometry.rowBytes);
  return {};
}

// Six digits from bit 23 down, leading zeros kept: 0x00FF00 gives 00FF00. Bits above the 24 of the
// colour are ignored.
std::string hexColour(uint32_t colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(colour >> shift) & 15];
  return text;
}

}  // namespace

// Nothing is masked here: a width wider than its field would spill into the neighbouring bits, so
// sizes must be checked against kLargestSide first, as makeImage does. The always_zero and
// reserved bits stay 0, which readBin insists on.
uint32_t headerWord(const Header& header) {
  return static_cast<uint32_t>(header.cf) << fieldShift("cf") | static_cast<uint32_t>(header.width) << fieldShift("w") |
         static_cast<uint32_t>(header.height) << fieldShift("h");
}

// Shifting the word instead of copying its memory gives the same bytes on any host: 0x01020304
// becomes 04 03 02 01.
std::vector<uint8_t> headerBytes(const Header& header) {
  const uint32_t word = headerWord(header);
  std::vector<uint8_t> bytes(kHeaderBytes);
  for (size_t i = 0; i < kHeaderBytes; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  return bytes;
}

// Rows end on whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes. The format must have a
// row, since the result of rowOf is dereferenced directly.
uint64_t dataBytes(const Format& format, const Header& header) {
  const FormatRow& row = *rowOf(format);
  const uint64_t rowBytes = (uint64_t{header.width} * static_cast<uint64_t>(bitsPerPixel(row)) + 7) / 8;
  return static_cast<uint64_t>(row.paletteTableBytes) + header.height * rowBytes;
}

// Edits planes in place and stops at the first clash, so after a failure the pixels before it may
// already be keyed. It must run before makeImage, because the unit is in the core's byte order,
// not the exchanged one.
Result keyTransparentPixels(const Raster& source, const Format& format, uint32_t key, std::string_view name,
                            core::Planes& planes) {
  const FormatRow& row = *rowOf(format);
  std::vector<uint8_t> unit;
  Result result = keyUnitOf(row, key, unit);
  if (!result.ok()) return result;
  const size_t unitBytes = unit.size();
  // These checks keep the pointer walk below inside both buffers. A row may be longer than its
  // pixels need, so the sizes are lower bounds, not equalities.
  if (source.width != planes.width || source.height != planes.height ||
      static_cast<uint64_t>(planes.geometry.rowBytes) < planes.width * uint64_t{unitBytes} ||
      static_cast<uint64_t>(planes.imageSize) < uint64_t(planes.geometry.rowBytes) * uint64_t(planes.height) ||
      !source.holdsRows(int64_t{source.width} * source.bytesPerPixel(), false)) {
    return failure(kResultRefused, name, "the converted planes are not the picture's size");
  }
  bool partial = false;
  for (int32_t y = 0; y < planes.height; ++y) {
    // Each row starts from rowBytes, not from where the last one ended, which skips any padding
    // between rows.
    uint8_t* pixel = planes.image.get() + static_cast<size_t>(y) * static_cast<size_t>(planes.geometry.rowBytes);
    for (int32_t x = 0; x < planes.width; ++x, pixel += unitBytes) {
      const uint32_t alpha = alphaAt(source, x, y);
      partial = partial || (alpha != 0 && alpha != 255);
      // Alpha 127 takes the key and 128 keeps its colour. The clash test looks at converted bytes,
      // so a source colour that differs from the key still fails when the format reduces both to
      // the same unit.
      if (alpha < kKeyedBelow) {
        std::memcpy(pixel, unit.data(), unitBytes);
      } else if (std::memcmp(pixel, unit.data(), unitBytes) == 0) {
        return failure(kResultRefused, name,
                       "the opaque pixel at x " + std::to_string(x) + ", y " + std::to_string(y) +
                           " converts to the chroma key " + hexColour(key) + " of " + std::string(format.name) +
                           ", which LVGL 8 does not draw: give --chroma-key the LV_COLOR_CHROMA_KEY of a colour "
                           "the picture lacks");
      }
    }
  }
  // The flag can only be cleared here, never set. Alphas of 0 and 255 survive keying exactly, so
  // only a value between them still counts as a loss.
  planes.alphaDropped = planes.alphaDropped && partial;
  return {};
}

Result makeImage(const core::Planes& planes, const Format& format, std::string_view name, Image& image) {
  const FormatRow& row = *rowOf(format);
  // A negative size becomes 0 instead of wrapping to a huge unsigned number. The limit is then
  // tested in 64 bits, before the values are narrowed to the header's 16.
  const uint64_t width = static_cast<uint64_t>(std::max(planes.width, 0));
  const uint64_t height = static_cast<uint64_t>(std::max(planes.height, 0));
  if (width > kLargestSide || height > kLargestSide) {
    return failure(kResultRefused, name,
                   std::to_string(width) + " x " + std::to_string(height) +
                       " pixels do not fit LVGL 8's image header, whose width and height hold up to " +
                       std::to_string(kLargestSide) + " (" + std::to_string(fieldBits("w")) +
                       " bits): make the picture smaller, or write it for LVGL 9 (--lvgl-version 9)");
  }
  // The caller's image is untouched when the size is refused, but replaced from here on. A later
  // failure can leave it partly filled.
  image = Image{};
  image.header = {format.code, static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
  Result result = rowArrays(planes, row, false, name, image.data);
  if (!result.ok()) return result;
  // The header must already be set, as dataBytes works from it. A reader finds the data's size
  // from the header and format, so the two have to agree.
  if (image.data.size() != dataBytes(format, image.header)) {
    return failure(kResultRefused, name,
                   "the converted planes hold " + std::to_string(image.data.size()) + " bytes, not the " +
                       std::to_string(dataBytes(format, image.header)) + " of " + std::string(format.name));
  }
  // Only the first two bytes of each unit change places; further bytes stay where they are. RGB565
  // red, 0xF800, is held as 00 F8 and becomes F8 00.
  if (swapsBytes(format)) {
    const size_t unitBytes = static_cast<size_t>(row.pixelUnit);
    for (size_t at = 0; at + unitBytes <= image.data.size(); at += unitBytes) {
      std::swap(image.data[at], image.data[at + 1]);
    }
  }
  return {};
}

void writeBin(const Image& image, TextOut& out) {
  for (uint8_t byte : headerBytes(image.header)) out.item(byte);
  for (uint8_t byte : image.data) out.item(byte);
}

void writeCSource(const Image& image, const Format& format, std::string_view name, TextOut& out) {
  std::string macro = "LV_ATTRIBUTE_IMG_";
  // Only a to z are changed, whatever the locale: icon_2 gives LV_ATTRIBUTE_IMG_ICON_2.
  for (char c : name) macro += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const std::string map = std::string(name) + "_map";
  out.text(
      "\n#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n"
      "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n");
  // The empty definition is a fallback, so a project that defines the macro earlier keeps its own
  // attribute.
  out.text("#ifndef " + macro + "\n#define " + macro + "\n#endif\n\n");
  // guardDepth in the reader searches for this guard's exact text, from the #if line to the
  // opening quote of #error. A change of wording or line breaks must be made in both places.
  const DepthRow* depth = isTrueColour(format) ? depthOf(format.depth) : nullptr;
  if (depth != nullptr) {
    out.text("#if !(" + std::string(depth->condition) + ")\n#error \"" + std::string(name) +
             ": pixorant convert --lvgl-depth " + std::string(depth->name) + " wrote it for " +
             std::string(depth->condition) + "\"\n#endif\n\n");
  }
  out.text("const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST " + macro + " uint8_t " + map + "[] = {");
  /* A palette entry a line, then a picture row a line. */
  const FormatRow& row = *rowOf(format);
  const size_t table = static_cast<size_t>(row.paletteTableBytes);
  const size_t rowBytes = (size_t{image.header.width} * static_cast<size_t>(bitsPerPixel(row)) + 7) / 8;
  const std::span<const uint8_t> data = image.data;
  if (table != 0) putHexLines(data.first(table), 4, out);
  // A picture of width 0 has rows of 0 bytes; the minimum of 1 keeps the line length from being
  // zero.
  putHexLines(data.subspan(table), std::max<size_t>(rowBytes, 1), out);
  // A 20 x 10 picture without alpha is written as 200 * LV_COLOR_SIZE / 8, which is 400 bytes at
  // 16 bits.
  const uint64_t pixels = uint64_t{image.header.width} * image.header.height;
  /* The true colour sizes as LVGL 8's converter writes them, which the
     guard makes exact. */
  const std::string dataSize = depth == nullptr  ? std::to_string(image.data.size())
                               : dropsAlpha(row) ? std::to_string(pixels) + " * LV_COLOR_SIZE / 8"
                                                 : std::to_string(pixels) + " * LV_IMG_PX_SIZE_ALPHA_BYTE";
  // readCSource looks for this opening line character by character, spaces included.
  out.text("};\n\nconst lv_img_dsc_t " + std::string(name) + " = {\n");
  // The format's name is a view that need not end in a zero byte, so its length is passed as the
  // precision, which has to be an int.
  out.format(
      "  .header.cf = LV_IMG_CF_%.*s,\n  .header.always_zero = 0,\n  .header.reserved = 0,\n  .header.w = %u,\n"
      "  .header.h = %u,\n  .data_size = %s,\n  .data = %s,\n};\n",
      static_cast<int>(format.name.size()), format.name.data(), image.header.width, image.header.height,
      dataSize.c_str(), map.c_str());
}

}  // namespace lvgl::v8
