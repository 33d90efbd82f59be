/* Result codes and the message printer. Every layer reports failures as these
   integer codes (0 is success); codes 512-529 have texts and are printed as
   "Error: <text>", every other code as "Error: <number>". Lives at the bottom
   of the stack so that readers and converters print with the same words as
   the engine. */
#pragma once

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

/* Prints "Error: %s\n" with the table text for 512..529, else "Error: %d\n". */
void printMessage(int code);

/* One line on stderr naming the file and the cause of a failure that stdout
   does not explain (a libpng or libjpeg message, an errno text). */
void reportCause(const char* file, const char* cause);
