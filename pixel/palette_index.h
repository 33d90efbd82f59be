/* Palette index conversion: maps each 24/32-bit source pixel to the nearest
   palette entry (squared distance, ties to the lowest index) and packs the
   indices 8, 4 or 1 bits per pixel, rows top-down, each row starting on a byte
   boundary, the first pixel of a byte in its most significant bits. Returns
   0 with the index bytes written in written, or code kMsgUnsupportedColorFormat, kMsgUnsupportedConvertFormat or
   kMsgFileSizeSmall (kMsgFileSizeSmall: the source rows, height x stride from pixelData, would pass dataEnd; nothing is
   read then), or 1 when width x height passes int32; prints nothing. Writes only into out, which holds width x height
   bytes. */
#pragma once

#include <cstdint>
#include <span>

#include "messages.h"
#include "raster.h"
#include "raster_image.h"

/* Index 0 .. count - 1 of the nearest entry, 0 when count <= 0. The alpha
   term counts only when bitCount is not 24. */
int32_t findNearestPaletteEntry(RasterColor color, int32_t bitCount, const RasterColor* entries,
                                int32_t count);

/* Codes 6 and 12 search 256 entries, 7 searches 16, 8 searches 2 of
   palette. Pixels match by red, green and blue only: the output table
   carries no per-entry alpha, so a 32-bit pixel's alpha byte is skipped. */
Result convertPalettePixels(const Raster& source, int32_t format, uint8_t* out, const RasterColor* palette,
                            int32_t& written);
/* Indices already chosen (a source's own, one byte per pixel, rows
   top-down, each below the format's entry count) packed as
   convertPalettePixels packs them. Results: 0; kMsgUnsupportedConvertFormat
   for a format that is no palette format; 1 when indices holds other than
   width x height values, one is out of range, or width x height passes
   int32. */
Result packPaletteIndices(std::span<const uint8_t> indices, int32_t width, int32_t height, int32_t format,
                          uint8_t* out, int32_t& written);
