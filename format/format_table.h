/* Every fact about an output format, one constexpr row per format code: its
   option text, plain name, dialog label, group, row geometry, how the C source
   prints its units, palette, alpha plane and the compression codes it
   accepts (rows of compression_table.h); plus the planes its outputs carry
   and the row it writes a code as. Constant data and lookups only: nothing
   here owns memory, prints or returns result codes (a lookup that misses
   gives null or -1).

   Plain names: rgb565 rgb555 argb1555 argb4444 rgb565_a8 rgb565colour_a8
   pal256_32 pal16_32 pal2_32 rgb888 argb8888 yuv422 pal256_16 rgba5551
   rgba4444 rgb666 argb6666 rgba8888 rgb888_a8 rgb888colour_a8 a8 a4 a1
   rgb888_packed argb8565 xrgb8888 l8 al88 a2 pal256_8888 pal16_8888
   pal4_8888 pal2_8888 rgb332 argb8332. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "compression_table.h"
#include "format_codes.h"

enum FormatGroup : uint8_t {
  kGroup8Bit,       /* 8-bit units */
  kGroup16Bit,      /* 16-bit units */
  kGroup24Bit,      /* 24-bit units */
  kGroup32BitUnit,  /* 32-bit units (YUV 4:2:2: one unit per pixel pair) */
  kGroupPalette,    /* palette table, then packed indices */
  kGroupPacked,     /* packed alpha rows */
  kGroupColourOnly, /* one colour, no image plane */
};

/* The stored unit the C source prints for the image plane (for a palette
   format: for each palette entry). */
enum class PrintUnit : uint8_t {
  kNone,           /* no image plane */
  kUnit16,         /* 16-bit unit */
  kUnit32,         /* 32-bit unit */
  kUnit24Of32,     /* 32-bit unit, bits 24-31 not printed */
  kYuvPair,        /* U Y1 V Y2, printed as stored */
  kByte,           /* a byte: 8-bit units, packed alpha bytes */
  kPaletteEntry32, /* alpha (0xFF unless the row's paletteAlpha), red, green, blue */
  kUnit24,         /* 24-bit unit, stored low byte first */
  kCount
};

struct FormatRow {
  OutputFormat code;
  const char* option;      /* first command-line argument, matched case-sensitively; null: the batch
                              command takes no such argument (pixorant convert names the format) */
  const char* name;        /* plain lowercase name */
  const char* dialogLabel; /* the dialog's list text; null: not offered there */
  FormatGroup group;
  int32_t pixelUnit;       /* bytes per output unit, or bits per pixel << 8 (0x400, 0x200, 0x100) */
  PrintUnit printUnit;
  int32_t paletteEntries;    /* 256, 16, 4 or 2 for palette formats, else 0 */
  int32_t paletteTableBytes; /* bytes of the table in front of the indices */
  int32_t indexBits;         /* bits per palette index, else 0 */
  bool alphaBuffer;          /* the converter fills a separate 8-bit alpha plane */
  uint32_t acceptedCodes;    /* bit i: row i of kCompressionRows writes a complete file */
  bool paletteAlpha = false; /* the palette entries carry each colour's alpha (else 0xFF) */
};

namespace format_rows {
/* The codes whose every plane the writers print completely and consistently. */
inline constexpr uint32_t kPlain16 = compressionCodes({"1", "12", "13"});
inline constexpr uint32_t kPalette32 = compressionCodes({"1", "11", "12", "13", "14", "15", "16", "17"});
inline constexpr uint32_t kColourOnly = compressionCodes({"2", "22", "24"});
/* Plain, or Vantrel streams with 1- or 3-byte counts: the counts the fixed
   decoders of 8- and 24-bit samples read. */
inline constexpr uint32_t kPlainRle8And24 = compressionCodes({"1", "12", "14"});
}  // namespace format_rows

