/* LVGL 8's image colour formats that pixorant convert writes with
   --lvgl-version 8, one constexpr row per format and colour depth: LVGL
   8's name (LV_IMG_CF_<name> in C text), its colour format code
   (lv_img_cf_t, the header's cf field), the colour depth of lv_conf.h it is
   laid out for (a true colour format has a row for each of kDepths, every
   other format one row for all of them), the Pixorant format row
   (format/format_table.h, by its plain name) whose uncompressed bytes,
   least significant byte first, are its data, and whether its transparent
   pixels take the chroma key. Beside the rows: the depths (--lvgl-depth,
   with the lv_conf.h settings each one is) and the bit fields of the image
   header. Constant data and lookups only: nothing here owns memory, prints
   or returns result codes (a lookup that misses gives null or -1).

   A format's data is its row's plain arrays as they are, rows unpadded
   (the bit-packed ones end on a whole byte): the palette table (entries
   B G R A), then `height` rows of ceil(width x bits / 8) bytes. At the
   depth 16-swap (LV_COLOR_16_SWAP) the two bytes of RGB565 are exchanged in
   every pixel, before the alpha byte of TRUE_COLOR_ALPHA. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "format_table.h"
#include "lvgl_formats.h"

namespace lvgl::v8 {

enum class Depth : uint8_t { kAny, k8, k16, k16Swapped, k32 };

struct DepthRow {
  Depth depth;
  std::string_view name;      /* --lvgl-depth's value */
  std::string_view condition; /* the lv_conf.h settings of the depth, as a preprocessor condition */
  int32_t colourBits;         /* LV_COLOR_SIZE */
  int32_t alphaPixelBytes;    /* LV_IMG_PX_SIZE_ALPHA_BYTE */
};

/* LVGL 8 keeps LV_COLOR_DEPTH 1 in a byte a pixel and reads RGB332 there as
   at 8, as its converter's arrays do. */
inline constexpr DepthRow kDepths[] = {
    {Depth::k8, "8", "LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8", 8, 2},
    {Depth::k16, "16", "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", 16, 3},
    {Depth::k16Swapped, "16-swap", "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0", 16, 3},
    {Depth::k32, "32", "LV_COLOR_DEPTH == 32", 32, 4},
};
/* lv_conf_template.h's LV_COLOR_DEPTH. */
inline constexpr Depth kDefaultDepth = Depth::k16;
/* lv_conf_template.h's LV_COLOR_CHROMA_KEY, 0xRRGGBB. */
inline constexpr uint32_t kDefaultChromaKey = 0x00FF00;

struct Format {
  std::string_view name; /* LVGL 8's, upper case */
  uint8_t code;          /* lv_img_cf_t */
  Depth depth;           /* kAny: the same bytes at every depth */
  std::string_view row;  /* the Pixorant format row that gives its bytes */
  bool chromaKeyed;      /* pixels of alpha below 128 hold the chroma key */
};

/* The codes are lv_img_buf.h's. */
inline constexpr Format kFormats[] = {
    {"TRUE_COLOR", 4, Depth::k8, "rgb332", false},
    {"TRUE_COLOR", 4, Depth::k16, "rgb565", false},
    {"TRUE_COLOR", 4, Depth::k16Swapped, "rgb565", false},
    {"TRUE_COLOR", 4, Depth::k32, "xrgb8888", false},
    {"TRUE_COLOR_ALPHA", 5, Depth::k8, "argb8332", false},
    {"TRUE_COLOR_ALPHA", 5, Depth::k16, "argb8565", false},
    {"TRUE_COLOR_ALPHA", 5, Depth::k16Swapped, "argb8565", false},
    {"TRUE_COLOR_ALPHA", 5, Depth::k32, "argb8888", false},
    {"TRUE_COLOR_CHROMA_KEYED", 6, Depth::k8, "rgb332", true},
    {"TRUE_COLOR_CHROMA_KEYED", 6, Depth::k16, "rgb565", true},
    {"TRUE_COLOR_CHROMA_KEYED", 6, Depth::k16Swapped, "rgb565", true},
    {"TRUE_COLOR_CHROMA_KEYED", 6, Depth::k32, "xrgb8888", true},
    {"INDEXED_1BIT", 7, Depth::kAny, "pal2_8888", false},
    {"INDEXED_2BIT", 8, Depth::kAny, "pal4_8888", false},
    {"INDEXED_4BIT", 9, Depth::kAny, "pal16_8888", false},
    {"INDEXED_8BIT", 10, Depth::kAny, "pal256_8888", false},
    {"ALPHA_1BIT", 11, Depth::kAny, "a1", false},
    {"ALPHA_2BIT", 12, Depth::kAny, "a2", false},
    {"ALPHA_4BIT", 13, Depth::kAny, "a4", false},
    {"ALPHA_8BIT", 14, Depth::kAny, "a8", false},
};

/* The header, one 32-bit word, its fields from bit 0 up (lv_img_header_t
   of a little-endian system); the .bin file starts with it, least
   significant byte first. always_zero and reserved are 0. */
struct HeaderField {
  std::string_view name; /* of lv_img_header_t */
  int32_t bits;
};
inline constexpr HeaderField kHeaderFields[] = {{"cf", 5}, {"always_zero", 3}, {"reserved", 2}, {"w", 11}, {"h", 11}};
inline constexpr size_t kHeaderBytes = 4;

