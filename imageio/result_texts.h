/* The one table of what every result code (messages.h) and every notice
   says, in two columns: the text a batch run prints on stdout and the words
   pixorant convert and the dialog give. A code's batch text is printed as
   "Error: <batch>" (a code without one as its number); its words stand
   where the core returned it without a cause of its own. A notice is what
   the core tells besides its result: the batch run prints its batch text
   (a printf format taking the notice's value, if any), convert and the
   dialog take its words (the same). One row per code and per notice, in
   their order; only the front ends print them. Constant data. */
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include "messages.h"

struct ResultRow {
  int code;
  const char* batch;  /* "": the batch run prints the number */
  const char* words;  /* what is wrong and, where the user can change it, what to do */
};

namespace result_texts {
/* kResultTextTooLong and kResultNotFound reach convert only from the
   record's declaration. */
inline constexpr char kLongNames[] =
    "the C names are too long for the record's declaration: use a shorter --symbol-prefix or path";
}  // namespace result_texts

inline constexpr ResultRow kResultRows[] = {
    {kResultOk, "", "done"},
    {kResultRefused, "", "the image cannot be converted to this format"},
    {kResultBadBitCount, "", "the image's bits per pixel are not 1, 4, 8, 24 or 32"},
    {kMsgNoError, "No error", "the conversion stopped without a cause"},
    {kMsgGeneralError, "General error", "the conversion failed"},
    {kMsgUnsupportedImageFormat, "Unsupported image format",
     "unsupported image format: not a BMP header this converter reads"},
    {kMsgIllegalFormatOption, "Illegal option selected: converted format",
     "the format is not one this converter knows"},
    {kMsgCannotOpenInput, "Couldn't open input file or directory", "cannot open the file"},
    {kMsgCannotCreateOutput, "Couldn't create output file", "cannot create the output file"},
    {kMsgAllocationFailed, "Fail to allocate memory", "out of memory"},
    {kMsgUnsupportedColorFormat, "Unsupport color format",
     "unsupported colour format: the image's bits per pixel cannot be converted"},
    {kMsgUnsupportedConvertFormat, "Not supported convert format", "the format cannot be made from this image"},
    {kMsgCannotCreateAlphaFile, "Couldn't create alpha channel file", "cannot create the alpha output file"},
    {kMsgCannotCreateImageFile, "Couldn't create image output file", "cannot create the image output file"},
    {kMsgCannotCreateListFile, "Couldn't create list file", "cannot create the list file"},
    {kMsgCannotSetEndianness, "Couldn't set endianness mode", "the codec refused the byte order"},
    {kMsgCannotReadStream, "Cannot read file stream", "cannot read the file"},
    {kMsgCompressedImage, "Cannot support compressed image",
     "compressed BMP images are not read: save the image uncompressed"},
    {kMsgFileSizeSmall, "BITMAPFILEHEADER::bfSize is small", "the BMP file is shorter than its pixels"},
    {kMsgYuvOddWidth, "YUV must even X and Width", "yuv422 needs an even width: crop or pad the image by one column"},
    {kMsgWidthTooBig, "Input image width is too big",
     "the image is wider than --width: give at least the image width, or no --width"},
    {kResultFileError, "", "a file cannot be read or written"},
    {kResultBadSizeImage, "", "the BMP's biSizeImage is neither 0 nor its rows times their stride"},
    {kResultOutOfMemory, "", "out of memory"},
    {kResultTextTooLong, "", result_texts::kLongNames},
    {kResultNotFound, "", result_texts::kLongNames},
};

/* The row of code, or null for a code messages.h does not define. */
constexpr const ResultRow* findResultRow(int code) {
  for (const ResultRow& row : kResultRows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

/* What the core tells besides a result code, each with its value. */
enum class Notice {
  kMessage,          /* value: a code 512..529 that has a batch text */
  kCannotReadImage,  /* a BMP input fails the reader's checks */
  kNotSameBitCount,  /* a palette format's input has another palette size */
  kShortInfoHeader,  /* value: biSize of an information header under 40 bytes */
  kColourDepth,      /* value: bit count of a BMP the converters do not take */
};

struct NoticeRow {
  Notice notice;
  const char* batch;  /* a stdout line; "" for kMessage, printed as its code's message */
  const char* words;  /* "" for kMessage, whose words are its code's */
};

inline constexpr NoticeRow kNoticeRows[] = {
    {Notice::kMessage, "", ""},
    {Notice::kCannotReadImage, "<ERROR msg=\"Cannot read image.\"/>\n", "not a BMP image this converter reads"},
    {Notice::kNotSameBitCount, "<ERROR msg=\"Not same color bit count.\"/>\n",
     "a palette format needs a BMP with a palette of its size"},
    {Notice::kShortInfoHeader, "bmpHeaderBuf.biSize = 0x%X\n", "BMP information header of %d bytes; at least 40 needed"},
    {Notice::kColourDepth, "imageColorDepth = %d\n", "%d bits per pixel are not converted"},
};

namespace result_texts {
constexpr bool noticesInOrder() {
  for (size_t i = 0; i < std::size(kNoticeRows); ++i) {
    if (static_cast<size_t>(kNoticeRows[i].notice) != i) return false;
    /* Texts are compared by their first character: the sanitizer build takes
       no comparison of an address as a constant. */
    if ((kNoticeRows[i].batch[0] == '\0') != (kNoticeRows[i].notice == Notice::kMessage)) return false;
  }
  return true;
}
static_assert(noticesInOrder(), "one row per notice in enum order; every one but kMessage with its texts");

/* Rows in code order, every one with words; the batch texts exactly for
   the message codes 512-529, all of them. */
constexpr bool rowsAreWellFormed() {
  for (size_t i = 0; i < std::size(kResultRows); ++i) {
    const ResultRow& row = kResultRows[i];
    if (i > 0 && kResultRows[i - 1].code >= row.code) return false;
    if (row.words[0] == '\0') return false;
    const bool message = row.code >= kMsgNoError && row.code <= kMsgWidthTooBig;
    if (message != (row.batch[0] != '\0')) return false;
  }
  for (int code = kMsgNoError; code <= kMsgWidthTooBig; ++code) {
    bool found = false;
    for (const ResultRow& row : kResultRows) found = found || row.code == code;
    if (!found) return false;
  }
  return true;
}
static_assert(rowsAreWellFormed(), "one row per result code in code order; batch texts for 512-529");
}  // namespace result_texts

/* A code's words; for a code messages.h does not define, its number. */
inline std::string resultWords(int code) {
  const ResultRow* row = findResultRow(code);
  return row != nullptr ? row->words : "conversion failed (result " + std::to_string(code) + ")";
}

/* A notice's words with its value (a kMessage notice: its code's). */
inline std::string noticeWords(Notice notice, int value) {
  if (notice == Notice::kMessage) return resultWords(value);
  char text[160];
  std::snprintf(text, sizeof text, kNoticeRows[static_cast<size_t>(notice)].words, value);
  return text;
}

/* What a failed result says to a user of pixorant convert or the dialog:
   its cause, or else the words of the first notice it told, or else those
   of its code. */
inline std::string wordsOf(const Result& result) {
  if (!result.cause.empty()) return result.cause;
  if (!result.notices.empty()) return noticeWords(result.notices.front().notice, result.notices.front().value);
  return resultWords(result.code);
}