/* Indexed by OutputFormat code. */
inline constexpr FormatRow kFormatRows[] = {
    {kFormat565, "-565", "rgb565", "RGB565", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormat555, "-555", "rgb555", "RGB555", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormat1555, "-1555", "argb1555", "ARGB1555", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormat4444, "-4444", "argb4444", "ARGB4444", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormat8565, "-8565", "rgb565_a8", "RGB565(Image)+A8", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, true, compressionCodes({"1", "2", "3", "12", "13", "22", "24", "32", "42", "52"})},
    {kFormat8, "-8", "rgb565colour_a8", "RGB565(Color)+A8", kGroupColourOnly, 2, PrintUnit::kNone,
     0, 0, 0, true, format_rows::kColourOnly},
    {kFormat32Pal256, "-32PAL256", "pal256_32", "32PAL256", kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     256, 1024, 8, false, format_rows::kPalette32},
    {kFormat32Pal16, "-32PAL16", "pal16_32", "32PAL16", kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     16, 64, 4, false, format_rows::kPalette32},
    {kFormat32Pal2, "-32PAL2", "pal2_32", "32PAL2", kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     2, 8, 1, false, format_rows::kPalette32},
    {kFormat888, "-888", "rgb888", "RGB888", kGroup32BitUnit, 4, PrintUnit::kUnit32,
     0, 0, 0, false, compressionCodes({"1", "11", "12", "14", "16"})},
    {kFormat8888, "-8888", "argb8888", "ARGB8888", kGroup32BitUnit, 4, PrintUnit::kUnit32,
     0, 0, 0, false, compressionCodes({"1", "11", "13", "15", "17"})},
    {kFormat422, "-422", "yuv422", "YUV422", kGroup32BitUnit, 2, PrintUnit::kYuvPair,
     0, 0, 0, false, compressionCodes({"1", "11"})},
    {kFormat16Pal256, "-16PAL256", "pal256_16", "16PAL256", kGroupPalette, 1, PrintUnit::kUnit16,
     256, 512, 8, false, compressionCodes({"1"})},
    {kFormat5551, "-5551", "rgba5551", "RGBA5551", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormat444A4, "-444A4", "rgba4444", "RGBA4444", kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormat666, "-666", "rgb666", "RGB666", kGroup32BitUnit, 4, PrintUnit::kUnit32,
     0, 0, 0, false, compressionCodes({"1", "12", "14"})},
    {kFormat6666, "-6666", "argb6666", "ARGB6666", kGroup32BitUnit, 4, PrintUnit::kUnit32,
     0, 0, 0, false, compressionCodes({"1", "12", "14"})},
    {kFormat888A8, "-888A8", "rgba8888", "RGBA8888", kGroup32BitUnit, 4, PrintUnit::kUnit32,
     0, 0, 0, false, compressionCodes({"1", "13", "15"})},
    {kFormat888A, "-888_A", "rgb888_a8", "RGB888(Image)+A8", kGroup32BitUnit, 4, PrintUnit::kUnit24Of32,
     0, 0, 0, true, compressionCodes({"1", "2", "3", "12", "22", "24", "32", "42", "52"})},
    {kFormat888C, "-888_C", "rgb888colour_a8", "RGB888(Color)+A8", kGroupColourOnly, 4, PrintUnit::kNone,
     0, 0, 0, true, format_rows::kColourOnly},
    {kFormatA8, "-A8", "a8", "A8", kGroupPacked, 1, PrintUnit::kByte,
     0, 0, 0, false, compressionCodes({"1", "2", "3", "22", "24", "42"})},
    {kFormatA4, "-A4", "a4", nullptr, kGroupPacked, 0x400, PrintUnit::kByte,
     0, 0, 0, false, compressionCodes({"1"})},
    {kFormatA1, "-A1", "a1", nullptr, kGroupPacked, 0x100, PrintUnit::kByte,
     0, 0, 0, false, compressionCodes({"1"})},
    {kFormatRgb888Packed, nullptr, "rgb888_packed", nullptr, kGroup24Bit, 3, PrintUnit::kUnit24,
     0, 0, 0, false, format_rows::kPlainRle8And24},
    {kFormatArgb8565, nullptr, "argb8565", nullptr, kGroup24Bit, 3, PrintUnit::kUnit24,
     0, 0, 0, false, format_rows::kPlainRle8And24},
    {kFormatXrgb8888, nullptr, "xrgb8888", nullptr, kGroup32BitUnit, 4, PrintUnit::kUnit32,
     0, 0, 0, false, compressionCodes({"1", "11", "12", "13", "14", "15"})},
    {kFormatL8, nullptr, "l8", nullptr, kGroup8Bit, 1, PrintUnit::kByte,
     0, 0, 0, false, format_rows::kPlainRle8And24},
    {kFormatAl88, nullptr, "al88", nullptr, kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
    {kFormatA2, nullptr, "a2", nullptr, kGroupPacked, 0x200, PrintUnit::kByte,
     0, 0, 0, false, compressionCodes({"1"})},
    {kFormatPal256Argb, nullptr, "pal256_8888", nullptr, kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     256, 1024, 8, false, format_rows::kPalette32, true},
    {kFormatPal16Argb, nullptr, "pal16_8888", nullptr, kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     16, 64, 4, false, format_rows::kPalette32, true},
    {kFormatPal4Argb, nullptr, "pal4_8888", nullptr, kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     4, 16, 2, false, format_rows::kPalette32, true},
    {kFormatPal2Argb, nullptr, "pal2_8888", nullptr, kGroupPalette, 1, PrintUnit::kPaletteEntry32,
     2, 8, 1, false, format_rows::kPalette32, true},
    {kFormatRgb332, nullptr, "rgb332", nullptr, kGroup8Bit, 1, PrintUnit::kByte,
     0, 0, 0, false, format_rows::kPlainRle8And24},
    {kFormatArgb8332, nullptr, "argb8332", nullptr, kGroup16Bit, 2, PrintUnit::kUnit16,
     0, 0, 0, false, format_rows::kPlain16},
};
static_assert(std::size(kFormatRows) == kFormatCount, "one row per OutputFormat code");

/* Codes top to bottom in the dialog's format list; the settings file keeps a
   position in this list. */
inline constexpr OutputFormat kDialogFormatOrder[] = {
    kFormatA8,      kFormat422,      kFormat565,    kFormat555,    kFormat1555,    kFormat5551,
    kFormat4444,    kFormat444A4,    kFormat888,    kFormat666,    kFormat6666,    kFormat8888,
    kFormat888A8,   kFormat8565,     kFormat8,      kFormat888A,   kFormat888C,    kFormat32Pal256,
    kFormat32Pal16, kFormat32Pal2,   kFormat16Pal256,
};

namespace format_rows {
constexpr bool rowsAreConsistent() {
  for (int code = 0; code < kFormatCount; ++code) {
    const FormatRow& row = kFormatRows[code];
    if (row.code != code) return false;
    const bool palette = row.group == kGroupPalette;
    const int32_t entryBytes = row.printUnit == PrintUnit::kPaletteEntry32 ? 4 : 2;
    if (palette != (row.indexBits != 0) || palette != (row.paletteEntries != 0)) return false;
    if (palette && (row.paletteEntries != (1 << row.indexBits) ||
                    row.paletteTableBytes != row.paletteEntries * entryBytes)) {
      return false;
    }
    if (!palette && row.paletteTableBytes != 0) return false;
    if ((row.group == kGroupColourOnly) != (row.printUnit == PrintUnit::kNone)) return false;
    if (row.group == kGroupColourOnly && !row.alphaBuffer) return false;
    if (row.paletteAlpha && (!palette || row.printUnit != PrintUnit::kPaletteEntry32)) return false;
  }
  return true;
}
static_assert(rowsAreConsistent(), "row code equals its index; palette, print and alpha facts agree");

constexpr bool dialogOrderIsComplete() {
  int labelled = 0;
  for (const FormatRow& row : kFormatRows) labelled += row.dialogLabel != nullptr ? 1 : 0;
  for (size_t i = 0; i < std::size(kDialogFormatOrder); ++i) {
    if (kFormatRows[kDialogFormatOrder[i]].dialogLabel == nullptr) return false;
    for (size_t j = 0; j < i; ++j) {
      if (kDialogFormatOrder[j] == kDialogFormatOrder[i]) return false;
    }
  }
  return labelled == static_cast<int>(std::size(kDialogFormatOrder));
}
static_assert(dialogOrderIsComplete(), "the dialog lists each labelled format");
}  // namespace format_rows

/* Bits of one output unit: pixelUnit bytes, or the bits of a bit-packed unit. */
constexpr int32_t unitBits(int32_t pixelUnit) {
  return (pixelUnit & 0xFF) != 0 ? (pixelUnit & 0xFF) * 8 : pixelUnit >> 8;
}

/* The format's row, or null for a code outside the rows. */
constexpr const FormatRow* formatInfo(int32_t format) {
  return format >= 0 && format < kFormatCount ? &kFormatRows[format] : nullptr;
}

/* Format code of an option text (exact bytes), or -1. */
constexpr int32_t findFormatOption(std::string_view option) {
  for (const FormatRow& row : kFormatRows) {
    if (row.option != nullptr && option == row.option) return row.code;
  }
  return -1;
}

/* The format accepts row codeRow of kCompressionRows. */
constexpr bool acceptsCode(const FormatRow& format, int codeRow) {
  return codeRow >= 0 && codeRow < kCompressionRowCount && ((format.acceptedCodes >> codeRow) & 1u) != 0;
}

/* True when the C source and raw outputs can carry the code for the format;
   code must be a row of kCompressionRows (a copy is no row). */
constexpr bool isPairingAccepted(int32_t format, const CompressionRow& code) {
  const FormatRow* row = formatInfo(format);
  if (row == nullptr) return false;
  for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
    if (&code == &kCompressionRows[codeRow]) return acceptsCode(*row, codeRow);
  }
  return false;
}

