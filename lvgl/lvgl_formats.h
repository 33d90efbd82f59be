/* LVGL v9's image colour formats that pixorant convert writes, one
   constexpr row each: LVGL's name (LV_COLOR_FORMAT_<name> in C text), its
   colour format code (the cf byte of the image header, lv_color_format_t),
   the bits per pixel of its first plane, the Pixorant format row
   (format/format_table.h, by its plain name) whose uncompressed bytes are
   its data, in which byte order, and how premultiplied colour applies to
   it. Beside the rows: the facts of the image header (magic, flags) and
   LVGL's compression methods. Constant data and lookups only: nothing here
   owns memory, prints or returns result codes (a lookup that misses gives
   null or -1).

   A format's data is its row's plain arrays laid out again: the palette
   table (palette rows), then `height` rows of `stride` bytes, each the
   row's bytes with zeros after them, then for a row with an alpha plane
   (RGB565A8) `height` rows of stride / 2 bytes. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "compression_table.h"
#include "format_table.h"

namespace lvgl {

/* How premultiplied colour applies to a format. */
enum class Premultiply : uint8_t {
  kNone,   /* no colour to scale by alpha: --premultiply is refused */
  kFlag,   /* --premultiply scales the colour and sets kFlagPremultiplied */
  kAlways, /* the format's colour is premultiplied (flags 0); --premultiply is refused */
};

struct Format {
  std::string_view name; /* LVGL's, upper case */
  uint8_t code;          /* lv_color_format_t */
  int32_t bitsPerPixel;  /* of the first plane (RGB565A8: its colour plane) */
  std::string_view row;  /* the Pixorant format row that gives its bytes */
  bool swapped;          /* the row's 16-bit units high byte first (else low byte first) */
  Premultiply premultiply;
};

/* The codes are lv_color.h's. */
inline constexpr Format kFormats[] = {
    {"RGB565", 0x12, 16, "rgb565", false, Premultiply::kNone},
    {"RGB565_SWAPPED", 0x1B, 16, "rgb565", true, Premultiply::kNone},
    {"RGB565A8", 0x14, 16, "rgb565_a8", false, Premultiply::kFlag},
    {"ARGB8565", 0x13, 24, "argb8565", false, Premultiply::kFlag},
    {"RGB888", 0x0F, 24, "rgb888_packed", false, Premultiply::kNone},
    {"XRGB8888", 0x11, 32, "xrgb8888", false, Premultiply::kNone},
    {"ARGB8888", 0x10, 32, "argb8888", false, Premultiply::kFlag},
    {"ARGB8888_PREMULTIPLIED", 0x1A, 32, "argb8888", false, Premultiply::kAlways},
    {"L8", 0x06, 8, "l8", false, Premultiply::kNone},
    {"AL88", 0x15, 16, "al88", false, Premultiply::kFlag},
    {"A1", 0x0B, 1, "a1", false, Premultiply::kNone},
    {"A2", 0x0C, 2, "a2", false, Premultiply::kNone},
    {"A4", 0x0D, 4, "a4", false, Premultiply::kNone},
    {"A8", 0x0E, 8, "a8", false, Premultiply::kNone},
    {"I1", 0x07, 1, "pal2_8888", false, Premultiply::kFlag},
    {"I2", 0x08, 2, "pal4_8888", false, Premultiply::kFlag},
    {"I4", 0x09, 4, "pal16_8888", false, Premultiply::kFlag},
    {"I8", 0x0A, 8, "pal256_8888", false, Premultiply::kFlag},
};

/* The image header: 12 bytes, little-endian: magic, cf, flags (16 bits),
   width, height, stride (16 bits each), 2 reserved bytes. */
inline constexpr uint8_t kMagic = 0x19;
inline constexpr size_t kHeaderBytes = 12;
inline constexpr uint16_t kFlagPremultiplied = 0x0001;
inline constexpr uint16_t kFlagCompressed = 0x0008;
/* Compressed data starts with method, compressed size and uncompressed
   size (32 bits each, little-endian), then the stream. */
inline constexpr size_t kCompressedHeaderBytes = 12;

/* LVGL's compression methods, as --compress names them with the lvgl
   kinds; the first is no compression. */
