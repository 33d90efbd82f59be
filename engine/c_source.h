/* Generated C source: the preamble, the image and alpha arrays (plain or
   run-length coded), the T_IMAGE_INF record and the header that declares it.
   Every writer prints through the caller's TextOut and reads the job's
   buffers; the job keeps ownership (encodedBuffer is replaced here). Results:
   0; 1 for a plane the job cannot supply, a size product over 32 bits or a
   coded plane that would be empty; 518 when encodedBuffer cannot be
   allocated; 1041/1045 for a declaration over 255 bytes; 522 when the header
   file cannot be created, 1027 when it cannot be written. Write failures of the TextOut are the caller's to
   check (flush). */
#pragma once

#include <cstdint>

#include "conversion_job.h"
#include "text_out.h"

/* job.identifier, the C name stem: the first identifierLength bytes of
   baseName, each outside [A-Za-z0-9_] as "_". */
void fillIdentifier(ConversionJob& job);
/* "#include" line and the comment lines; fills job.identifier from baseName
   (bytes outside [A-Za-z0-9_] become "_"). */
int writeSourcePreamble(ConversionJob& job, TextOut& out);
/* "image_" array, uncompressed; adds the printed bytes to imageDataSize. */
int writePlainImage(ConversionJob& job, TextOut& out);
/* "image_" array coded as the flags select; sets imageDataSize, countBytes
   and (Vantrel streams other than RGB888+A8) compressionRatio. */
int writeCompressedImage(ConversionJob& job, uint32_t flags, TextOut& out);
/* "alpha_" array, uncompressed: the alpha plane, or for "-A8" the packed
   rows of pixelBuffer; adds to alphaDataSize. */
int writePlainAlpha(ConversionJob& job, TextOut& out);
/* "alpha_" array (plain char) as an RLE8 stream with 1- or 3-byte counts. */
int writeCompressedAlpha(ConversionJob& job, uint32_t flags, TextOut& out);
/* "img_inf_" record; writes the header file first. */
int writeInfoRecord(ConversionJob& job, uint32_t flags, TextOut& out);
/* baseName + ".bmp.h" with the banner and the declaration, written into
   header (the caller commits it with the file's other outputs). A file that
   cannot be created prints 522 and returns 522; a failed write 1027. */
int writeHeaderFile(OutputFile& header, const char* baseName, const char* declaration);
