/* What a batch run prints on stdout, and its printers. Codes and notices
   are printed from their column of the one message table (result_texts.h):
   the message codes (512-529) as "Error: <text>", every other code as "Error: <number>";
   each other stdout line of a run is a BatchText row, printed through
   printText. Used only by the batch front end. */
#pragma once

#include "messages.h"
#include "result_texts.h"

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
  kFileDone,                 /* const char* file name */
  kFileFailed,               /* const char* file name */
};

/* Prints the row's line on stdout with its arguments. */
void printText(BatchText text, ...);

/* Prints a notice's batch text with its value (result_texts.h); a
   kMessage notice is its code's message. */
void printNotice(Notice notice, int value);

/* Prints "Error: %s\n" with the code's batch text (result_texts.h: the message codes, 512-529),
   else "Error: %d\n". */
void printMessage(int code);

/* The stderr line of a failure's cause that stdout does not explain (a
   libpng message, an errno text), as the batch run and the dialog print it:
   "pixorant: <file>: <cause>" (stdout flushed first, so the two keep their
   order on one terminal). */
void printCause(const char* file, const char* cause);
