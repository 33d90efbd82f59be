/* The real client: the program converts small images with every format and
   every compression the dialog offers for it, in both byte orders; gcc then
   compiles the generated C files as firmware would (C99, pedantic, warnings
   as errors, unsigned plain char) together with examples/include_c.h, the
   type header it includes and client_check.c, which decodes every
   compressed array with Vantrel (or its own SRLE and flagged-run readers)
   and compares it with the uncompressed file of the same image. */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

struct DialogFormat {
  const char* option;
  int code;
  std::vector<const char*> compressions; /* the first writes no compressed plane */
};

/* The dialog's formats with the compressions it offers for each, plus the
   packed planes "-A4" and "-A1", which have no compression. */
const std::vector<DialogFormat> kDialogFormats = {
    {"-A8", 20, {"2", "22", "24"}},
    {"-422", 11, {"1", "11"}},
    {"-565", 0, {"1", "12", "13"}},
    {"-555", 1, {"1", "12", "13"}},
    {"-1555", 2, {"1", "12", "13"}},
    {"-5551", 13, {"1", "12", "13"}},
    {"-4444", 3, {"1", "12", "13"}},
    {"-444A4", 14, {"1", "12", "13"}},
    {"-888", 9, {"1", "12", "14", "11", "16"}},
    {"-666", 15, {"1", "12", "14"}},
    {"-6666", 16, {"1", "12", "14"}},
    {"-8888", 10, {"1", "13", "15", "11", "17"}},
    {"-888A8", 17, {"1", "13", "15"}},
    {"-8565", 4, {"3", "32", "42", "52"}},
    {"-8", 5, {"2", "22"}},
    {"-888_A", 18, {"3", "32", "42", "52"}},
    {"-888_C", 19, {"2", "22"}},
    {"-32PAL256", 6, {"1", "11"}},
    {"-32PAL16", 7, {"1", "11"}},
    {"-32PAL2", 8, {"1", "11"}},
    {"-16PAL256", 12, {"1"}},
    {"-A4", 21, {"1"}},
    {"-A1", 22, {"1"}},
};

/* Colour argument and the record's colour field for the colour formats. */
struct ColourArgument {
  const char* text;
  uint32_t field;
};
ColourArgument colourFor(int code) {
  if (code == 5) return {"70000", 0x1170};
  if (code == 19) return {"1193046", 0x123456};
  return {"0", 0};
}

uint32_t noise(int x, int y) {
  uint32_t v = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663);
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

struct TestImage {
  const char* name;
  int width;
  int height;
  std::function<uint32_t(int, int)> colourAt; /* 0xAARRGGBB */
};

/* Runs, gradients, noise and varying alpha; "b" has runs longer than 255. */
const std::vector<TestImage> kImages = {
    {"a", 10, 4,
     [](int x, int y) -> uint32_t {
       switch (y) {
         case 0: return x < 5 ? 0xFF102030u : noise(x, y);
         case 1: return (0x80u + x) << 24 | (x * 25u) << 16 | (y * 40u) << 8 | (200u - x * 10u);
         case 2: return (x / 2) % 2 ? 0xC0F0E0D0u : 0x40010203u;
         default: return noise(x, y);
       }
     }},
    {"b", 262, 2,
     [](int x, int y) -> uint32_t {
       if (y == 0) return 0xFF4080C0u;
       return (x / 2) % 2 ? 0x80FFFFFFu : 0x20000000u;
     }},
};

/* The input file for a format: indexed with the format's palette size for
   the palette formats, 32-bit otherwise. */
