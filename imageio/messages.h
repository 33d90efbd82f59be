/* Result codes: every layer reports failures as these integer codes (0 is
   success) and prints nothing on stdout; the batch front end prints them
   (engine/batch_text.h). Codes 512-529 have texts there. The one stderr
   reporter for causes that stdout does not explain lives here too. */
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

/* One line on stderr naming the file and the cause of a failure that stdout
   does not explain (a libpng or libjpeg message, an errno text); while a
   CauseCapture is alive on the calling thread, handed to its sink instead. */
void reportCause(const char* file, const char* cause);

/* The stderr line itself, whatever capture is alive (for a front end's sink). */
void printCause(const char* file, const char* cause);

/* Where a library caller wants causes to go instead of stderr. */
class CauseSink {
 public:
  virtual ~CauseSink() = default;
  virtual void cause(const char* file, const char* cause) = 0;
};

/* Routes this thread's reportCause calls to sink until it goes out of scope
   (the previous capture, if any, is restored then). */
class CauseCapture {
 public:
  explicit CauseCapture(CauseSink& sink);
  ~CauseCapture();
  CauseCapture(const CauseCapture&) = delete;
  CauseCapture& operator=(const CauseCapture&) = delete;

 private:
  CauseSink* previous_;
};
