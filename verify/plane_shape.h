/* Internal to the verify module: how one unit of each print unit holds its
   value V in the converted plane and in the listed array, and the byte
   extents of a converted image's planes as its format and geometry give
   them. Pure functions; nothing here owns memory. */
#pragma once

#include <cstdint>

#include "converted_image.h"
#include "format_table.h"
#include "messages.h"

/* The bytes of one unit and the bit shift of V that each of them holds. */
struct UnitShifts {
  uint32_t bytes;
  uint8_t shift[4]; /* byte i holds (V >> shift[i]) & 0xFF */
};

struct UnitLayout {
  UnitShifts converted;
  uint32_t listedBytes;   /* bytes of a unit in the array */
  bool listedAsConverted; /* the array lists the converted bytes in either byte order */
};

/* The layout of a PrintUnit's unit; kNone has none (0 bytes). */
const UnitLayout& unitLayoutOf(PrintUnit unit);
/* The shifts of a unit in a plane of the given layout. */
UnitShifts unitShiftsIn(const UnitLayout& unit, PlaneLayout layout);
PlaneLayout listedLayout(int32_t byteOrder);

inline uint32_t readUnit(const uint8_t* at, const UnitShifts& shifts) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < shifts.bytes; ++i) value |= static_cast<uint32_t>(at[i]) << shifts.shift[i];
  return value;
}

/* The image plane of a format as parts: a palette table of entries, then a
   body of units in rows. Sizes are for the layout asked. */
struct ImageShape {
  const UnitLayout* entry; /* palette entries; null without a table */
  uint64_t tableBytes;
  const UnitLayout* unit;  /* units of the body (bytes for palettes and packed planes) */
  uint64_t rowBytes;       /* bytes from one row of the body to the next */
  uint64_t bodyBytes;      /* whole units only */
  uint64_t total() const { return tableBytes + bodyBytes; }
};

/* The image plane's shape in `layout`; fails (1, about no file) for an
   unknown format, a format without an image plane, or a geometry that is
   negative, smaller than the picture or over 4 GiB. */
Result imageShapeOf(const ConvertedImage& image, PlaneLayout layout, ImageShape& shape);
/* width x height: the bytes of a separate alpha plane. */
uint64_t alphaPlaneBytes(const ConvertedImage& image);
