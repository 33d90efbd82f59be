/* BMP run-length pixel data (BI_RLE8 at 8 bits, BI_RLE4 at 4 bits:
   BmpHeader::runLength) decoded into the rows an uncompressed file of the
   same picture stores, so that each BMP reader goes on as for such a file.

   The data is a sequence of two-byte codes from the file's pixel offset to
   its end (to biSizeImage bytes when that is not 0):
     n > 0, v       a run of n pixels: RLE8 n times v; RLE4 the two nibbles
                    of v in turn, the high one first
     0, 0           end of line: the next stored row, from its first pixel
     0, 1           end of bitmap: the data ends here
     0, 2, dx, dy   delta: dx pixels right and dy stored rows on
     0, n >= 3      absolute run: the n pixels follow (RLE8 n bytes, RLE4
                    n nibbles in (n + 1) / 2 bytes), padded to an even count
   Pixels that a delta or an end of line skips, or that follow the end of
   bitmap, are index 0. A row ends where the stored row does, its padding
   to 4 bytes included: encoders that code whole stored rows (ImageMagick
   does) run into the padding, whose pixels are dropped (it stays 0). A run
   or delta that passes the end of its row or the last row, an end of line
   after the last row, and data that ends before its end of bitmap (or inside
   a code or its padding) are faults: the file is refused with the cause
   naming the byte of the file the faulty code starts at.

   A few bytes of codes can declare any size (the file's length bounds only
   uncompressed rows), so a picture whose 24-bit pixels would pass
   kMaxDecodedImageBytes is refused before anything is allocated. */
#pragma once

#include <cstdint>
#include <cstdio>

#include "bmp_header.h"
#include "file_util.h"
#include "messages.h"

/* 0, or 1 (its cause about no file) when the picture a run-length header
   declares is too large to decode: its 24-bit rows would pass
   kMaxDecodedImageBytes. Allocates nothing. */
Result checkBmpRunLengthSize(const BmpHeader& header);

/* Reads the data of a run-length file (header: runLength()) from stream, of
   fileLength bytes, and decodes it into *rows: header.rows() rows of
   header.rowStride() bytes in the file's order (its first stored row first,
   the bottom one unless the file is top-down), padding bytes 0. With rows
   null the data is read and checked, and nothing else allocated. The size
   is checked first, as checkBmpRunLengthSize does. Results: 0;
   1 refused (a fault of the data, with Result::offset its byte, or a
   picture too large); kResultFileError the data cannot be read;
   kResultOutOfMemory; causes about no file. */
Result readBmpRunLength(FILE* stream, const BmpHeader& header, uint64_t fileLength, ByteBuffer* rows);
