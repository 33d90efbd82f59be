/* Palette index conversion: maps each 24/32-bit source pixel to the nearest
   palette entry (squared distance, ties to the lowest index) and packs the
   indices 8, 4 or 1 bits per pixel, rows top-down, each row starting on a byte
   boundary. Returns the index bytes written, or -1 after printing 519/520,
   or -1 (result 1 for the pipeline) when the pixel area would pass dataEnd. */
#pragma once

#include <cstdint>

#include "raster_image.h"
#include "source_header.h"

int32_t findNearestPaletteEntry(RasterColor color, int32_t bitCount, const RasterColor* entries,
                                int32_t count);

int32_t convertPalettePixels(const SourceBitmapInfo& source, int32_t format,
                             const uint8_t* pixelData, const uint8_t* dataEnd, uint8_t* out,
                             const RasterImage& image);
