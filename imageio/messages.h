/* Result codes and the one table of what a batch run prints on stdout. Every
   layer reports failures as these integer codes (0 is success); codes
   512-529 have texts and are printed as "Error: <text>", every other code as
   "Error: <number>". Each other stdout line of a run is a BatchText row,
   printed through printText. Only the batch front end prints; the layers
   below return these codes. */
#pragma once

#include <cstdint>

enum ResultCode : int {
  kResultOk = 0,
  kResultRefused = 1,               /* refused argument, failed conversion or write */
  kResultBadBitCount = 7,           /* source bit count not 32, 24, 8, 4 or 1 */
  kMsgNoError = 512,
  kMsgGeneralError = 513,
  kMsgUnsupportedImageFormat = 514,
  kMsgIllegalFormatOption = 515,
  kMsgCannotOpenInput = 516,
  kMsgCannotCreateOutput = 517,
  kMsgAllocationFailed = 518,
  kMsgUnsupportedColorFormat = 519,
  kMsgUnsupportedConvertFormat = 520,
  kMsgCannotCreateAlphaFile = 521,
  kMsgCannotCreateImageFile = 522,
  kMsgCannotCreateListFile = 523,
  kMsgCannotSetEndianness = 524,
  kMsgCannotReadStream = 525,
  kMsgCompressedImage = 526,
  kMsgFileSizeSmall = 527,
  kMsgYuvOddWidth = 528,
  kMsgWidthTooBig = 529,
  kResultFileError = 1027,          /* open, read, write or close failed */
  kResultBadSizeImage = 1034,       /* biSizeImage neither 0 nor rows x stride */
  kResultOutOfMemory = 1040,
  kResultTextTooLong = 1041,        /* a text did not fit its buffer */
  kResultNotFound = 1045            /* switch absent or without value; formatted text too long */
};

/* A code with the bytes written on success (0 when code is not kResultOk). */
struct WrittenResult {
  int code;
  int32_t written;
};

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

/* One line on stderr naming the file and the cause of a failure that stdout
   does not explain (a libpng or libjpeg message, an errno text). */
void reportCause(const char* file, const char* cause);