struct Coding {
  std::string_view name;
  uint32_t method; /* lv_image_compress_t */
  std::string_view title;
};
inline constexpr Coding kCodings[] = {
    {"none", 0, "uncompressed"},
    {"rle", 1, "LVGL RLE"},
    {"lz4", 2, "LZ4 block"},
};
inline constexpr int kCodingCount = static_cast<int>(std::size(kCodings));

/* The code of the Pixorant row of a plain name, or -1 when the table names
   none (an index, not an address: the sanitizer build compares no addresses
   in constant expressions). */
constexpr int32_t rowCodeNamed(std::string_view name) {
  for (const FormatRow& row : kFormatRows) {
    if (name == row.name) return row.code;
  }
  return -1;
}
constexpr int32_t rowCodeOf(const Format& format) { return rowCodeNamed(format.row); }
/* The Pixorant row of a format of the table (the build checks it has one). */
constexpr const FormatRow* rowOf(const Format& format) { return formatInfo(rowCodeOf(format)); }

/* The row of kCompressionRows that writes every plane of the format's row
   uncompressed (its data before the stride), or -1. */
constexpr int plainCodeRow(const FormatRow& row) {
  for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
    const CompressionRow& code = kCompressionRows[codeRow];
    if (std::string_view(code.coding) == kCodingRows[0].coding && coversPlanes(code, outputPlanesOf(row)) &&
        acceptsCode(row, codeRow)) {
      return codeRow;
    }
  }
  return -1;
}

/* name, in any letter case, is upperName. */
constexpr bool sameName(std::string_view name, std::string_view upperName) {
  if (name.size() != upperName.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != upperName[i]) return false;
  }
  return true;
}

/* The format of an LVGL name in any letter case, or null. */
constexpr const Format* findFormat(std::string_view name) {
  for (const Format& format : kFormats) {
    if (sameName(name, format.name)) return &format;
  }
  return nullptr;
}

/* The format whose colour format code this is, or null. */
constexpr const Format* findCode(uint32_t code) {
  for (const Format& format : kFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

/* The index in kCodings of a name (exact), or -1. */
constexpr int findCoding(std::string_view name) {
  for (int coding = 0; coding < kCodingCount; ++coding) {
    if (kCodings[coding].name == name) return coding;
  }
  return -1;
}

/* Bytes of a block of LVGL's RLE: whole bytes of a pixel of the first plane. */
constexpr size_t rleBlockBytes(const Format& format) { return static_cast<size_t>(format.bitsPerPixel + 7) / 8; }

namespace formats {
constexpr bool rowsAreConsistent() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const Format& format = kFormats[i];
    if (rowCodeOf(format) < 0) return false;
    const FormatRow* row = &kFormatRows[rowCodeOf(format)];
    if (plainCodeRow(*row) < 0) return false;
    /* The cf byte holds LVGL's plain colour formats below its YUV ones. */
    if (format.code == 0 || format.code >= 0x20 || format.code == kMagic) return false;
    for (char c : format.name) {
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    const int32_t bits = row->group == kGroupPalette ? row->indexBits : unitBits(row->pixelUnit);
    if (format.bitsPerPixel != bits) return false;
    if (format.swapped && row->pixelUnit != 2) return false;
    /* Only colour beside alpha can be premultiplied. */
    const bool colourAndAlpha = !dropsAlpha(*row) && row->group != kGroupPacked;
    if ((format.premultiply != Premultiply::kNone) != colourAndAlpha) return false;
    for (size_t j = 0; j < i; ++j) {
      if (kFormats[j].name == format.name || kFormats[j].code == format.code) return false;
      /* Two formats of one row differ in their bytes or their flag. */
      if (kFormats[j].row == format.row && kFormats[j].swapped == format.swapped &&
          kFormats[j].premultiply == format.premultiply) {
        return false;
      }
    }
  }
  for (int coding = 0; coding < kCodingCount; ++coding) {
    if (kCodings[coding].method != static_cast<uint32_t>(coding)) return false;
  }
  return kCodings[0].name == kCodingRows[0].coding;
}
static_assert(rowsAreConsistent(),
              "each format names an existing row with a plain code, its bits per pixel, a unique name and code "
              "below 0x20; only colour with alpha premultiplies; the methods are LVGL's 0, 1, 2");
}  // namespace formats

}  // namespace lvgl
