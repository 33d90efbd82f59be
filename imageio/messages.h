/* Result codes and the Result every layer returns: failures are these
   integer codes (0 is success) with their cause, and nothing below the front
   ends prints; result_texts.h holds what each code says, in the batch run's
   words and in convert's. */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

/* What a notice-telling call tells besides its code (result_texts.h says
   each): the kind and its value. */
enum class Notice;
struct NoticeEvent {
  Notice notice;
  int value;
};

/* The one shape of a result, through every layer: the code (0 success, a
   ResultCode, or a reader's own named codes), the cause in words when the
   code alone does not tell it (a libpng message, an errno text), the name
   of the file the cause is about, and the notices the call told on the way,
   in order, for the batch run's stdout. Lower layers return it; front ends
   print it (result_texts.h holds what codes and notices say). */
struct Result {
  int code = kResultOk;
  std::string file;    /* what cause is about (a file, or an array of one); empty when there is none */
  std::string cause;   /* empty: the code says it */
  int64_t offset = -1; /* where in file the cause lies, when it points at a byte (a first difference) */
  std::vector<NoticeEvent> notices;

  bool ok() const { return code == kResultOk; }
  /* This result with code (a failure's, or 0), keeping what was told. */
  Result& with(int newCode) {
    code = newCode;
    return *this;
  }
  /* Records the cause of a failure (the first one told stays). */
  Result& because(std::string_view about, std::string_view text) {
    if (cause.empty()) {
      file = about;
      cause = text;
    }
    return *this;
  }
  Result& tell(Notice notice, int value = 0) {
    notices.push_back({notice, value});
    return *this;
  }
  /* Takes another call's notices and cause (for a call made on the way),
     and its code. */
  Result& take(const Result& other) {
    notices.insert(notices.end(), other.notices.begin(), other.notices.end());
    if (!other.cause.empty()) because(other.file, other.cause);
    code = other.code;
    return *this;
  }
};

/* A failure with its cause about file. */
inline Result failure(int code, std::string_view file = {}, std::string_view cause = {}) {
  Result result;
  result.code = code;
  if (!cause.empty()) result.because(file, cause);
  return result;
}
