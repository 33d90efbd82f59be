/* The batch run's stdout texts and their printer. */
#include "batch_text.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "result_texts.h"

namespace {

// Prints the batch run's stdout lines from a table indexed by enum value, and the causes of
// failures on stderr. printMessage looks a code up in the shared result table and prints through
// printText; printNotice passes message notices on to printMessage and takes the format of the
// others straight from their own row. printText indexes the table with no search or bounds test,
// so the static checks below tie the table's order and length to the enum.
struct TextRow {
  BatchText text;
  const char* format;
};

constexpr TextRow kTextRows[] = {
    {BatchText::kBanner, "Pixorant\n"},
    {BatchText::kUsage,
     "\n\nUsage: %s arg1 arg2 arg3\n"
     "       arg1[in]:  output format select\n"
     "                    -555  :   RGB555\n"
     "                    -565  :   RGB565\n"
     "                    -1555 :   ARGB1555\n"
     "                    -5551 :   RGBA5551\n"
     "                    -4444 :   ARGB4444\n"
     "                    -444A4 :  RGBA4444\n"
     "                    -8565 :   RGB565 and 8bit-Alpha Channel\n"
     "                    -8:       RGB565(Color) and 8bit-Alpha Channel\n"
     "                    -888_A :  RGB888 and 8bit-Alpha Channel\n"
     "                    -888_C :  RGB888(Color) and 8bit-Alpha Channel\n"
     "                    -32PAL256:32Bit Palette(256 color)\n"
     "                    -32PAL2  :32Bit Palette(  2 color)\n"
     "                    -888  :   RGB888\n"
     "                    -666  :   RGB666\n"
     "                    -6666  :  ARGB6666\n"
     "                    -8888 :   ARGB8888\n"
     "                    -888A8 :  RGBA8888\n"
     "                    -422:      YUV422\n"
     "                    -16PAL256:16Bit Palette(256 color)\n"
     "       arg2[in]:  input image directory(RGB888 or ARGB8888) directory\n"
     "       arg3[in]:  output bitmap format or not(this function is testing now)\n"
     "       arg4[in]:  compression info\n"
     "                    0 : no compression\n"
     "                    1 : image data only compression\n"
     "                    2 : alpha data only compression\n"
     "                    3 : both compression\n"
     "       arg5[in]:  input file kind\n"
     "                    0 : bmp file\n"
     "                    1 : png file\n"
     "       arg6[in]:  color\n"
     "       arg7[in]:  Dithering convert switch\n"
     "                    0 : OFF\n"
     "                    1 : ON\n"
     "       arg8[in]:  Big/Little Endian switch\n"
     "                    0 : Big-Endian\n"
     "                    1 : Little-Endian\n"},
    {BatchText::kError, "Error: %s\n"},
    {BatchText::kErrorNumber, "Error: %d\n"},
    {BatchText::kStrideBelowOne, "Error: StrideAlign %d is below 1\n"},
    {BatchText::kCompressionUnknown, "Error: compression code \"%s\" is not supported\n"},
    {BatchText::kCompressionNotForFormat,
     "Error: compression code \"%s\" cannot be used with format %s\n"},
    {BatchText::kFileDone, "%s is done\n"},
    {BatchText::kFileFailed, "%s is error\n"},
};

/* Rows stand in enum order, so a text is found by its value. */
constexpr bool rowsInOrder() {
  for (size_t row = 0; row < std::size(kTextRows); ++row) {
    // kError has the value 2 and so must stand at index 2; if it changed places with kErrorNumber,
    // an int would be read as the pointer for %s.
    if (static_cast<size_t>(kTextRows[row].text) != row) return false;
  }
  return true;
}
static_assert(rowsInOrder());
// The order check alone would pass a table that lacks its last rows. kFileFailed is 8, so nine
// rows are required; an enumerator added after it must take its place here.
static_assert(std::size(kTextRows) == static_cast<size_t>(BatchText::kFileFailed) + 1);

}  // namespace

// The compiler does not match the arguments with a format found at run time, so callers must pass
// exactly the types and number the row's conversions take.
void printText(BatchText text, ...) {
  va_list args;
  va_start(args, text);
  std::vprintf(kTextRows[static_cast<size_t>(text)].format, args);
  va_end(args);
}

void printNotice(Notice notice, int value) {
  if (notice == Notice::kMessage) {
    printMessage(value);
  } else {
    // The value is passed whether or not the text has a conversion for it; printf ignores a
    // surplus argument. The rows of kNoticeRows must stand in Notice order for this index.
    std::printf(kNoticeRows[static_cast<size_t>(notice)].batch, value);
  }
}

void printMessage(int code) {
  const ResultRow* row = findResultRow(code);
  if (row != nullptr && row->batch[0] != '\0') {
    // The text goes in as the argument of %s, not as the format, so a percent sign in it prints
    // unchanged.
    printText(BatchText::kError, row->batch);
  } else {
    // Reached both by a code without a row and by one whose batch text is empty.
    printText(BatchText::kErrorNumber, code);
  }
}

void printCause(const char* file, const char* cause) {
  std::fflush(stdout);
  // Both pointers may be null; an empty cause is treated like a missing one.
  std::fprintf(stderr, "pixorant: %s: %s\n", file != nullptr ? file : "(unknown)",
               cause != nullptr && *cause != '\0' ? cause : "unknown error");
}
