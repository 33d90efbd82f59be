/* Binary outputs and the list file: the 16-bit preview bitmap, the raw data
   file (exactly the bytes the C arrays would list, so compressed planes are
   stored as their coded bytes), the information record and the line of
   rle_compress.lst. The job's streams and buffers stay the caller's. Results:
   0; 1 for a plane or size the record or bitmap cannot hold; 518 from an
   encoder buffer; 523 when the list file cannot be opened (printed here);
   1027 when a write or close fails. */
#pragma once

#include <cstdint>

#include "conversion_job.h"

/* Source header up to pixelOffset, patched to 16 bits per pixel with full
   32-bit width and height, then bottom-up rows of width pixels read at
   rowBytes stride, each padded with 0xFF to 4 bytes. 16-bit formats only. */
int writeConvertedBitmap(ConversionJob& job);
/* Image array bytes (plain or coded, as the flags select) to outputStream. */
int writeRawImage(ConversionJob& job, uint32_t flags);
/* Alpha array bytes (plain or coded) to outputStream. */
int writeRawAlpha(ConversionJob& job, uint32_t flags);
/* 0, or 1 with a stderr line when the output width, height, format or
   count bytes do not fit the information record's 16- and 8-bit fields. */
int checkRecordFields(const ConversionJob& job);
/* 40 bytes with longRecord, else 24, to the information file. */
int writeInfoFile(ConversionJob& job);
/* "%s,%.1f%%\n" with fileName and compressionRatio to
   outputDirectory/rle_compress.lst; the first list of a run is emptied. */
int appendListLine(ConversionJob& job, const char* outputDirectory);

/* Reverses the bytes of every field of a 40-byte information record. */
void swapInfoRecord(uint8_t* record);
bool fitsIn16Bits(uint32_t value);
bool fitsIn8Bits(uint32_t value);
