/* BMP files to and from DibImage records, and the transform that makes an
   indexed record true-colour (24-bit, through the colour table). The record
   owns its buffers (raster_image.h); the transform replaces them whole.
   Results: 0; 1 refused (not a BMP, unsupported depth or layout, an index
   past the colour table, sizes that overflow or do not fit the file); kResultFileError
   file error; kResultBadSizeImage biSizeImage neither 0 nor rows x stride; kResultOutOfMemory out of
   memory. The file functions' results name the cause of a failure and the
   file; the transform's, which knows no file, are about none.
   Under InputAccept::kEveryValidFile (decode_request.h) the loaders also
   take RLE8 and RLE4 pixel data (bmp_rle.h: the record holds the rows of
   the uncompressed file, biCompression 0), top-down rows (turned over:
   the record's rows are bottom-up and biHeight positive) and 16- or 32-bit
   bit-field pixels (bmp_bitfields.h: BI_BITFIELDS, BI_ALPHABITFIELDS and
   16-bit BI_RGB; the record holds 24-bit rows, or 32-bit ones with the
   alpha mask's alpha, biCompression 0), and refuse every other compression
   (1); the batch rule leaves compression, direction and depth to the BMP
   reader (bmp_reader.h) that checks its inputs first. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "decode_request.h"
#include "messages.h"
#include "raster.h"
#include "raster_image.h"

/* Decoded images above this many bytes are refused before allocation. */
constexpr uint64_t kMaxDecodedImageBytes = uint64_t{1} << 30;

/* Unpacks 1-, 2-, 4- or 8-bit indices of one row, most significant bits first. */
struct IndexBitReader {
  int shift;
  int resetShift;
  uint32_t mask;
  int step;
  const uint8_t* current;
  const uint8_t* rowEnd;   /* the caller guarantees the row holds every index asked for */

  int beginIndices(int bits);                               /* 0 */
  int beginRow(const uint8_t* rowBegin, const uint8_t* end); /* 0 */
  int nextIndex(uint32_t& index);                           /* 0 */
};

/* Into a fresh DibImage; on failure pixels is null. A 12-byte core header is
   read with its own layout; the record always carries a 40-byte header
   (biSize 40). */
Result loadBmpFile(DibImage& dib, const char* path, InputAccept accept = InputAccept::kBatchRule);
/* targetBits must be 24; a record without palette passes through unchanged.
   The copy has no colour table, so biClrUsed and biClrImportant become 0.
   With kept, an expanded record's colour table (opaque entries) and indices
   (rows top-down) go there too (raster.h SourcePalette); it is left as it
   was on failure and for a record without palette. */
Result expandIndexedToRgb24(DibImage& dib, int targetBits, SourcePalette* kept = nullptr);
/* The same from an open stream (a file or fmemopen); name appears in causes. */
Result loadBmpStream(DibImage& dib, FILE* stream, const char* name, InputAccept accept);
/* A 24- or 32-bit record written whole as a BMP file through an OutputFile
   (a failed write leaves the previous file, if any, untouched); other depths
   are refused (1). */
Result saveBmpFile(const DibImage& dib, const char* path);
/* The file a 24- or 32-bit raster's BMP copy starts with, up to its pixels:
   file header and a 40-byte information header giving only the size, depth
   and biSizeImage (rows x stride); 1 with its cause (about no file) for
   another depth. */
Result bmpHeaderOf(const Raster& raster, std::vector<uint8_t>& header);
/* A true-colour copy: header (bmpHeaderOf's, or the one
   decodeIndexedTrueColour gives) and the raster's rows, bottom row first,
   as one BMP file written through an OutputFile (a failed write leaves the
   previous file, if any, untouched). */
Result saveBmpCopy(const char* path, std::span<const uint8_t> header, const Raster& raster);
/* An indexed BMP (one with a colour table) from an open stream, loaded
   under request.accept and expanded to 24 bits into raster (a bottom-up
   view of rows it owns), with the headers of the file its batch copy has;
   name appears in causes. With request.keepIndices an indexed file (up to
   8 bits) also leaves its colour table (opaque entries) and indices in
   raster.sourcePalette (raster.h). */
Result decodeIndexedTrueColour(Raster& raster, std::vector<uint8_t>& header, FILE* stream, const char* name,
                               DecodeRequest request);
