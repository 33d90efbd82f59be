/* The real client of `pixorant convert`: every format with every
   compression it accepts (none, rle with each count width, srle, flagged),
   in both byte orders, converted from the real-client test images; gcc then
   compiles each generated C file on its own (its first line includes its
   header, so each header is compiled alone too) and all headers together,
   twice each, in one unit with client_check.c, as firmware would: C99,
   pedantic, warnings as errors, plain char signed. client_check decodes every
   compressed array with Vantrel (or its SRLE and flagged-run readers) and
   compares it with the uncompressed output of the same image, and every
   array is passed as it is to a Vantrel decoder. */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "client_support.h"
#include "compression_choice.h"
#include "fixtures.h"
#include "format_table.h"

namespace {

using namespace client_support;

/* The --colour of the one-colour formats and the record field it gives. */
struct Colour {
  const char* text;
  uint32_t field;
};
Colour colourFor(int code) {
  if (code == kFormat8) return {"102C80", 0x1170};
  if (code == kFormat888C) return {"123456", 0x123456};
  return {nullptr, 0};
}

struct Choice {
  cli::Compression compression;
  int countBytes;
};

/* Every compression choice a format accepts, none first. */
std::vector<std::pair<Choice, int>> acceptedChoices(int format) {
  std::vector<std::pair<Choice, int>> choices;
  std::vector<Choice> all;
  for (const cli::Compression compression : cli::kCompressionChoices) {
    if (compression == cli::kAutoCompression) continue;
    if (compression != cli::kCountedCompression) all.push_back({compression, 0});
    for (int count = 1; count <= 4 && compression == cli::kCountedCompression; ++count) {
      all.push_back({compression, count});
    }
  }
  for (const Choice& choice : all) {
    const cli::CodeChoice codes = cli::chooseCodes(format, choice.compression, choice.countBytes);
    if (!codes.rows.empty()) choices.push_back({choice, codes.rows.front()});
  }
  return choices;
}

TEST(ConvertClient, EveryFormatCompilesAndDecodes) {
  TempDir dir;
  const std::string run = dir.file("run");
  ASSERT_EQ(runShell("mkdir -p " + quoted(run + "/out")), 0);

  std::string includes;
  std::string cases;
  std::string decoderCalls;
  int variant = 0;
  for (const FormatRow& format : kFormatRows) {
    const Colour colour = colourFor(format.code);
    for (const char* endian : {"big", "little"}) {
      int reference = -1;
      for (const auto& [choice, codeRow] : acceptedChoices(format.code)) {
        const std::string name = "v" + std::to_string(variant);
        const std::string input = run + "/in/" + name;
        ASSERT_EQ(runShell("mkdir -p " + quoted(input)), 0);
        for (const TestImage& image : kImages) {
          writeBytes(input + "/" + image.name + ".bmp", inputFor(format.code, image));
        }
        std::string command = quoted(PIXORANT_PROGRAM) + " convert -q -f " + format.name + " -c " +
                              cli::compressionName(choice.compression) + " --endian " + endian +
                              " --symbol-prefix " + name + "_ -o " + quoted(run + "/out/" + name);
        if (choice.countBytes != 0) command += " --count-bytes " + std::to_string(choice.countBytes);
        if (colour.text != nullptr) command += std::string(" --colour ") + colour.text;
        for (const std::string& jobs : testJobsArgs()) command += " " + jobs;
        command += " " + quoted(input) + " > " + quoted(input + ".log") + " 2>&1";
        ASSERT_EQ(runShell(command), 0) << command << "\n" << readText(input + ".log");
        if (reference < 0) reference = variant;
        for (const TestImage& image : kImages) {
          const std::string header = "out/" + name + "/" + image.name + ".h";
          const std::string stem = name + "_" + image.name;
          includes += "#include \"" + header + "\"\n#include \"" + header + "\"\n";
          cases += "    {\"" + stem + "\", &" + stem + "_inf, &v" + std::to_string(reference) + "_" + image.name +
                   "_inf, " + std::to_string(format.code) + ", " + kCompressionRows[codeRow].text + ", " +
                   (endian == std::string("big") ? "0" : "1") + ", " + std::to_string(colour.field) + "u, 1},\n";
          const std::string text = readText(run + "/" + header);
          const std::regex array("extern const uint8_t (\\w+)\\[");
          for (auto it = std::sregex_iterator(text.begin(), text.end(), array); it != std::sregex_iterator(); ++it) {
            decoderCalls += "  (void)Decode_RLE8_L8(" + (*it)[1].str() + ", (uint32_t)sizeof " + (*it)[1].str() +
                            ", 0, 0);\n";
          }
        }
        ++variant;
      }
    }
  }
  {
    std::ofstream headers(run + "/all_headers.h", std::ios::binary);
    headers << "/* every generated header, twice */\n" << includes;
    std::ofstream header(run + "/client_cases.h", std::ios::binary);
    header << "/* generated by the convert real-client test */\n#include \"all_headers.h\"\n"
           << "static const struct ClientCase kCases[] = {\n" << cases << "};\n";
    std::ofstream calls(run + "/decoder_calls.c", std::ios::binary);
    calls << "#include \"vantrel.h\"\n#include \"all_headers.h\"\n"
          << "void arraysReachDecoders(void);\nvoid arraysReachDecoders(void) {\n"
          << decoderCalls << "}\n";
  }

  const std::string flags = std::string(" -std=c99 -pedantic -Wall -Wextra -Werror ") + CLIENT_SANITIZER_FLAGS +
                            " -I" + quoted(run) + " -I" + quoted(TYPE_HEADER_DIR) + " -I" + quoted(EXAMPLES_DIR) + " -I" + quoted(VANTREL_INCLUDE_DIR);
  /* Every C file is a unit of its own; one command compiles and links them. */
  const std::string compile = "cd " + quoted(run) + " && " + quoted(CLIENT_C_COMPILER) + flags +
                              " out/*/*.c decoder_calls.c " + quoted(CLIENT_CHECK_SOURCE) + " " +
                              quoted(VANTREL_LIBRARY) + " -Wl,-rpath," + quoted(VANTREL_LIBRARY_DIR) +
                              " -o client_check > compile.log 2>&1";
  ASSERT_EQ(runShell(compile), 0) << compile << "\n" << readText(run + "/compile.log");
  EXPECT_EQ(runShell("cd " + quoted(run) + " && ./client_check > check.log 2>&1"), 0) << readText(run + "/check.log");
  std::printf("client_check: %s", readText(run + "/check.log").c_str());
}

/* --section and --align reach the compiler: every array lands in the
   section on the boundary, and firmware that defines either macro first
   gets its own. */
TEST(ConvertClient, SectionAndAlignmentMacros) {
  TempDir dir;
  const std::string run = dir.file("run");
  ASSERT_EQ(runShell("mkdir -p " + quoted(run + "/in")), 0);
  writeBytes(run + "/in/icon.bmp", inputFor(kFormat8565, kImages[0]));
  const std::string command = quoted(PIXORANT_PROGRAM) + " convert -q -f rgb565_a8 -c rle --section .ext_flash --align 16 -o " +
                              quoted(run + "/out") + " " + quoted(run + "/in") + " > " + quoted(run + "/log") + " 2>&1";
  ASSERT_EQ(runShell(command), 0) << readText(run + "/log");
  {
    std::ofstream main(run + "/main.c", std::ios::binary);
    main << "#include <stdint.h>\n#include <stdio.h>\n#include \"icon.h\"\n"
            "int main(void) {\n"
            "  printf(\"%u %u\\n\", (unsigned)((uintptr_t)img_icon_image % 64), (unsigned)((uintptr_t)img_icon_alpha % 64));\n"
            "  return 0;\n}\n";
  }
  const auto build = [&](const std::string& defines) {
    const std::string compile = "cd " + quoted(run) + " && " + quoted(CLIENT_C_COMPILER) +
                                " -std=c99 -pedantic -Wall -Wextra -Werror " + defines + " -Iout -I" +
                                quoted(TYPE_HEADER_DIR) + " -c out/icon.c -o icon.o && " + quoted(CLIENT_C_COMPILER) +
                                " -std=c99 -Iout -I" + quoted(TYPE_HEADER_DIR) +
                                " main.c icon.o -o main > build.log 2>&1 && ./main > addresses.txt && "
                                "objdump -h icon.o > sections.txt";
    EXPECT_EQ(runShell(compile), 0) << compile << "\n" << readText(run + "/build.log");
    return readText(run + "/addresses.txt");
  };
  const std::string ours = build("");
  unsigned image = 0;
  unsigned alpha = 0;
  ASSERT_EQ(std::sscanf(ours.c_str(), "%u %u", &image, &alpha), 2) << ours;
  EXPECT_EQ(image % 16, 0u);
  EXPECT_EQ(alpha % 16, 0u);
  EXPECT_NE(readText(run + "/sections.txt").find(".ext_flash"), std::string::npos);

  const std::string theirs = build("'-DPIXORANT_ALIGN(n)=__attribute__((aligned(64)))' "
                                   "'-DPIXORANT_SECTION(name)=__attribute__((section(\".other\")))'");
  EXPECT_EQ(theirs, "0 0\n");
  EXPECT_NE(readText(run + "/sections.txt").find(".other"), std::string::npos);
  EXPECT_EQ(readText(run + "/sections.txt").find(".ext_flash"), std::string::npos);
}

}  // namespace
