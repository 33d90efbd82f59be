/* JPEG decoding with libjpeg, from an in-memory copy of the file, into a
   32-bit Raster that owns its rows (top-down; blue, green, red, alpha 255).
   Results: 0; kResultFileError cannot open; kResultOutOfMemory out of memory; 1 refused (the file
   could not be read whole, not 3 components, larger than the decoded-size
   limit, or a libjpeg error or data-damaging warning such as a corrupt or
   truncated stream). On failure the raster is empty and the result
   names the cause. */
#pragma once

#include <cstdio>

#include "messages.h"
#include "raster.h"

Result readJpegImage(Raster& raster, const char* path);
/* An open stream; name appears in causes. */
Result decodeJpegTrueColour(Raster& raster, FILE* stream, const char* name);
