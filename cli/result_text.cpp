/* The words of the result codes for `pixorant convert`. */
#include "result_text.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "messages.h"

namespace cli {
namespace {

struct ResultText {
  int code;
  const char* text;
};

/* kResultTextTooLong and kResultNotFound reach convert only from the
   record's declaration. */
constexpr char kLongNames[] =
    "the C names are too long for the record's declaration: use a shorter --symbol-prefix or path";

/* In code order. The codes only the batch run returns (the files it
   creates) have texts all the same, so that no code falls back to a
   number. */
constexpr ResultText kResultTexts[] = {
    {kResultRefused, "the image cannot be converted to this format"},
    {kResultBadBitCount, "the image's bits per pixel are not 1, 4, 8, 24 or 32"},
    {kMsgNoError, "the conversion stopped without a cause"},
    {kMsgGeneralError, "the conversion failed"},
    {kMsgUnsupportedImageFormat, "unsupported image format: not a BMP header this converter reads"},
    {kMsgIllegalFormatOption, "the format is not one this converter knows"},
    {kMsgCannotOpenInput, "cannot open the file"},
    {kMsgCannotCreateOutput, "cannot create the output file"},
    {kMsgAllocationFailed, "out of memory"},
    {kMsgUnsupportedColorFormat, "unsupported colour format: the image's bits per pixel cannot be converted"},
    {kMsgUnsupportedConvertFormat, "the format cannot be made from this image"},
    {kMsgCannotCreateAlphaFile, "cannot create the alpha output file"},
    {kMsgCannotCreateImageFile, "cannot create the image output file"},
    {kMsgCannotCreateListFile, "cannot create the list file"},
    {kMsgCannotSetEndianness, "the codec refused the byte order"},
    {kMsgCannotReadStream, "cannot read the file"},
    {kMsgCompressedImage, "compressed BMP images are not read: save the image uncompressed"},
    {kMsgFileSizeSmall, "the BMP file is shorter than its pixels"},
    {kMsgYuvOddWidth, "yuv422 needs an even width: crop or pad the image by one column"},
    {kMsgWidthTooBig, "the image is wider than --width: give at least the image width, or no --width"},
    {kResultFileError, "a file cannot be read or written"},
    {kResultBadSizeImage, "the BMP's biSizeImage is neither 0 nor its rows times their stride"},
    {kResultOutOfMemory, "out of memory"},
    {kResultTextTooLong, kLongNames},
    {kResultNotFound, kLongNames},
};

constexpr bool inCodeOrder() {
  for (size_t i = 1; i < std::size(kResultTexts); ++i) {
    if (kResultTexts[i - 1].code >= kResultTexts[i].code) return false;
  }
  return true;
}
static_assert(inCodeOrder(), "one row per code, in code order");

/* Every message code has a row (the batch front end's texts cover the same range). */
constexpr bool coversTheMessages() {
  for (int code = kMsgNoError; code <= kMsgWidthTooBig; ++code) {
    if (std::none_of(std::begin(kResultTexts), std::end(kResultTexts),
                     [code](const ResultText& row) { return row.code == code; })) {
      return false;
    }
  }
  return true;
}
static_assert(coversTheMessages());

}  // namespace

const char* resultText(int code) {
  for (const ResultText& row : kResultTexts) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

}  // namespace cli