/* The planes the arrays of a format can list: the image plane (every
   format but the one-colour ones) and the alpha plane (a separate one, or
   the packed plane of "-A8", which either array lists). */
constexpr bool hasImagePlane(const FormatRow& format) { return format.group != kGroupColourOnly; }
constexpr bool hasAlphaPlane(const FormatRow& format) { return format.alphaBuffer || format.code == kFormatA8; }

/* The formats that keep no alpha: their pixels carry none and no alpha
   plane goes beside them (the palette tables without paletteAlpha hold
   opaque colours), so a source's transparency is lost unless it is
   flattened onto a background. */
constexpr bool dropsAlpha(const FormatRow& format) {
  switch (format.code) {
    case kFormat565:
    case kFormat555:
    case kFormat888:
    case kFormat422:
    case kFormat666:
    case kFormatRgb888Packed:
    case kFormatXrgb8888:
    case kFormatL8:
    case kFormatRgb332: return true;
    default: return format.group == kGroupPalette && !format.paletteAlpha;
  }
}

/* The planes a whole output of the format carries, as pixorant convert's
   choices and the dialog's lists cover them: "-A8"'s packed plane counts as
   alpha (a4, a2 and a1 list theirs as the image). */
struct OutputPlanes {
  bool image;
  bool alpha;
};
constexpr OutputPlanes outputPlanesOf(const FormatRow& format) {
  const bool packedAlpha = format.code == kFormatA8;
  return {hasImagePlane(format) && !packedAlpha, format.alphaBuffer || packedAlpha};
}
/* The code writes exactly those planes. */
constexpr bool coversPlanes(const CompressionRow& code, OutputPlanes planes) {
  return (code.image != PlaneWrite::kAbsent) == planes.image && (code.alpha != PlaneWrite::kAbsent) == planes.alpha;
}

