/* PNG decoding with libpng into a Raster that owns its rows (top-down,
   padded to 4 bytes with zeros). The request's rule (decode_request.h) says
   which files decode:
     kBatchRule       8-bit RGB (24 bits) or RGBA (32 bits) without a PLTE
                      chunk; every other file is refused.
     kEveryValidFile  every valid colour type and depth: grey, grey + alpha,
                      palette, RGB, RGBA at 1 to 16 bits, interlaced or not;
                      an alpha channel or a tRNS chunk makes 32 bits, the
                      rest 24; 16-bit samples rounded to 8.
   Alpha is kept as stored (not premultiplied). With keepIndices a palette
   file also hands back its PLTE entries (alphas from tRNS) and indices in
   Raster::sourcePalette, its rows the same as without; an index past the
   PLTE entries is refused then (expanded, libpng makes it opaque black).
   Results: 0; kResultFileError cannot open;
   1 refused (outside the rule, larger than the file could hold or than the
   decoded-size limit, or a libpng error such as a corrupt or truncated file);
   kResultOutOfMemory out of memory. On failure the raster is empty and the result names
   the cause. */
#pragma once

#include <cstdio>

#include "decode_request.h"
#include "messages.h"
#include "raster.h"

/* The file at path, under the batch rule. */
Result readPngImage(Raster& raster, const char* path);
/* An open stream as request asks; name appears in causes. */
Result decodePngTrueColour(Raster& raster, FILE* stream, const char* name, DecodeRequest request);