std::vector<uint8_t> inputFor(int code, const TestImage& image) {
  const int paletteBits = code == 6 || code == 12 ? 8 : code == 7 ? 4 : code == 8 ? 1 : 0;
  if (paletteBits == 0) return makeTrueColourBmp(image.width, image.height, 32, image.colourAt);
  std::vector<uint32_t> palette;
  for (int k = 0; k < (1 << paletteBits); ++k) {
    palette.push_back(static_cast<uint32_t>(k * 37 % 256) << 16 |
                      static_cast<uint32_t>(255 - k) << 8 | static_cast<uint32_t>(k * 11 % 256));
  }
  const int mask = (1 << paletteBits) - 1;
  return makeIndexedBmp(image.width, image.height, paletteBits, palette, [&](int x, int y) {
    return static_cast<uint8_t>((image.colourAt(x, y) >> 3) & static_cast<uint32_t>(mask));
  });
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

int runShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RealClient, GeneratedSourceCompilesAndDecodes) {
#ifndef PIXORANT_PROGRAM
  GTEST_SKIP() << "the program is not built";
#else
  TempDir dir;
  const std::string run = dir.file("run");
  ASSERT_EQ(runShell("mkdir " + quoted(run)), 0);

  /* One directory per format, compression and byte order, holding every
     test image under a name of its own (the names become the C names). */
  std::string cases;
  std::string includes;
  int variant = 0;
  for (const DialogFormat& format : kDialogFormats) {
    const ColourArgument colour = colourFor(format.code);
    for (int byteOrder = 0; byteOrder < 2; ++byteOrder) {
      int referenceVariant = -1;
      for (const char* compression : format.compressions) {
        const std::string input = "in" + std::to_string(variant);
        ASSERT_EQ(runShell("mkdir " + quoted(run + "/" + input)), 0);
        for (const TestImage& image : kImages) {
          writeBytes(run + "/" + input + "/v" + std::to_string(variant) + "_" + image.name + ".bmp",
                     inputFor(format.code, image));
        }
        const std::string command = "cd " + quoted(run) + " && " + quoted(PIXORANT_PROGRAM) + " " +
                                    format.option + " " + input + " 0 " + compression + " 0 " +
                                    colour.text + " 0 " + std::to_string(byteOrder) + " > " +
                                    input + ".log 2>&1";
        const int status = runShell(command);
        EXPECT_EQ(status, 0) << command << "\n" << readText(run + "/" + input + ".log");
        if (referenceVariant < 0) referenceVariant = variant;
        if (status == 0) {
          for (const TestImage& image : kImages) {
            const std::string name = "v" + std::to_string(variant) + "_" + image.name;
            const std::string reference = "v" + std::to_string(referenceVariant) + "_" + image.name;
            includes += "#include \"" + name + ".bmp.h\"\n";
            cases += "    {\"" + name + "\", &img_inf_" + name + ", &img_inf_" + reference + ", " +
                     std::to_string(format.code) + ", " + compression + ", " +
                     std::to_string(byteOrder) + ", " + std::to_string(colour.field) + "u},\n";
          }
        }
        ++variant;
      }
    }
  }
  ASSERT_FALSE(cases.empty());
  {
    std::ofstream header(run + "/client_cases.h", std::ios::binary);
    header << "/* generated by the real-client test */\n"
           << includes << "static const struct ClientCase kCases[] = {\n"
           << cases << "};\n";
  }

  const std::string compile =
      "cd " + quoted(run) + " && " + quoted(CLIENT_C_COMPILER) +
      " -std=c99 -pedantic -Wall -Wextra -Werror -funsigned-char " + CLIENT_SANITIZER_FLAGS +
      " -I" + quoted(EXAMPLES_DIR) + " -I" + quoted(TYPE_HEADER_DIR) + " -I" + quoted(VANTREL_INCLUDE_DIR) + " -I. *.bmp.c " +
      quoted(CLIENT_CHECK_SOURCE) + " " + quoted(VANTREL_LIBRARY) + " -Wl,-rpath," +
      quoted(VANTREL_LIBRARY_DIR) + " -o client_check > compile.log 2>&1";
  ASSERT_EQ(runShell(compile), 0) << compile << "\n" << readText(run + "/compile.log");
  EXPECT_EQ(runShell("cd " + quoted(run) + " && ./client_check > check.log 2>&1"), 0)
      << readText(run + "/check.log");
  std::printf("client_check: %s", readText(run + "/check.log").c_str());
#endif
}

}  // namespace
