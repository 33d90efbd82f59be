/* The settings-file loader over arbitrary files: the input is written as
   para_config.dat in a scratch working directory and loaded. A complete read
   must give exactly the values a plain reading of the key-line rules gives;
   anything else must fall back to the defaults, in memory and on disk.
   fuzzResult: loadSettings' result. */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "settings_file.h"

namespace {

constexpr const char* kKeys[] = {"[DIR NAME1]",  "[DIR OUTFILE]",    "[DIR INFILE]",  "[DIR DITHER]",
                                 "[DIR NEST]",   "[DIR ENDIANNESS]", "[Compression]", "[Dithering]"};

const std::string kRule = ";" + std::string(46, '-');
const std::string kDefaultFile = kRule + "\r\n; Pixorant \"Para_config.dat\"\r\n" + kRule +
                                 "\r\n\r\n[DIR NAME1] = c:\\\r\n[DIR OUTFILE] = 0\r\n[DIR INFILE] = 0\r\n"
                                 "[DIR DITHER] = 0\r\n[DIR NEST] = 3\r\n[DIR ENDIANNESS] = 0\r\n"
                                 "[Compression] = invisible\r\n[Dithering] = visible\r\n";

/* The next line beginning with "[" through a 255-byte window (a full window
   without CR LF is dropped); false at the end of the bytes. */
bool nextKeyLine(const std::string& file, size_t& at, std::string& line) {
  std::string window;
  while (at < file.size()) {
    window += file[at++];
    const size_t n = window.size();
    if (window[n - 1] == '\n' && n >= 2 && window[n - 2] == '\r') {
      if (window[0] == '[') {
        line = window;
        return true;
      }
      window.clear();
    } else if (n == 255) {
      window.clear();
    }
  }
  return false;
}

/* The value of a line carrying key: after the key, blanks and "=" skipped,
   up to the CR LF or index 254, as a C text; false when the key differs. */
bool valueOf(const std::string& line, const char* key, std::string& value) {
  const size_t keyLength = std::strlen(key);
  if (line.compare(0, keyLength, key) != 0) return false;
  size_t start = keyLength;
  while (start < line.size() && (line[start] == ' ' || line[start] == '=')) ++start;
  if (start >= 255) return false;
  const size_t end = std::min(line.size() - 2, size_t{255});
  value = line.substr(start, end > start ? end - start : 0);
  value = value.c_str();  /* an embedded NUL ends the text */
  return true;
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inScratch = chdir(scratchDirectory().c_str()) == 0;
  FUZZ_CHECK(inScratch);
  const std::string file(reinterpret_cast<const char*>(data), size);
  writeScratchFile(kSettingsFileName, data, size);
  dialogSettings = DialogSettings{};

  const int result = SettingsFile().loadSettings();
  fuzzResult = result;
  FUZZ_CHECK(result == 0 || result == 1);

  std::string values[8];
  size_t at = 0;
  bool complete = true;
  for (int k = 0; k < 8 && complete; ++k) {
    std::string line;
    complete = nextKeyLine(file, at, line) && valueOf(line, kKeys[k], values[k]);
  }
  FUZZ_CHECK_EQ(result, complete ? 1 : 0);
  if (result == 1) {
    FUZZ_CHECK_EQ(dialogSettings.outputFormatIndex, parseSettingNumber(values[1].c_str()));
    FUZZ_CHECK_EQ(dialogSettings.inputKind, parseSettingNumber(values[2].c_str()));
    FUZZ_CHECK_EQ(dialogSettings.dithering, parseSettingNumber(values[3].c_str()));
    FUZZ_CHECK_EQ(dialogSettings.nestLimit, uint32_t(parseSettingNumber(values[4].c_str())));
    FUZZ_CHECK_EQ(dialogSettings.endianness, parseSettingNumber(values[5].c_str()));
    FUZZ_CHECK(values[6] == dialogSettings.compressionVisibility);
    FUZZ_CHECK(values[7] == dialogSettings.ditheringVisibility);
    return 0;
  }
  FUZZ_CHECK(readFile(kSettingsFileName) == kDefaultFile);
  FUZZ_CHECK(dialogSettings.outputFormatIndex == 0 && dialogSettings.inputKind == 0 &&
             dialogSettings.dithering == 0 && dialogSettings.endianness == 0 && dialogSettings.nestLimit == 3);
  FUZZ_CHECK(std::strcmp(dialogSettings.compressionVisibility, "invisible") == 0);
  FUZZ_CHECK(std::strcmp(dialogSettings.ditheringVisibility, "visible") == 0);
  return 0;
}
