/* Junk in para_config.dat loads or falls back to the defaults, never worse;
   switch values at and around each buffer's capacity are taken or end the
   run with 1041, as the switch table says. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "fixtures.h"
#include "program_runner.h"
#include "settings_file.h"

namespace {

const std::string kRule = ";" + std::string(46, '-');
const std::string kDefaultFile = kRule + "\r\n; Pixorant \"Para_config.dat\"\r\n" + kRule +
                                 "\r\n\r\n[DIR NAME1] = c:\\\r\n[DIR OUTFILE] = 0\r\n[DIR INFILE] = 0\r\n"
                                 "[DIR DITHER] = 0\r\n[DIR NEST] = 3\r\n[DIR ENDIANNESS] = 0\r\n"
                                 "[Compression] = invisible\r\n[Dithering] = visible\r\n";

/* The eight key lines with the given compression text and nest value. */
std::string keyLines(const std::string& compression, const std::string& nest = "4") {
  return "[DIR NAME1] = c:\\\r\n[DIR OUTFILE] = 7\r\n[DIR INFILE] = 1\r\n[DIR DITHER] = 1\r\n[DIR NEST] = " + nest +
         "\r\n[DIR ENDIANNESS] = 1\r\n[Compression] = " + compression + "\r\n[Dithering] = visible\r\n";
}

/* Loads bytes as para_config.dat from a fresh working directory. */
struct Load {
  int result;
  std::string fileAfter;
};

Load load(const std::string& bytes) {
  TempDir work;
  char previous[PATH_MAX];
  EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(chdir(work.path.c_str()), 0);
  writeBytes(kSettingsFileName, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  dialogSettings = DialogSettings{};
  const int result = SettingsFile().loadSettings();
  const std::vector<uint8_t> after = readBytes(kSettingsFileName);
  EXPECT_EQ(chdir(previous), 0);
  return {result, std::string(after.begin(), after.end())};
}

void expectDefaults(const Load& loaded) {
  EXPECT_EQ(loaded.result, 0);
  EXPECT_EQ(loaded.fileAfter, kDefaultFile);
  EXPECT_EQ(dialogSettings.outputFormatIndex, 0);
  EXPECT_EQ(dialogSettings.nestLimit, 3u);
  EXPECT_STREQ(dialogSettings.compressionVisibility, "invisible");
  EXPECT_STREQ(dialogSettings.ditheringVisibility, "visible");
}

std::string junk(size_t size, uint32_t salt) {
  std::mt19937 random(salt);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(SettingsJunk, FallsBackToTheDefaults) {
  std::string lfOnly = keyLines("visible");
  for (size_t at = lfOnly.find("\r\n"); at != std::string::npos; at = lfOnly.find("\r\n", at)) lfOnly.erase(at, 1);
  std::string crOnly = keyLines("visible");
  for (char& c : crOnly) c = c == '\n' ? '\r' : c;
  const std::string cases[] = {
      "",
      junk(64 * 1024, 1),
      junk(64 * 1024, 2) + keyLines("visible"),  /* the junk's last partial line swallows "[DIR NAME1]" */
      std::string(64 * 1024, '['),
      std::string(64 * 1024, '\0'),
      lfOnly,
      crOnly,
      "[DIR NAME1] = " + std::string(300, 'x') + "\r\n" + keyLines("visible").substr(19),
      keyLines("visible").substr(0, 60),
      std::string("[DIR\0NAME1] = c:\\\r\n", 19) + keyLines("visible").substr(19),
      keyLines("visible").insert(0, "[second] = 1\r\n"),
  };
  int index = 0;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(index++);
    const Load loaded = load(bytes);
    /* Random junk may hold a CR LF line beginning with "[" first; either way
       the load fails and the defaults replace the file. */
    expectDefaults(loaded);
  }
}

TEST(SettingsJunk, KeyLinesAtTheWindowAndWithNulBytesLoad) {
  /* A key line holds at most 253 bytes before its CR LF. */
  const std::string prefix = "[Compression] = ";
  const std::string longest(253 - prefix.size(), 'v');
  Load loaded = load(keyLines(longest) + junk(64 * 1024, 3));
  EXPECT_EQ(loaded.result, 1);
  EXPECT_EQ(std::string(dialogSettings.compressionVisibility), longest);
  EXPECT_EQ(dialogSettings.outputFormatIndex, 7);
  EXPECT_EQ(dialogSettings.nestLimit, 4u);

  expectDefaults(load(keyLines(longest + "v")));  /* 254 bytes: the window drops it */

  loaded = load(keyLines(std::string("in\0visible", 10), std::string("5\0" "9", 3)));
  EXPECT_EQ(loaded.result, 1);
  EXPECT_STREQ(dialogSettings.compressionVisibility, "in");
  EXPECT_EQ(dialogSettings.nestLimit, 5u);

  loaded = load(keyLines("invisible", "99999999999999999999"));
  EXPECT_EQ(loaded.result, 1);
  EXPECT_EQ(dialogSettings.nestLimit, uint32_t(INT32_MAX));
}

/* A run that reaches the file converts it; a value past its buffer ends the
   run with 1041 after the banner. */
TEST(SwitchCapacities, ValuesAtAndAroundEachCapacity) {
  struct Case {
    std::string value;   /* /Name:value as one argument */
    bool fits;
  };
  const Case cases[] = {
      {"/PremultipliedAlpha:" + std::string(15, 'p'), true},
      {"/PremultipliedAlpha:" + std::string(16, 'p'), false},
      {"/premultipliedalpha:" + std::string(17, 'p'), false},
      {"/HeaderType:" + std::string(31, 'h'), true},
      {"/HeaderType:" + std::string(32, 'h'), false},
      {"/HeaderType:" + std::string(15, 'h') + " " + std::string(15, 'h'), true},  /* quoted with its blank */
      {"/HeaderType:" + std::string(16, 'h') + " " + std::string(15, 'h'), false},
      {"/BitFieldEndian:LITTLE1", true},
      {"/BitFieldEndian:LITTLE12", false},
      {"/StrideAlign:" + std::string(18, '0') + "4", true},
      {"/StrideAlign:" + std::string(19, '0') + "4", false},
      {"/Width:0x" + std::string(17, '0'), true},
      {"/Width:0x" + std::string(18, '0'), false},
      {"/Width:-" + std::string(18, '9'), true},
      {"/Width:-" + std::string(19, '9'), false},
      {"/HeaderType", true},
      {"/HeaderType:", true},
  };
  for (const Case& c : cases) {
    TempDir work;
    writeBytes(work.file("a.bmp"), makeTrueColourBmp(4, 2, 24, [](int x, int y) { return uint32_t(x * 50 + y); }));
    const ProgramResult run = runPixorant(work.path, {"-565", "a.bmp", "0", "0", "0", "0", "0", "0", c.value});
    SCOPED_TRACE(c.value + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    ASSERT_EQ(run.signal, 0);
    if (c.fits) {
      EXPECT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n");
      EXPECT_EQ(run.exitStatus, 0);
    } else {
      EXPECT_EQ(run.out, "Pixorant\n");
      EXPECT_EQ(run.exitStatus, exitStatusFor(1041));
      EXPECT_FALSE(pathExists(work.file("a.bmp.c")));
    }
  }
}

}  // namespace
