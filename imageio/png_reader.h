/* PNG decoding with libpng into a Raster that owns its rows (top-down,
   padded to 4 bytes with zeros). Two rules say which files decode:
     kBatchRule        8-bit RGB (24 bits) or RGBA (32 bits) without a PLTE
                       chunk; every other file is refused.
     kEveryColourType  every valid colour type and depth: grey, grey + alpha,
                       palette, RGB, RGBA at 1 to 16 bits, interlaced or not;
                       an alpha channel or a tRNS chunk makes 32 bits, the
                       rest 24; 16-bit samples rounded to 8.
   Alpha is kept as stored (not premultiplied). Results: 0; kResultFileError cannot open;
   1 refused (outside the rule, larger than the file could hold or than the
   decoded-size limit, or a libpng error such as a corrupt or truncated file);
   kResultOutOfMemory out of memory. On failure the raster is empty and the result names
   the cause. */
#pragma once

#include <cstdio>

#include "messages.h"
#include "raster.h"

enum class PngAccept { kBatchRule, kEveryColourType };

/* The file at path, under the batch rule. */
Result readPngImage(Raster& raster, const char* path);
/* An open stream under the rule accept; name appears in causes. */
Result decodePngTrueColour(Raster& raster, FILE* stream, const char* name, PngAccept accept);