/* The row a format writes an accepted code as: the 32-bit palette formats
   list their table and indices as one SRLE array (code 11), whichever code
   that codes the image they take. */
constexpr int writtenCodeRow(const FormatRow& format, int codeRow) {
  const bool palette = format.group == kGroupPalette && format.printUnit == PrintUnit::kPaletteEntry32;
  return palette && kCompressionRows[codeRow].image == PlaneWrite::kCoded ? compressionCodeRow("11") : codeRow;
}

namespace format_rows {
/* Every accepted code writes only planes the format has, and the row the
   format writes it as is one the format accepts, writing the same planes. */
constexpr bool acceptedCodesFitThePlanes() {
  for (const FormatRow& format : kFormatRows) {
    for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
      if (!acceptsCode(format, codeRow)) continue;
      const CompressionRow& code = kCompressionRows[codeRow];
      if ((code.image != PlaneWrite::kAbsent && !hasImagePlane(format)) ||
          (code.alpha != PlaneWrite::kAbsent && !hasAlphaPlane(format))) {
        return false;
      }
      const int written = writtenCodeRow(format, codeRow);
      const CompressionRow& as = kCompressionRows[written];
      if (!acceptsCode(format, written) || (as.image == PlaneWrite::kAbsent) != (code.image == PlaneWrite::kAbsent) ||
          (as.alpha == PlaneWrite::kAbsent) != (code.alpha == PlaneWrite::kAbsent)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(acceptedCodesFitThePlanes(), "accepted codes write planes the format has");
}  // namespace format_rows
