/* The conversion rules of LVGL's image converter (scripts/LVGLImage.py),
   which pixorant lvgl follows so that its images equal that converter's byte
   for byte. They run around Pixorant's own converters and lvgl_image.h's
   writers, which pack the bytes; nothing here packs a pixel format:

   - prepareRaster, before the converter: the decoded pixels rewritten as
     the script takes them (kRules): the colour flattened onto the
     background by (c * a + bg * (255 - a)) >> 8, the luminance computed as
     the script computes it (BT.709 in linear light, in double, truncated)
     and stored as a grey (which Pixorant's luminance keeps), premultiplied
     by the script's rounding, the 5- and 6-bit levels dithered or
     premultiplied and stored shifted up (which Pixorant's truncating 5-6-5
     packers give back);
   - finishPlanes, after it: a kept palette's entries exactly as the file
     holds them, --premultiply on the palette, --nemagfx's index nibbles;
   - pictureOf: the PNG the script renders an image as (--ofmt PNG);
   - the names: C names from file names, the format AUTO takes from a name
     or a colour count.

   Palettes are quantised by Pixorant's quantiser (the script's pngquant
   gives other palettes in every version). Pure functions over the caller's
   buffers; prepareRaster and pictureOf return a Result (messages.h): code
   1 for a raster of another depth, kResultOutOfMemory. Nothing is printed
   or kept between calls. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"
#include "lvgl_formats.h"
#include "lvgl_image.h"
#include "messages.h"
#include "png_writer.h"
#include "raster.h"

namespace lvgl::script {

/* How the script takes a pixel's colour for a format. */
enum class Colour : uint8_t {
  kKept,               /* as stored */
  kFlattened,          /* onto the background, (c * a + bg * (255 - a)) >> 8, opaque */
  kLuminance,          /* the luminance of the stored colour, the alpha kept (AL88) */
  kFlattenedLuminance, /* the luminance of the flattened colour, opaque (L8) */
  kPremultiplied,      /* c * a / 255 rounded down, the alpha kept (ARGB8888_PREMULTIPLIED) */
};

/* What --premultiply does to a format (it sets kFlagPremultiplied). */
enum class Premultiplied : uint8_t {
  kNoAlpha,     /* refused: the format has no alpha */
  kUnsupported, /* refused: the script does not premultiply it */
  kColour,      /* (c * a) >> 8 on the 8-bit colour */
  kLevels,      /* v * a / 255 rounded down on the 5- and 6-bit levels */
  kPalette,     /* (c * a) >> 8 on every entry of the palette, padding included */
};

/* The PNG the script renders a format as. */
enum class Picture : uint8_t {
  kPalette,   /* indexed at the format's bits, PLTE and tRNS from its table */
  kAlpha,     /* RGBA: black under the alpha, its bits repeated to 8 */
  kGrey,      /* 8-bit grey */
  kGreyAlpha, /* 8-bit grey and alpha */
  kRgb,       /* 8-bit RGB */
  kRgba,      /* 8-bit RGBA */
};

struct Rule {
  std::string_view format; /* the row of kFormats, by LVGL's name */
  Colour colour;
  Premultiplied premultiply;
  bool rgb565; /* the colour is 5-6-5 levels: --rgb565dither applies */
  Picture picture;
};

/* One per row of kFormats, in its order. */
inline constexpr Rule kRules[] = {
    {"RGB565", Colour::kFlattened, Premultiplied::kNoAlpha, true, Picture::kRgb},
    {"RGB565_SWAPPED", Colour::kFlattened, Premultiplied::kNoAlpha, true, Picture::kRgb},
    {"RGB565A8", Colour::kKept, Premultiplied::kLevels, true, Picture::kRgba},
    {"ARGB8565", Colour::kKept, Premultiplied::kLevels, true, Picture::kRgba},
    {"RGB888", Colour::kFlattened, Premultiplied::kNoAlpha, false, Picture::kRgb},
    {"XRGB8888", Colour::kFlattened, Premultiplied::kUnsupported, false, Picture::kRgba},
    {"ARGB8888", Colour::kKept, Premultiplied::kColour, false, Picture::kRgba},
    {"ARGB8888_PREMULTIPLIED", Colour::kPremultiplied, Premultiplied::kUnsupported, false, Picture::kRgba},
    {"L8", Colour::kFlattenedLuminance, Premultiplied::kNoAlpha, false, Picture::kGrey},
    {"AL88", Colour::kLuminance, Premultiplied::kUnsupported, false, Picture::kGreyAlpha},
    {"A1", Colour::kKept, Premultiplied::kUnsupported, false, Picture::kAlpha},
    {"A2", Colour::kKept, Premultiplied::kUnsupported, false, Picture::kAlpha},
    {"A4", Colour::kKept, Premultiplied::kUnsupported, false, Picture::kAlpha},
    {"A8", Colour::kKept, Premultiplied::kUnsupported, false, Picture::kAlpha},
    {"I1", Colour::kKept, Premultiplied::kPalette, false, Picture::kPalette},
    {"I2", Colour::kKept, Premultiplied::kPalette, false, Picture::kPalette},
    {"I4", Colour::kKept, Premultiplied::kPalette, false, Picture::kPalette},
    {"I8", Colour::kKept, Premultiplied::kPalette, false, Picture::kPalette},
};

