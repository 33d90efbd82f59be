/* PNG decoding with libpng into a bottom-up DibImage: 8-bit RGB becomes 24
   bits, 8-bit RGBA 32 bits (alpha unchanged), rows padded to 4 bytes with
   zeros. Results: 0; 1027 cannot open; 1 refused (16-bit, grey, palette, RGB
   with a suggested palette, larger than the decoded-size limit, or a libpng
   error such as a corrupt or truncated file); 1040 out of memory. On failure
   biWidth and biHeight are 0 and pixels is null; the cause goes to stderr. */
#pragma once

#include "raster_image.h"

/* Into a fresh DibImage. */
int readPngImage(DibImage& dib, const char* path);
