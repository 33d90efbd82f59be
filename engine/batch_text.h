/* The one table of what a batch run prints on stdout, and its printer.
   Codes 512-529 are printed as "Error: <text>", every other code as
   "Error: <number>"; each other stdout line of a run is a BatchText row,
   printed through printText. Used only by the batch front end. */
#pragma once

#include "messages.h"

/* The lines of a run's stdout other than the code messages; each row's
   comment names the arguments printText takes for it. */
enum class BatchText : int {
  kBanner,                   /* none: the first line of every run */
  kUsage,                    /* const char* program name: the usage text */
  kError,                    /* const char* text: "Error: <text>" */
  kErrorNumber,              /* int code */
  kStrideBelowOne,           /* int32_t StrideAlign value */
  kCompressionUnknown,       /* const char* code text */
  kCompressionNotForFormat,  /* const char* code text, const char* format option */
  kCannotReadImage,          /* none */
  kNotSameBitCount,          /* none */
  kColourDepth,              /* int bit count of the converted BMP */
  kHeaderSize,               /* unsigned biSize below 40 */
  kFileDone,                 /* const char* file name */
  kFileFailed,               /* const char* file name */
};

/* Prints the row's line on stdout with its arguments. */
void printText(BatchText text, ...);

/* Prints "Error: %s\n" with the table text for 512..529, else "Error: %d\n". */
void printMessage(int code);
