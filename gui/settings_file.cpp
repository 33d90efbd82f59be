/* para_config.dat: reading its key lines byte by byte, writing its twelve lines. */
#include "settings_file.h"

#include "engine_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

DialogSettings dialogSettings;

namespace {

constexpr size_t kLineBufferSize = 256;
constexpr size_t kReadWindow = 255;      /* a key line holds at most 253 bytes before CR LF */
constexpr size_t kLastValueIndex = 254;

constexpr char kRuleLine[] = ";----------------------------------------------";
constexpr char kTitleLine[] = "; Pixorant \"Para_config.dat\"";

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
     [](const char* v) { engineState.nestLimit = static_cast<uint32_t>(parseSettingNumber(v)); },
     [](char* out, size_t cap) {
       std::snprintf(out, cap, "%d", static_cast<int32_t>(engineState.nestLimit));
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

/* Closes on every way out; close() reports whether buffered data reached the file. */
struct SettingsFd {
  int fd;
  explicit SettingsFd(int descriptor) : fd(descriptor) {}
  SettingsFd(const SettingsFd&) = delete;
  SettingsFd& operator=(const SettingsFd&) = delete;
  ~SettingsFd() { close(); }
  bool close() {
    if (fd < 0) return true;
    int result = ::close(fd);
    fd = -1;
    return result == 0;
  }
};

int writeText(int fd, const char* text) {
  if (fd < 0) return -1;
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t written = ::write(fd, text, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return -1;
    text += written;
    left -= static_cast<size_t>(written);
  }
  return 0;
}

/* The next line that begins with "[", CR LF included, into a cleared buffer. */
int readKeyLine(int fd, char* buffer) {
  char window[kReadWindow];
  size_t filled = 0;
  for (;;) {
    char byte;
    ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return 0;
    window[filled++] = byte;
    if (byte == '\n' && filled >= 2 && window[filled - 2] == '\r') {
      if (window[0] == '[') {
        std::memcpy(buffer, window, filled);
        return 1;
      }
      filled = 0;
    } else if (filled == kReadWindow) {
      filled = 0;
    }
  }
}

size_t matchKey(const char* line, const char* key) {
  size_t keyLength = std::strlen(key);
  if (std::strncmp(line, key, keyLength) != 0) return 0;
  for (size_t i = keyLength; i < kReadWindow; ++i)
    if (line[i] != ' ' && line[i] != '=') return i;
  return 0;
}

void copySettingValue(const char* line, size_t start, char* out) {
  size_t length = 0;
  for (size_t i = start; i <= kLastValueIndex && line[i] != '\0'; ++i) {
    if (line[i] == '\r' && line[i + 1] == '\n') break;
    out[length++] = line[i];
  }
}

/* The twelve lines, each key line's value given by value(row). */
bool writeSettingsLines(int fd, const char* (*value)(const SettingKey&, char*, size_t)) {
  bool ok = writeText(fd, kRuleLine) == 0;
  ok &= writeText(fd, "\r\n") == 0;
  ok &= writeText(fd, kTitleLine) == 0;
  ok &= writeText(fd, "\r\n") == 0;
  ok &= writeText(fd, kRuleLine) == 0;
  ok &= writeText(fd, "\r\n\r\n") == 0;
  for (const SettingKey& row : kSettingKeys) {
    char valueText[kLineBufferSize];
    char line[2 * kLineBufferSize];
    std::snprintf(line, sizeof line, "%s = %s\r\n", row.key, value(row, valueText, sizeof valueText));
    ok &= writeText(fd, line) == 0;
  }
  return ok;
}

bool truncateHere(int fd) {
  off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ::ftruncate(fd, end) == 0;
}

}  // namespace

int32_t parseSettingNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

int DIRSET::loadSettings() {
  {
    SettingsFd file(::open(kSettingsFileName, O_RDONLY | O_CLOEXEC));
    if (file.fd >= 0) {
      bool complete = true;
      for (const SettingKey& row : kSettingKeys) {
        char line[kLineBufferSize] = {};
        if (readKeyLine(file.fd, line) == 0) { complete = false; break; }
        size_t start = matchKey(line, row.key);
        if (start == 0) { complete = false; break; }
        char value[kLineBufferSize] = {};
        copySettingValue(line, start, value);
        row.store(value);
      }
      if (complete) return 1;
    }
  }
  writeDefaultSettings();
  return 0;
}

int DIRSET::saveSettings() {
  SettingsFd file(::open(kSettingsFileName, O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (file.fd < 0) return 0;
  bool written = writeSettingsLines(file.fd, [](const SettingKey& row, char* out, size_t cap) -> const char* {
    row.format(out, cap);
    return out;
  });
  bool truncated = truncateHere(file.fd);
  bool closed = file.close();
  return written && truncated && closed ? 1 : 0;
}

void DIRSET::writeDefaultSettings() {
  SettingsFd file(::open(kSettingsFileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.fd < 0) return;
  writeSettingsLines(file.fd, [](const SettingKey& row, char*, size_t) -> const char* {
    row.store(row.defaultValue);
    return row.defaultValue;
  });
  truncateHere(file.fd);
}
