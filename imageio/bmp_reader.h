/* Reads and validates a BMP file into a RasterImage with its palette.
   Results: 0, -1 (cannot open), -2 (first two bytes unreadable), -10 (bad
   signature, header cut short, biSize not 40/12 (V4/V5 headers included),
   biClrUsed above 256, colour table cut short), -3 (bit count not
   1/4/8/24/32), -20 (compressed, pixel data cut short), -30 (a top-down file,
   a size that overflows or whose pixel rows could not fit in the file, a
   failed allocation). The image is handed back (caller owns it) once the
   headers have passed, also with a late -10/-20. Each failure's result
   names its cause. With BmpPixels::kCheckOnly the rows are only
   checked to lie in the file (same results) and the image has no pixels
   (empty), for callers that need the headers and palette alone.
   Under InputAccept::kEveryValidFile (decode_request.h) the reader also
   takes information headers of more than 40 bytes (56, V4, V5: parsed for
   their first 40, the colour table after them), top-down rows, RLE8 or
   RLE4 pixel data (bmp_rle.h; checked whole in both modes), with -20 for a
   fault of the runs and -30 for a picture they declare too large, and 16-
   and 32-bit bit-field pixels (BI_BITFIELDS, BI_ALPHABITFIELDS, 16-bit
   BI_RGB: bmp_bitfields.h), with -10 for masks it refuses (checked in both
   modes); their image has the depth they decode to (24 bits, rows decoded
   through the masks; 32 with an alpha mask, not decoded). */
#pragma once

#include <cstdio>

#include "decode_request.h"
#include "messages.h"
#include "raster_image.h"

enum BmpReadResult : int {
  kBmpOk = 0,
  kBmpCannotOpen = -1,
  kBmpNoSignature = -2,
  kBmpBadHeader = -10,
  kBmpBadBitCount = -3,
  kBmpBadPixelData = -20,
  kBmpUnusableSize = -30
};

enum class BmpPixels { kDecode, kCheckOnly };

Result readBmpImage(const char* path, RasterImagePtr& image, BmpPixels pixels = BmpPixels::kDecode,
                    InputAccept accept = InputAccept::kBatchRule);
/* The same from an open stream (a file or fmemopen); name appears in causes. */
Result readBmpStream(FILE* stream, const char* name, RasterImagePtr& image, BmpPixels pixels, InputAccept accept);