/* The first bit of a field, and its width (-1 and 0 for no such field). */
constexpr int32_t fieldShift(std::string_view name) {
  int32_t shift = 0;
  for (const HeaderField& field : kHeaderFields) {
    if (field.name == name) return shift;
    shift += field.bits;
  }
  return -1;
}
constexpr int32_t fieldBits(std::string_view name) {
  for (const HeaderField& field : kHeaderFields) {
    if (field.name == name) return field.bits;
  }
  return 0;
}
/* The widest and highest picture the header holds: 2047. */
inline constexpr uint32_t kLargestSide = (1u << fieldBits("w")) - 1;

constexpr int32_t rowCodeOf(const Format& format) { return rowCodeNamed(format.row); }
constexpr const FormatRow* rowOf(const Format& format) { return formatInfo(rowCodeOf(format)); }

/* The index in kDepths of a depth, or -1 (kAny); and its row, or null. */
constexpr int depthIndexOf(Depth depth) {
  for (size_t i = 0; i < std::size(kDepths); ++i) {
    if (kDepths[i].depth == depth) return static_cast<int>(i);
  }
  return -1;
}
constexpr const DepthRow* depthOf(Depth depth) {
  const int index = depthIndexOf(depth);
  return index < 0 ? nullptr : &kDepths[index];
}

/* The format is laid out for one depth (a true colour format). */
constexpr bool isTrueColour(const Format& format) { return format.depth != Depth::kAny; }
/* RGB565's two bytes are exchanged in every pixel. */
constexpr bool swapsBytes(const Format& format) { return format.depth == Depth::k16Swapped; }

/* Bits of a pixel in the data: an index, or the row's unit. */
constexpr int32_t bitsPerPixel(const FormatRow& row) {
  return row.group == kGroupPalette ? row.indexBits : unitBits(row.pixelUnit);
}

/* The format of an LVGL 8 name in any letter case at a depth of kDepths, or
   null. */
constexpr const Format* findFormat(std::string_view name, Depth depth) {
  for (const Format& format : kFormats) {
    if (sameName(name, format.name) && (format.depth == Depth::kAny || format.depth == depth)) return &format;
  }
  return nullptr;
}
/* Some format has the name (any letter case). */
constexpr bool isFormatName(std::string_view name) { return findFormat(name, kDefaultDepth) != nullptr; }

/* The depth of a --lvgl-depth value (exact), or null. */
constexpr const DepthRow* findDepth(std::string_view name) {
  for (const DepthRow& row : kDepths) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

namespace formats {
/* Rows of the name at the depth. */
constexpr int rowsAt(std::string_view name, Depth depth) {
  int rows = 0;
  for (const Format& format : kFormats) rows += format.name == name && format.depth == depth ? 1 : 0;
  return rows;
}

constexpr bool rowsAreConsistent() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const Format& format = kFormats[i];
    if (rowCodeOf(format) < 0) return false;
    const FormatRow& row = kFormatRows[rowCodeOf(format)];
    if (plainCodeRow(row) < 0 || row.alphaBuffer) return false;
    /* The built-in decoder's formats, below RAW's codes 1-3 and within cf's bits. */
    if (format.code < 4 || format.code >= (1u << fieldBits("cf"))) return false;
    for (char c : format.name) {
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    /* A true colour name has a row at every depth, any other one row. */
    for (const DepthRow& depth : kDepths) {
      if (rowsAt(format.name, depth.depth) != (isTrueColour(format) ? 1 : 0)) return false;
    }
    if (!isTrueColour(format) && rowsAt(format.name, Depth::kAny) != 1) return false;
    const bool keepsAlpha = !dropsAlpha(row);
    /* One name is one code, with alpha at every depth or at none, keyed alike. */
    for (size_t j = 0; j < std::size(kFormats); ++j) {
      const Format& other = kFormats[j];
      if ((other.name == format.name) != (other.code == format.code)) return false;
      if (other.name == format.name &&
          (rowCodeOf(other) < 0 || dropsAlpha(kFormatRows[rowCodeOf(other)]) == keepsAlpha ||
           other.chromaKeyed != format.chromaKeyed)) {
        return false;
      }
    }
    if (isTrueColour(format)) {
      /* The pixel of LV_COLOR_SIZE bits, or of LV_IMG_PX_SIZE_ALPHA_BYTE bytes with its alpha. */
      if (depthIndexOf(format.depth) < 0) return false;
      const DepthRow& depth = kDepths[depthIndexOf(format.depth)];
      if (row.group == kGroupPalette || row.group == kGroupPacked) return false;
      if (bitsPerPixel(row) != (keepsAlpha ? 8 * depth.alphaPixelBytes : depth.colourBits)) return false;
      if (swapsBytes(format) && row.pixelUnit < 2) return false;
    } else if (row.group == kGroupPalette) {
      /* LVGL 8 reads each entry's alpha. */
      if (!row.paletteAlpha || row.printUnit != PrintUnit::kPaletteEntry32) return false;
    } else if (row.group != kGroupPacked) {
      return false;
    }
    /* A key stands for transparency where the pixel has no alpha. */
    if (format.chromaKeyed && (!isTrueColour(format) || keepsAlpha)) return false;
  }
  int32_t headerBits = 0;
  for (const HeaderField& field : kHeaderFields) headerBits += field.bits;
  return headerBits == 8 * static_cast<int32_t>(kHeaderBytes) && fieldBits("w") == fieldBits("h") &&
         depthIndexOf(kDefaultDepth) >= 0 && fieldShift("cf") == 0;
}
static_assert(rowsAreConsistent(),
              "each format names a row with a plain code and a code of the built-in decoder; a true colour name has "
              "one row per depth, of the depth's pixel size, all with alpha or none; the palettes' entries carry "
              "alpha; the header fields fill 32 bits, cf first");
}  // namespace formats

}  // namespace lvgl::v8
