/* Direct-colour conversion: a raster's pixels (8/24/32-bit) into 8-, 16-,
   24- and 32-bit-unit, YUV 4:2:2, luminance and colour-plus-alpha formats, with optional
   premultiplication and dither (a 4x4 ordered one, or error diffusion in
   serpentine order to each channel's nearest level), rows top-down and
   padded to rowUnits. Writes straight into the caller's buffers (error
   diffusion alone allocates, its rows of error). Returns 0 with the bytes written to out in written, or code
   kMsgUnsupportedColorFormat, kMsgUnsupportedConvertFormat, kMsgFileSizeSmall or kMsgYuvOddWidth, or 1 for a too-small
   out buffer; prints nothing.

   Output units: a 16-bit unit is stored low byte first, and so is a 24-bit
   one; a 32-bit value as two 16-bit units, high half first (bytes: bits
   16-23, 24-31, 0-7, 8-15); an 8-bit unit as its byte; a YUV
   pair as one 32-bit unit low byte first (bytes U, Y1, V, Y2). YUV rows are
   padded with zero 16-bit units, the others with zero units of their own.
   "-A8" is no direct format (kMsgUnsupportedConvertFormat): alpha_plane packs it. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "dither.h"
#include "messages.h"
#include "raster.h"
#include "source_header.h"

struct DirectColourOptions {
  bool premultiply;  /* "PremultipliedAlpha" is exactly "yes" */
  /* kOrdered: the 4x4 pattern, on the formats whose table row says so (the
     batch command's switch, a bool, chooses it at full strength);
     kFloydSteinberg, kAtkinson: every format that stores a colour channel in
     fewer than 8 bits. No error reaches or leaves a pixel of alpha 0. */
  DitherChoice dither;
  /* 0xRRGGBB: formats that drop alpha show each pixel flattened onto this
     colour by its alpha; -1: they keep the stored colour. */
  int32_t background = -1;
};

/* Every source byte read lies in the raster's stored rows (else kMsgFileSizeSmall). out
   holds outSize bytes; the rows need pixelUnit x rowUnits x height of them
   (1 otherwise). alphaOut receives width x height bytes for codes 4, 5, 18
   and 19 (1 when it is null there). alphaUsed: 1 when the image carries
   meaningful alpha. Negative width or height returns 1. */
Result convertDirectPixels(const Raster& source, const RowGeometry& geometry, const DirectColourOptions& options,
                           uint8_t* out, size_t outSize, uint8_t* alphaOut, int32_t& alphaUsed, int32_t& written);

/* Pixels as (R << 16) | (G << 8) | B; result (Y2 << 24) | (V << 16) | (Y1 << 8) | U. */
uint32_t packYuv422Pair(uint32_t first, uint32_t second);