/* The rule of a row of kFormats. */
constexpr const Rule& ruleOf(const Format& format) { return kRules[&format - kFormats]; }

/* The --cf value that lets the script choose a palette format per file. */
inline constexpr std::string_view kAuto = "AUTO";
/* The script's colour format names that are no row of kFormats: RAW and
   RAW_ALPHA (which --cf offers) embed the input file unconverted, UNKNOWN
   converts nothing. */
inline constexpr std::string_view kRawFormats[] = {"RAW", "RAW_ALPHA"};
inline constexpr std::string_view kUnknownFormat = "UNKNOWN";

/* What one conversion follows. */
struct Rules {
  const Format* format = nullptr;
  uint32_t background = 0;  /* 0xRRGGBB under the flattened formats */
  bool premultiply = false; /* --premultiply (refused unless the rule premultiplies) */
  bool rgb565Dither = false;
  bool nemaGfx = false; /* I8: each index with its nibbles swapped */
};

/* Why --premultiply is refused for format, or empty. */
std::string premultiplyRefusal(const Format& format);

/* The raster must be rewritten before the converter reads it. */
bool rewritesRaster(const Rules& rules);
/* The pixels of source (8, 24 or 32 bits) as the script takes them, as an
   owned 32-bit raster of the same size; the source's palette is not kept. */
Result prepareRaster(const Raster& source, const Rules& rules, Raster& prepared);

/* The planes as the script writes them, from planes the converter made of
   a raster that held sourcePalette (empty unless a palette was kept). */
void finishPlanes(const Rules& rules, const SourcePalette& sourcePalette, core::Planes& planes);

/* The PNG's samples as encodePngSamples (imageio/png_writer.h) takes them,
   with the palette (red, green, blue, alpha) of Picture::kPalette. */
struct PictureSamples {
  PngColour colour = PngColour::kRgba;
  int32_t bitDepth = 8;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<RasterColor> palette;
  std::vector<uint8_t> samples;
};
/* The script's PNG of an image's uncompressed data (image.data): the
   levels extended as it extends them (a 5-bit v as v | v << 3, a 6-bit v
   as v | v << 2), ARGB8888_PREMULTIPLIED's colour premultiplied once more
   as the script does. Where the script's file is broken (RGB565A8: it
   writes no pixels) this is the image. */
Result pictureOf(const Image& image, const Format& format, PictureSamples& picture);

/* The C name the script gives a C output file: its name up to its first
   ".", every "-" as "_" (nothing else changed, so it may be no C name). */
std::string cNameOf(std::string_view outputFileName);
/* A name of [A-Za-z_][A-Za-z0-9_]*. */
bool isCIdentifier(std::string_view name);

/* Under AUTO: the first of the dot-separated parts of a file name between
   its first part and its extension that is one of the script's colour
   format names. Returns the format, or null with `named` set to one of
   kRawFormats or kUnknownFormat, or null with `named` empty when no part
   names one. */
const Format* formatNamedBy(std::string_view fileName, std::string_view& named);
/* Under AUTO otherwise: the palette format for a palette of this many
   entries (I1 up to 2, I2 up to 4, I4 up to 16, else I8). */
const Format& paletteFormatFor(size_t entries);

namespace rules {
constexpr bool consistent() {
  if (std::size(kRules) != std::size(kFormats)) return false;
  for (size_t i = 0; i < std::size(kRules); ++i) {
    const Rule& rule = kRules[i];
    const FormatRow& row = *rowOf(kFormats[i]);
    if (rule.format != kFormats[i].name) return false;
    const bool palette = row.group == kGroupPalette;
    if ((rule.premultiply == Premultiplied::kPalette) != palette) return false;
    if ((rule.picture == Picture::kPalette) != palette) return false;
    if ((rule.picture == Picture::kAlpha) != (row.group == kGroupPacked)) return false;
    const bool flattened = rule.colour == Colour::kFlattened || rule.colour == Colour::kFlattenedLuminance;
    if (flattened != dropsAlpha(row)) return false;
    if (rule.premultiply == Premultiplied::kNoAlpha && !dropsAlpha(row)) return false;
    /* Only colour beside alpha premultiplies, and 5-6-5 colour by its levels. */
    const bool premultiplies = rule.premultiply != Premultiplied::kNoAlpha &&
                               rule.premultiply != Premultiplied::kUnsupported;
    if (premultiplies && kFormats[i].premultiply != Premultiply::kFlag) return false;
    if ((rule.premultiply == Premultiplied::kLevels) && !rule.rgb565) return false;
    if (rule.rgb565 && kFormats[i].bitsPerPixel != 16 && kFormats[i].bitsPerPixel != 24) return false;
  }
  return true;
}
static_assert(consistent(),
              "one rule per format in kFormats' order; palettes premultiply and render as palettes, packed alpha "
              "renders as alpha, exactly the formats without alpha flatten, premultiplying formats carry the flag");
}  // namespace rules

}  // namespace lvgl::script
