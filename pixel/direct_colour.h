/* Direct-colour conversion: true-colour BMP pixels (8/24/32-bit, bottom-up)
   into 16-bit, 32-bit-unit, YUV 4:2:2 and colour-plus-alpha formats, with
   optional premultiplication and 4x4 ordered dither, rows flipped top-down and
   padded to rowUnits. Writes straight into the caller's buffers (no
   allocation). Returns the bytes written to out, or -1 after printing 519,
   520, 527 or 528 (a too-small out buffer returns -1 silently). */
#pragma once

#include <cstddef>
#include <cstdint>

#include "source_header.h"

struct DirectColourOptions {
  bool premultiply;  /* "PremultipliedAlpha" is exactly "yes" */
  bool dither;       /* the run's dithering switch */
};

int32_t convertDirectPixels(const SourceBitmapInfo& source, const RowGeometry& geometry,
                            const DirectColourOptions& options, const uint8_t* pixelData,
                            const uint8_t* dataEnd, uint8_t* out, size_t outSize,
                            uint8_t* alphaOut, int32_t& alphaUsed);

/* Pixels as (R << 16) | (G << 8) | B; result (Y2 << 24) | (V << 16) | (Y1 << 8) | U. */
uint32_t packYuv422Pair(uint32_t first, uint32_t second);
