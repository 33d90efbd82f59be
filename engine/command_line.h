/* Bounded text routines and the switch finder. Texts live in fixed buffers
   owned by the caller; a copy that does not fit is truncated, NUL-terminated
   and reported as 1041. The switch finder reads the raw command line that
   setProcessCommandLine (run_entry.h) remembered: "/Name:value" tokens,
   first match wins; kResultNotFound when a switch is absent or has no value. */
#pragma once

#include <cstddef>
#include <cstdint>

/* 0, or kResultTextTooLong when text and its NUL need more than capacity bytes (the first
   capacity - 1 bytes are kept then). */
int copyBounded(char* buffer, size_t capacity, const char* text);

/* 0; kResultTextTooLong when the text has exactly capacity characters (its last one is
   replaced by NUL); kResultNotFound when it has more. */
int formatBounded(char* buffer, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/* Copies [valueStart, valueEnd) (up to the NUL when valueEnd is null) to
   writePosition, inside [bufferStart, bufferStart + capacity). 0, or kResultTextTooLong
   when it does not fit (truncated, NUL in the last byte). end, when not
   null, receives the position of the terminating NUL. */
int copyValue(char* bufferStart, size_t capacity, char* writePosition, char** end,
              const char* valueStart, const char* valueEnd);

/* The value of switch name, copied into buffer: 0, kResultTextTooLong (value of capacity
   characters or more; the switch and the cause go to stderr) or kResultNotFound
   (absent, or present without ":"). */
int findSwitch(const char* name, bool caseSensitive, char* buffer, size_t capacity);
int findTextSwitch(const char* name, bool caseSensitive, char* buffer, size_t capacity);
/* "0x..." reads as unsigned hexadecimal, anything else as signed decimal,
   both held in 32 bits ("0xFFFFFFFF" is -1); value is stored only on 0. */
int findIntSwitch(const char* name, bool caseSensitive, int32_t& value);

/* Leading blanks, an optional sign, then decimal digits up to the first other
   character; no digits reads as 0. Saturates at the int32 limits. */
int32_t parseDecimal32(const char* text);

/* Letter case by the C locale's single-byte rules (A-Z only), whatever
   locale the process has set: the dialog front end sets the user's. */
inline char lowerCaseOf(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
/* strncmp with letters folded to lower case: <0, 0 or >0. */
int compareIgnoringCase(const char* a, const char* b, size_t limit = SIZE_MAX);

/* Lower-cases every byte in place and returns text. */
char* lowerCaseInPlace(char* text);

/* The raw command line that findSwitch scans. */
const char* processCommandLine();
