/* Bounded copies and formatting, the raw command line and the switch finder. */
#include "command_line.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "messages.h"
#include "run_entry.h"

namespace {

/* The process's command line as one text; empty until setProcessCommandLine. */
std::string& rawCommandLine() {
  // Built on first use. The pointer that processCommandLine hands out points into this string, so
  // it holds only until setProcessCommandLine next changes it.
  static std::string line;
  return line;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool holdsBlank(const char* text, const char* end) { return std::any_of(text, end, isBlank); }

const char* skipToBlank(const char* p) {
  while (*p != '\0' && !isBlank(*p)) ++p;
  return p;
}

// Both texts must hold length readable bytes. findSwitch compares the lengths first, and the bound
// is needed because a name inside the command line ends at ":" or a blank, not at a NUL.
bool namesEqual(const char* a, const char* b, size_t length, bool caseSensitive) {
  return caseSensitive ? std::memcmp(a, b, length) == 0 : compareIgnoringCase(a, b, length) == 0;
}

int hexDigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerCaseOf(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* Hexadecimal digits up to the first other character; saturates at
   0xFFFFFFFF as a 32-bit unsigned reader does. */
uint32_t parseHex32(const char* text) {
  uint64_t value = 0;
  for (int digit; (digit = hexDigitOf(*text)) >= 0; ++text) {
    // value is at most 0xFFFFFFFF before each step, so the product needs no more than 36 bits and
    // cannot wrap before the check below.
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

/* Names a switch whose value does not fit its buffer on stderr, as typed
   (without the value's quotes). */
void reportLongValue(const char* switchStart, const char* nameEnd, const char* valueStart,
                     const char* valueEnd, size_t capacity) {
  // nameEnd points at the ":", so the + 1 keeps it in the text shown.
  const std::string typed =
      std::string(switchStart, nameEnd + 1) + std::string(valueStart, valueEnd);
  const size_t longest = capacity > 0 ? capacity - 1 : 0;
  const std::string cause = "the value is longer than " + std::to_string(longest) + " characters";
  printCause(typed.c_str(), cause.c_str());
}

}  // namespace

// Joins the arguments with single blanks and puts quotes back where the finder needs them: the
// argument "/Out:my dir" is stored as /Out:"my dir". Each call replaces the earlier line.
void setProcessCommandLine(int argc, char** argv) {
  std::string& line = rawCommandLine();
  line.clear();
  for (int i = 0; i < argc; ++i) {
    const char* element = argv[i];
    if (i > 0) line += ' ';
    const char* elementEnd = element + std::strlen(element);
    // An empty argument takes the quoting path too and is stored as a pair of quotes, so it
    // remains a token of its own.
    if (*element != '\0' && !holdsBlank(element, elementEnd)) {
      line += element;
      continue;
    }
    /* A switch keeps its name outside the quotes so that the finder still
       sees "/Name:" at the start of the token. */
    const char* colon = element[0] == '/' ? std::strchr(element, ':') : nullptr;
    if (colon != nullptr && !holdsBlank(element, colon)) {
      line.append(element, colon + 1);
      line += '"';
      line += colon + 1;
      line += '"';
    } else {
      line += '"';
      line += element;
      line += '"';
    }
  }
}

const char* processCommandLine() { return rawCommandLine().c_str(); }

int copyBounded(char* buffer, size_t capacity, const char* text) {
  return copyValue(buffer, capacity, buffer, nullptr, text, nullptr);
}

int formatBounded(char* buffer, size_t capacity, const char* format, ...) {
  if (capacity == 0) return kResultNotFound;
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, capacity, format, args);
  va_end(args);
  // vsnprintf returns the length of the whole text, not of what it stored, so truncation shows
  // here. The negative case has to be tested before the cast, which would turn it into a huge
  // size.
  if (length < 0 || static_cast<size_t>(length) > capacity) return kResultNotFound;
  if (static_cast<size_t>(length) == capacity) return kResultTextTooLong;
  return kResultOk;
}

int copyValue(char* bufferStart, size_t capacity, char* writePosition, char** end,
              const char* valueStart, const char* valueEnd) {
  char* const limit = bufferStart + capacity;
  if (writePosition >= limit) return kResultTextTooLong; /* no room even for the NUL */
  const size_t room = static_cast<size_t>(limit - writePosition);
  const size_t length =
      valueEnd != nullptr ? static_cast<size_t>(valueEnd - valueStart) : std::strlen(valueStart);
  // Strictly less, because the NUL needs a byte: with room 5, four characters fit, while five are
  // cut to four and reported.
  const bool fits = length < room;
  const size_t copied = fits ? length : room - 1;
  std::memcpy(writePosition, valueStart, copied);
  writePosition[copied] = '\0';
  if (end != nullptr) *end = writePosition + copied;
  return fits ? kResultOk : kResultTextTooLong;
}

// Walks the line token by token. Blanks, quoted texts and words without a leading "/" are passed
// over; a "/" token is split at its first ":" and its name compared whole, so a longer name with
// the same beginning does not match.
int findSwitch(const char* name, bool caseSensitive, char* buffer, size_t capacity) {
  const size_t nameLength = std::strlen(name);
  const char* p = processCommandLine();
  while (*p != '\0') {
    if (isBlank(*p)) {
      ++p;
      continue;
    }
    // A quoted token is skipped as a whole, so a "/Name:" within it is not taken for a switch.
    // Without a closing quote the scan ends here.
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      p = close != nullptr ? skipToBlank(close + 1) : p + std::strlen(p);
      continue;
    }
    if (*p != '/') {
      p = skipToBlank(p);
      continue;
    }
    const char* nameStart = p + 1;
    const char* nameEnd = nameStart;
    while (*nameEnd != '\0' && *nameEnd != ':' && !isBlank(*nameEnd)) ++nameEnd;
    const bool match = static_cast<size_t>(nameEnd - nameStart) == nameLength &&
                       namesEqual(nameStart, name, nameLength, caseSensitive);
    if (*nameEnd != ':') {
      // The first occurrence decides even without a value; a later "/Name:value" is not looked
      // for.
      if (match) return kResultNotFound;
      // Steps past the "/" only; the next rounds skip the rest of the word. A program path such as
      // /usr/bin/tool passes this way.
      p = nameStart;
      continue;
    }
    const char* valueStart = nameEnd + 1;
    const char* valueEnd;
    const char* next;
    if (*valueStart == '"') {
      ++valueStart;
      const char* close = std::strchr(valueStart, '"');
      // An unclosed quote makes the value run to the end of the line.
      valueEnd = close != nullptr ? close : valueStart + std::strlen(valueStart);
      next = close != nullptr ? close + 1 : valueEnd;
    } else {
      valueEnd = skipToBlank(valueStart);
      next = valueEnd;
    }
    if (match) {
      const int result = copyValue(buffer, capacity, buffer, nullptr, valueStart, valueEnd);
      if (result != kResultOk) reportLongValue(p, nameEnd, valueStart, valueEnd, capacity);
      return result;
    }
    p = next;
  }
  return kResultNotFound;
}

int findTextSwitch(const char* name, bool caseSensitive, char* buffer, size_t capacity) {
  return findSwitch(name, caseSensitive, buffer, capacity);
}

int findIntSwitch(const char* name, bool caseSensitive, int32_t& value) {
  // Holds 19 characters and the NUL; a longer value is reported by findSwitch and leaves value
  // untouched.
  char text[20];
  const int result = findSwitch(name, caseSensitive, text, sizeof text);
  if (result != kResultOk) return result;
  // Only a lower-case "x" selects hexadecimal. text[1] is readable even for "0", where it is the
  // NUL.
  if (text[0] == '0' && text[1] == 'x') {
    value = static_cast<int32_t>(parseHex32(text + 2));
  } else {
    value = parseDecimal32(text);
  }
  return kResultOk;
}

int32_t parseDecimal32(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  // Takes one sign at most, so "+-5" has no digits after its sign and reads as 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The bound is one above INT32_MAX so that "-2147483648" is read exactly. Stopping here also
    // keeps value far from the int64 limit however many digits follow.
    if (value > int64_t{INT32_MAX} + 1) break; /* saturated either way */
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Stops at the first difference, at a NUL common to both, or after limit characters; a limit of 0
// compares equal.
int compareIgnoringCase(const char* a, const char* b, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    // Compared as unsigned, so bytes above 0x7F sort after ASCII whether or not char is signed.
    const unsigned char x = static_cast<unsigned char>(lowerCaseOf(a[i]));
    const unsigned char y = static_cast<unsigned char>(lowerCaseOf(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') break;
  }
  return 0;
}

char* lowerCaseInPlace(char* text) {
  for (char* p = text; *p != '\0'; ++p) *p = lowerCaseOf(*p);
  return text;
}
