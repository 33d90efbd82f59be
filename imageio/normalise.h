/* Turns every accepted input into a true-colour BMP file next to it, whose
   name goes into outputPath (a buffer of outputSize bytes):
     - convertPngToBmp:   8-bit RGB/RGBA PNG -> "<stem>.bmp" (24/32-bit)
     - convertJpegToBmp:  3-component JPEG   -> "<stem>.bmp" (32-bit, alpha 255)
     - makeTrueColorBmp:  indexed BMP        -> "<stem>_NP_.bmp" (24-bit)
   Results: 0; 1 refusal (unsupported or corrupt input); 1027 file error;
   1034 inconsistent biSizeImage; 1040 out of memory; 1041 name too long.
   Nothing is written on failure before the decode succeeded. Each failure
   whose cause stdout does not show gets one reportCause line on stderr. */
#pragma once

#include <cstddef>
#include <cstdio>

#include "png_reader.h"
#include "raster_image.h"

int convertPngToBmp(const char* inputPath, char* outputPath, size_t outputSize);
int convertJpegToBmp(const char* inputPath, char* outputPath, size_t outputSize);
int makeTrueColorBmp(const char* inputPath, char* outputPath, size_t outputSize);

/* The same true-colour records decoded from an open stream into dib, for
   callers that keep them in memory (encodeBmpFile gives the file's bytes).
   dib is a fresh DibImage; name appears in causes. A PNG decodes under the
   rule accept names (png_reader.h); convertPngToBmp keeps the batch rule. */
int decodePngTrueColour(DibImage& dib, FILE* stream, const char* name, PngAccept accept);
int decodeJpegTrueColour(DibImage& dib, FILE* stream, const char* name);
int decodeIndexedTrueColour(DibImage& dib, FILE* stream, const char* name);
