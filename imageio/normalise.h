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

int convertPngToBmp(const char* inputPath, char* outputPath, size_t outputSize);
int convertJpegToBmp(const char* inputPath, char* outputPath, size_t outputSize);
int makeTrueColorBmp(const char* inputPath, char* outputPath, size_t outputSize);

