/* Packed alpha planes ("-A8", "-A4", "-A1", a2): one value per pixel of a
   24- or 32-bit raster (its alpha or its luminance, as the caller's rule
   says), narrowed to the format's 8, 4, 2 or 1 bits (its top bits) and
   packed into the caller's buffer, top row first. Results: 0, or 1 for a source of
   another bit count, a format that is not a packed plane, an empty picture or
   a buffer shorter than the rows. Allocates and prints nothing. */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "coverage.h"
#include "messages.h"
#include "raster.h"
#include "source_header.h"

/* The value is the pixel's coverage, by the rule. The first pixel of a byte lies
   in its most significant bits, or with littleBitOrder in its least
   significant ones. The raster's whole rows must lie in its stored span.
   Each output row takes geometry.rowBytes bytes and starts on a
   byte; plane receives height x rowBytes bytes, all written, the bits after
   the picture's width 0. Nothing is written when the result is 1. */
Result packAlphaPlane(const Raster& source, const RowGeometry& geometry, Coverage coverage, bool littleBitOrder,
                      std::span<uint8_t> plane);

/* The 8-bit value each pixel of a 24- or 32-bit raster gives by the rule
   (before narrowing): width x height bytes, rows top-down, into values.
   Results: 0, or 1 for a source of another bit count, an empty picture or
   rows outside its stored span. */
Result alphaPlaneValues(const Raster& source, Coverage coverage, std::vector<uint8_t>& values);
