/* para_config.dat: reading its key lines byte by byte, replacing it whole
   with its twelve lines. */
#include "settings_file.h"

#include "messages.h"
#include "output_file.h"
#include "run_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

// The lambdas in kSettingKeys capture nothing and work on this one object, which lets the table
// hold plain function pointers.
DialogSettings dialogSettings;

namespace {

constexpr size_t kLineBufferSize = 256;
// One less than the line buffer, so that a copied line always leaves a zero byte at the buffer's
// end.
constexpr size_t kReadWindow = 255;      /* a key line holds at most 253 bytes before CR LF */
constexpr size_t kLastValueIndex = 254;

constexpr char kRuleLine[] = ";----------------------------------------------";
constexpr char kTitleLine[] = "; Pixorant \"Para_config.dat\"";

// Cuts a value longer than 255 bytes and always terminates it.
void storeText(char (&field)[256], const char* value) {
  std::snprintf(field, sizeof field, "%s", value);
}

/* One row per key line, in file order. store takes the value text as read;
   format gives the text written for the current value. The directory line
   always carries "c:\" and its value is never kept. */
struct SettingKey {
  const char* key;
  const char* defaultValue;
  void (*store)(const char* value);
  void (*format)(char* out, size_t capacity);
};

// The row order is part of the file format: loading expects the keys in exactly this sequence, and
// saving writes them so.
constexpr SettingKey kSettingKeys[] = {
    {"[DIR NAME1]", "c:\\", [](const char*) {},
     [](char* out, size_t cap) { std::snprintf(out, cap, "%s", "c:\\"); }},
    {"[DIR OUTFILE]", "0",
     [](const char* v) { dialogSettings.outputFormatIndex = parseSettingNumber(v); },
     [](char* out, size_t cap) { std::snprintf(out, cap, "%d", dialogSettings.outputFormatIndex); }},
    {"[DIR INFILE]", "0",
     [](const char* v) { dialogSettings.inputKind = parseSettingNumber(v); },
     [](char* out, size_t cap) { std::snprintf(out, cap, "%d", dialogSettings.inputKind); }},
    {"[DIR DITHER]", "0",
     [](const char* v) { dialogSettings.dithering = parseSettingNumber(v); },
     [](char* out, size_t cap) { std::snprintf(out, cap, "%d", dialogSettings.dithering); }},
    {"[DIR NEST]", "3",
     [](const char* v) { dialogSettings.nestLimit = static_cast<uint32_t>(parseSettingNumber(v)); },
     [](char* out, size_t cap) {
       // Written as signed so that large limits survive the round trip: 4294967295 is saved as -1,
       // and reading -1 casts back to 4294967295.
       std::snprintf(out, cap, "%d", static_cast<int32_t>(dialogSettings.nestLimit));
     }},
    {"[DIR ENDIANNESS]", "0",
     [](const char* v) { dialogSettings.endianness = parseSettingNumber(v); },
     [](char* out, size_t cap) { std::snprintf(out, cap, "%d", dialogSettings.endianness); }},
    {"[Compression]", "invisible",
     [](const char* v) { storeText(dialogSettings.compressionVisibility, v); },
     [](char* out, size_t cap) { std::snprintf(out, cap, "%s", dialogSettings.compressionVisibility); }},
    {"[Dithering]", "visible",
     [](const char* v) { storeText(dialogSettings.ditheringVisibility, v); },
     [](char* out, size_t cap) { std::snprintf(out, cap, "%s", dialogSettings.ditheringVisibility); }},
};

/* The next line that begins with "[", CR LF included, into a cleared buffer. */
int readKeyLine(FILE* stream, char* buffer) {
  // Never zero-terminated; the caller's cleared buffer, of at least 255 bytes, supplies the end of
  // the string.
  char window[kReadWindow];
  size_t filled = 0;
  for (;;) {
    const int got = std::getc(stream);
    // A last line without CR LF ends here too and is not returned.
    if (got == EOF) return 0;
    const char byte = static_cast<char>(got);
    window[filled++] = byte;
    // Only CR LF ends a line; a lone LF is kept as an ordinary byte.
    if (byte == '\n' && filled >= 2 && window[filled - 2] == '\r') {
      if (window[0] == '[') {
        std::memcpy(buffer, window, filled);
        return 1;
      }
      filled = 0;
    } else if (filled == kReadWindow) {
      // A full window without CR LF is dropped, and the byte after it counts as the start of a
      // line.
      filled = 0;
    }
  }
}

// Returns the index where the value starts, or 0 for another key; 0 is free for that because a key
// is never empty. In "[DIR NEST] = 3" the key takes 10 bytes, blanks and "=" fill 10 to 12, and
// the result is 13. An empty value yields the index of its CR.
size_t matchKey(const char* line, const char* key) {
  size_t keyLength = std::strlen(key);
  if (std::strncmp(line, key, keyLength) != 0) return 0;
  for (size_t i = keyLength; i < kReadWindow; ++i)
    if (line[i] != ' ' && line[i] != '=') return i;
  return 0;
}

// Writes no terminator, so out must come in zeroed. Trailing blanks before CR LF stay in the
// value.
void copySettingValue(const char* line, size_t start, char* out) {
  size_t length = 0;
  for (size_t i = start; i <= kLastValueIndex && line[i] != '\0'; ++i) {
    // At the last index, 254, the look-ahead reads byte 255, still inside the line buffer.
    if (line[i] == '\r' && line[i + 1] == '\n') break;
    out[length++] = line[i];
  }
}

/* The twelve lines, each key line's value given by value(row). */
std::string settingsText(const char* (*value)(const SettingKey&, char*, size_t)) {
  std::string text;
  // Three comment lines and a blank one; the eight key lines make up the twelve.
  text.append(kRuleLine).append("\r\n").append(kTitleLine).append("\r\n").append(kRuleLine).append("\r\n\r\n");
  for (const SettingKey& row : kSettingKeys) {
    // Scratch space for value(), which may fill and return it or return a constant string instead.
    char valueText[kLineBufferSize];
    text.append(row.key).append(" = ").append(value(row, valueText, sizeof valueText)).append("\r\n");
  }
  return text;
}

/* A settings file the user may not write stays as it is, although the
   directory would allow replacing it: a failure about it. */
Result settingsFileWritable() {
  struct stat status {};
  // lstat looks at a link itself, not its target. A missing file or anything but a regular file
  // passes here, leaving the outcome to writeWholeFile.
  if (::lstat(kSettingsFileName, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  if (::access(kSettingsFileName, W_OK) == 0) return {};
  return failure(kResultFileError, kSettingsFileName, std::strerror(errno));
}

/* Replaces the file with text; a failure is named on stderr. */
bool replaceSettingsFile(const std::string& text) {
  Result result = settingsFileWritable();
  if (result.ok()) result = writeWholeFile(kSettingsFileName, text.data(), text.size());
  if (result.ok()) return true;
  printCause(kSettingsFileName, result.cause.c_str());
  return false;
}

}  // namespace

// Skips leading white space, takes at most one sign and stops at the first non-digit: "12abc"
// gives 12, and text without digits gives 0.
int32_t parseSettingNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Capping at each step keeps the multiplication from overflowing. The cap is one above
    // INT32_MAX so that a negative value can reach INT32_MIN: 9999999999 gives 2147483647, and
    // -9999999999 gives -2147483648.
    if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Returns 1 only when all eight keys are found in table order. A file that cannot be opened, a
// missing key or a different line starting with "[" leads to the defaults and 0.
int SettingsFile::loadSettings() {
  {
    // Lives in an inner block so that the handle is gone before writeDefaultSettings replaces the
    // file.
    FilePtr file;
    if (openRegularFile(kSettingsFileName, file).ok()) {
      bool complete = true;
      for (const SettingKey& row : kSettingKeys) {
        // Cleared anew for each row, because neither readKeyLine nor copySettingValue terminates
        // what it writes.
        char line[kLineBufferSize] = {};
        if (readKeyLine(file.get(), line) == 0) { complete = false; break; }
        size_t start = matchKey(line, row.key);
        if (start == 0) { complete = false; break; }
        char value[kLineBufferSize] = {};
        copySettingValue(line, start, value);
        // Takes effect at once, so rows before a failing one have already changed dialogSettings.
        row.store(value);
      }
      if (complete) return 1;
    }
  }
  writeDefaultSettings();
  return 0;
}

int SettingsFile::saveSettings() {
  // The whole text is built in memory before the file is touched. The result is 1 on success and 0
  // after a failure reported on stderr.
  const std::string text = settingsText([](const SettingKey& row, char* out, size_t cap) -> const char* {
    row.format(out, cap);
    return out;
  });
  return replaceSettingsFile(text) ? 1 : 0;
}

void SettingsFile::writeDefaultSettings() {
  const std::string text = settingsText([](const SettingKey& row, char*, size_t) { return row.defaultValue; });
  // The values in memory are reset only once the file holds the defaults; if writing fails, they
  // stay as they are.
  if (!replaceSettingsFile(text)) return;
  // Goes through the same store functions as loading, so "3" becomes the nest limit 3 by the same
  // parsing.
  for (const SettingKey& row : kSettingKeys) row.store(row.defaultValue);
}
