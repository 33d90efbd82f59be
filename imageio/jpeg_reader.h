/* JPEG decoding with libjpeg, from an in-memory copy of the file, into a
   24-bit bottom-up DibImage (blue, green, red; rows padded to 4 bytes with
   zeros). Results: 0; 1027 cannot open; 1040 out of memory; 1 refused (the
   file could not be read whole, not 3 components, larger than the
   decoded-size limit, or a libjpeg error or data-damaging warning such as a
   corrupt or truncated stream). On failure pixels stays null; the cause goes
   to stderr. */
#pragma once

#include "raster_image.h"

/* Into a fresh DibImage. decodeJpegTrueColour (normalise.h) decodes the
   same rows straight into 32 bits, alpha 255, under the same limit. */
int readJpegImage(DibImage& dib, const char* path);
