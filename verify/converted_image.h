/* The converted data of one image as the verifier and the preview read it:
   its format, picture and row geometry, its planes and how their bytes are
   laid out. A view: the caller owns every byte and keeps it alive while a
   check or a preview runs. */
#pragma once

#include <cstdint>
#include <span>

/* How the bytes of a plane hold its values. */
enum class PlaneLayout : uint8_t {
  kConverted,    /* as the converters leave it in memory: a 16-bit value low
                    byte first, a 32-bit value V as bits 16-23, 24-31, 0-7,
                    8-15, RGB888+A8 in such 32-bit units, a 24-bit value low
                    byte first, a palette entry A R G B (A 0xFF in the
                    tables without alpha; RGB565 entries as 16-bit values) */
  kListedBig,    /* as the uncompressed arrays list it in byte order 0 */
  kListedLittle, /* ... in byte order 1 (docs/formats.md, "Byte order") */
};

struct ConvertedImage {
  int32_t format = 0;   /* OutputFormat code */
  int32_t width = 0;    /* pixels of the picture per row */
  int32_t height = 0;   /* rows */
  int32_t rowUnits = 0; /* units per padded image row (RowGeometry::rowUnits) */
  int32_t rowBytes = 0; /* bytes per padded row of a packed plane (RowGeometry::rowBytes) */
  /* The image plane: the palette table and then the index rows (each row
     starts on a byte), rows of rowUnits units, or packed rows of rowBytes
     bytes. Empty for the colour-only formats. May be longer than the
     geometry needs (the converter's whole buffer); the rest is not read. */
  std::span<const uint8_t> image;
  /* width x height alpha bytes for the formats with a separate alpha plane;
     "-A8" has none (its alpha array is the image plane). */
  std::span<const uint8_t> alpha;
  PlaneLayout layout = PlaneLayout::kConverted;
  bool littleBitOrder = false; /* packed planes: the first pixel of a byte in its low bits */
  uint32_t colour = 0;         /* the record's colour: RGB565 for "-8", 0xRRGGBB for "-888_C" */
};
