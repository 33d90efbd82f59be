/* Palettes from true-colour pixels: a histogram of one or more 24- or
   32-bit rasters, a palette of up to 256 entries chosen for it, and the
   remapping of a raster's pixels to packed palette indices with or without
   dither. docs/quantiser.md describes the algorithm: a variance-minimising
   cut, refined by k-means, in a space where a distance is the error shown
   over black and over white (colour_metric.h), with every entry one the
   palette's stored precision can hold.

   The same histogram gives the same palette on every machine and for
   every order in which its rasters were added; a palette and a raster give
   the same indices. The histogram and the palette own their storage.
   Results: 0; kMsgUnsupportedColorFormat for a raster of another bit count,
   kMsgFileSizeSmall for rows outside its stored span (nothing is added
   then), kMsgUnsupportedConvertFormat for a format that is no palette
   format, kResultRefused for a target out of range or a palette larger
   than the format's table. Prints nothing. */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dither.h"
#include "format_table.h"
#include "messages.h"
#include "raster.h"
#include "raster_image.h"

/* The bits each entry keeps of red, green, blue and alpha (1..8; alpha 0:
   the table stores no alpha). An entry's channel is always a value such a
   channel shows, its bits repeated (RGB565's red 0x84, not 0x80), so that
   its top bits are the stored field. */
struct PalettePrecision {
  int32_t redBits = 8;
  int32_t greenBits = 8;
  int32_t blueBits = 8;
  int32_t alphaBits = 8;

  constexpr bool keepsAlpha() const { return alphaBits > 0; }
  friend constexpr bool operator==(const PalettePrecision&, const PalettePrecision&) = default;
};
inline constexpr PalettePrecision kPrecisionArgb8888 = {8, 8, 8, 8};
inline constexpr PalettePrecision kPrecisionRgb888 = {8, 8, 8, 0};
inline constexpr PalettePrecision kPrecisionRgb565 = {5, 6, 5, 0};

/* The precision of a palette format's table: RGB565 for "-16PAL256"; the
   32-bit tables store alpha, R, G, B, the alpha 0xFF but where the row says
   the entries carry it. */
constexpr PalettePrecision palettePrecisionOf(const FormatRow& format) {
  if (format.paletteAlpha) return kPrecisionArgb8888;
  return format.printUnit == PrintUnit::kPaletteEntry32 ? kPrecisionRgb888 : kPrecisionRgb565;
}

/* What a palette is made for. */
struct PaletteTarget {
  int32_t colours = 256; /* entries at most, 1..256 */
  PalettePrecision precision = kPrecisionArgb8888;
  /* A precision without alpha: 0xRRGGBB flattens every pixel onto this
     colour by its alpha (as a display without alpha would show it over
     it); -1 takes the stored colour and ignores the alpha (as the batch
     command's palette conversion does). A precision with alpha ignores it. */
  int32_t background = -1;
};

/* The entries, in ascending 0xAARRGGBB order: each one the precision holds,
   no two alike, alpha 255 without alpha bits. Every pixel of alpha 0 maps
   to one entry; when the precision keeps alpha that entry is (0, 0, 0, 0),
   kept for them alone (in a palette of at most 4 entries only when that
   loses less than letting them share the nearest other entry); an opaque
   histogram gives only opaque entries; a histogram of no more distinct
   colours (as the precision holds them) than target.colours gives exactly
   those. */
struct Palette {
  PaletteTarget target;
  std::vector<RasterColor> entries;
  int32_t transparentIndex = -1; /* the entry of alpha-0 pixels, -1 when none is */
};

/* The colours of pixels, as a target takes them, and how often each
   occurs: add one raster for its own palette, several for one they share. */
class ColourHistogram {
 public:
  explicit ColourHistogram(const PaletteTarget& target);

  /* Counts every pixel of a 24- or 32-bit raster. */
  Result add(const Raster& raster);

  const PaletteTarget& target() const { return target_; }
  int64_t pixels() const { return pixels_; }
  size_t distinctColours() const { return used_; }

  /* Every colour counted (0xAARRGGBB as the target takes it) with its
     count, in ascending colour order. */
  struct Count {
    uint32_t colour;
    uint64_t count;
  };
  std::vector<Count> counts() const;

 private:
  void count(uint32_t colour, uint64_t times);
  void grow();

  PaletteTarget target_;
  std::vector<uint32_t> colours_; /* open addressing; kNoColour marks a free slot */
  std::vector<uint64_t> times_;
  size_t used_ = 0;
  int64_t pixels_ = 0;
};

/* The palette for the histogram's target (an empty histogram: no entries). */
Result quantisePalette(const ColourHistogram& histogram, Palette& palette);

/* A palette of the given colours in their order (a palette the user
   gives, or a source's own): each taken as the target takes a pixel and held
   at its precision, so that the remapping and the table written agree;
   transparentIndex is the first entry that holds as transparent. Results:
   0; kResultRefused for a target out of range, no colours or more than
   target.colours. */
Result paletteOf(std::span<const RasterColor> colours, const PaletteTarget& target, Palette& palette);

/* The raster's pixels, read as the palette's target reads them, as indices
   of its entries packed for a palette format as convertPalettePixels packs
   them (width x height bytes at most, rows top-down, each starting on a
   byte), written in written. Without dither each pixel takes the nearest
   entry; kOrdered adds a 4x4 pattern sized to the palette's spacing;
   kFloydSteinberg and kAtkinson diffuse the error in serpentine order. A
   pixel of alpha 0, or of a colour an entry holds exactly, is drawn
   undithered: it takes no error and passes none on. */
Result remapPalettePixels(const Raster& source, const Palette& palette, DitherChoice dither, int32_t format,
                          uint8_t* out, int32_t& written);
