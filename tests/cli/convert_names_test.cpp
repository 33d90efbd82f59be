/* Hostile file names through `pixorant convert -k c` and the words of its
   failures. Every generated .c and .h compiles on its own as C99, C11 and
   C++17 with every warning an error, or its input failed with a cause: the
   names that an include cannot spell give escaped output names (which
   pixorant_add_images predicts alike), comments name the input safely, and
   what cannot be represented (a file name over NAME_MAX, a C name over the
   record's line) fails that file alone. The lvgl kinds keep every name as
   it is, as pixorant_add_images predicts too. Every failure is told in words,
   never as a bare result code. */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bad_corpus.h"
#include "fixtures.h"
#include "program_runner.h"
#include "result_texts.h"

namespace {

namespace fs = std::filesystem;

uint32_t gradient(int x, int y) { return 0xFF000000u | uint32_t(x * 7 & 0xFF) << 16 | uint32_t(y * 40 & 0xFF) << 8; }

ProgramResult convert(const std::string& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), "convert");
  return runPixorant(cwd, args);
}

struct NameCase {
  std::string input; /* below in/, ".bmp" added */
  std::string named; /* the output stem the name gives below out/; empty: none can be spelled */
  std::string cause; /* not empty: the file fails, its stderr line holds this */
  bool cmakeCarries = true; /* false: pixorant_add_images refuses it (a backslash, a double quote) */
};

const std::string kLongC(217, 'm');     /* prefix "img_" and this: the longest C name */
const std::string kTooLongC(218, 'n');
const std::string kNameMax(251, 'w');   /* with ".bmp" the longest file name */
const std::string kLongSpelled = std::string(190, 'o') + std::string(27, '\''); /* 271 bytes spelled */

const std::vector<NameCase> kNames = {
    {"dq\"uote", "dq%22uote", "", false},
    {"nl\nx", "nl%0Ax", ""},
    {"cr\rx", "cr%0Dx", ""},
    {"crlf\r\nz", "crlf%0D%0Az", ""},
    {"bs\\\nx", "bs%5C%0Ax", "", false},
    {"back\\slash", "back%5Cslash", "", false},
    {"end\\", "end%5C", "", false},
    {"tri?\?=a", "tri%3F?=a", ""},
    {"tri?\?(b", "tri%3F?(b", ""},
    {"tri?\?)c", "tri%3F?)c", ""},
    {"tri?\?<d", "tri%3F?<d", ""},
    {"tri?\?>e", "tri%3F?>e", ""},
    {"tri?\?!f", "tri%3F?!f", ""},
    {"tri?\?-g", "tri%3F?-g", ""},
    {"tri?\?'h", "tri%3F?%27h", ""},
    {"q?\?\?=i", "q?%3F?=i", ""},
    {"q?\?j", "q?\?j", ""},
    {"rlo\u202Ex", "rlo%E2%80%AEx", ""},
    {"lri\u2066y", "lri%E2%81%A6y", ""},
    {"rlm\u200Fz", "rlm%E2%80%8Fz", ""},
    {"alm\u061Cw", "alm%D8%9Cw", ""},
    {"ctl\x01k", "ctl%01k", ""},
    {"del\x7fm", "del%7Fm", ""},
    {"nel\u0085n", "nel%C2%85n", ""},
    {"caf\xe9", "caf\xe9", ""},
    {"ov\xc0\xafr", "ov\xc0\xafr", ""},
    {"caf\u00e9", "caf\u00e9", ""},
    {"\U0001F600smile", "\U0001F600smile", ""},
    {"ta\tb", "ta\tb", ""},
    {"-dash", "-dash", ""},
    {"9lives", "9lives", ""},
    {"sp ace", "sp ace", ""},
    {" lead", " lead", ""},
    {"100%", "100%", ""},
    {"it's", "it%27s", ""},
    {"a<b>", "a<b>", ""},
    {"#hash", "#hash", ""},
    {"$dollar", "$dollar", ""},
    {"`tick`", "`tick`", ""},
    {"star*", "star*", ""},
    /* Directories keep their names: the .c includes its .h by file name. */
    {"x*/y", "x*/y", ""},
    {"d/*e", "d/*e", ""},
    {"n\nd/z", "n\nd/z", ""},
    {"q\"d/w", "q\"d/w", "", false},
    {"t?\?=d/v", "t?\?=d/v", ""},
    /* Two names that spell one output name: both refused. */
    {"x\"y", "x%22y", "shares its output name \"x%22y\" with", false},
    {"x%22y", "x%22y", "shares its output name \"x%22y\" with"},
    {kLongC, kLongC, ""},
    {kTooLongC, kTooLongC,
     "the C name img_" + kTooLongC + " is longer than 221 characters: use a shorter --symbol-prefix or path"},
    {kLongSpelled, "", "would have a file name of 273 bytes; at most 255 fit: use a shorter name"},
    {kNameMax, kNameMax, "the C name img_" + kNameMax + " is longer than 221 characters"},
};

/* Every regular file below directory, by its path relative to it. */
std::set<std::string> filesBelow(const std::string& directory) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), directory).string());
  }
  return files;
}

/* The compiler over files (below cwd) in one run: nothing but success. */
void expectCompiles(const std::string& cwd, const std::string& compiler, std::vector<std::string> flags,
                    const std::vector<std::string>& files) {
  const std::vector<std::string> common = {"-Wall", "-Wextra", "-Werror", "-pedantic", "-fsyntax-only",
                                           "-I", TYPE_HEADER_DIR};
  flags.insert(flags.end(), common.begin(), common.end());
  flags.insert(flags.end(), files.begin(), files.end());
  const ProgramResult run = runProgram(cwd, compiler, flags);
  std::string command = compiler;
  for (size_t i = 0; i < flags.size() - files.size(); ++i) command += " " + flags[i];
  EXPECT_EQ(run.exitStatus, 0) << command << "\n" << run.err;
}

std::string unhex(const std::string& digits) {
  std::string bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

/* Every input of kNames below work/in. */
void writeNameInputs(const TempDir& work) {
  const std::vector<uint8_t> image = makeTrueColourBmp(6, 2, 32, gradient);
  for (const NameCase& name : kNames) {
    const fs::path input = fs::path(work.file("in")) / (name.input + ".bmp");
    fs::create_directories(input.parent_path());
    writeBytes(input.string(), image);
  }
}

/* What pixorant_add_images names the outputs of the kind for every file
   below work/in (names_probe.cmake), by the file's path below in/; no names
   where the function refuses it. */
std::map<std::string, std::vector<std::string>> predictedNames(const TempDir& work, const std::string& kind) {
  const std::string probe = work.file("probe-" + kind + ".txt");
  const ProgramResult cmake = runProgram(work.path, CMAKE_PROGRAM,
                                         {"-DMODULE=" + std::string(PIXORANT_IMAGES_MODULE), "-DKIND=" + kind,
                                          "-DDIR=" + work.file("in"), "-DOUT=" + probe, "-P", NAMES_PROBE});
  EXPECT_EQ(cmake.exitStatus, 0) << cmake.err;
  std::map<std::string, std::vector<std::string>> predicted;
  std::istringstream lines(readText(probe));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string path;
    fields >> path;
    std::vector<std::string>& names = predicted[unhex(path)];
    for (std::string name; fields >> name;) {
      if (name != "-") names.push_back(unhex(name));
    }
  }
  return predicted;
}

TEST(ConvertNames, EveryOutputCompilesOrItsInputFailsWithACause) {
  TempDir work;
  writeNameInputs(work);
  const ProgramResult run = convert(work.path, {"-f", "rgb565_a8", "-o", "out", "in"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_FALSE(std::regex_search(run.err, std::regex("result [0-9]"))) << run.err;

  std::set<std::string> expected;
  for (const NameCase& name : kNames) {
    if (!name.cause.empty()) {
      /* Its line: names may hold line breaks, so up to the next line of the program. */
      const size_t line = run.err.find("pixorant convert: in/" + name.input + ".bmp: ");
      ASSERT_NE(line, std::string::npos) << name.input << "\n" << run.err;
      EXPECT_NE(run.err.substr(line, run.err.find("\npixorant convert: ", line) - line).find(name.cause),
                std::string::npos)
          << name.input << "\n" << run.err;
      continue;
    }
    expected.insert(name.named + ".c");
    expected.insert(name.named + ".h");
  }
  const std::set<std::string> written = filesBelow(work.file("out"));
  EXPECT_EQ(written, expected);

  /* Each .c includes its own .h first, so compiling the .c compiles the
     header too; each header is compiled alone as well. */
  std::vector<std::string> sources;
  std::vector<std::string> headers;
  for (const std::string& file : written) (file.ends_with(".c") ? sources : headers).push_back(file);
  const std::string out = work.file("out");
  for (const char* standard : {"-std=c99", "-std=c11"}) {
    expectCompiles(out, CLIENT_C_COMPILER, {standard}, sources);
    expectCompiles(out, CLIENT_C_COMPILER, {standard, "-x", "c"}, headers);
  }
  expectCompiles(out, CLIENT_CXX_COMPILER, {"-x", "c++", "-std=c++17"}, sources);
  expectCompiles(out, CLIENT_CXX_COMPILER, {"-x", "c++", "-std=c++17"}, headers);

  /* Names an include spells keep every byte as before; the others are
     spelled in the comments. */
  const std::pair<std::string, std::string> starts[] = {
      {"sp ace.c", "#include \"sp ace.h\"\n/* This data created from sp ace.bmp file by Pixorant. */\n"},
      {"sp ace.h", "/* sp ace.bmp converted by Pixorant (rgb565_a8). */\n"},
      {"dq%22uote.c", "#include \"dq%22uote.h\"\n/* This data created from dq\"uote.bmp file by Pixorant. */\n"},
      {"x*/y.h", "/* x*\\/y.bmp converted by Pixorant (rgb565_a8). */\n"},
      {"d/*e.h", "/* d/\\*e.bmp converted by Pixorant (rgb565_a8). */\n"},
      {"rlo%E2%80%AEx.h", "/* rlo\\xE2\\x80\\xAEx.bmp converted by Pixorant (rgb565_a8). */\n"},
      {"n\nd/z.c", "#include \"z.h\"\n/* This data created from n\\x0Ad/z.bmp file by Pixorant. */\n"},
  };
  for (const auto& [file, start] : starts) {
    EXPECT_TRUE(readText(work.file("out/" + file)).starts_with(start)) << file;
  }

  /* A dry run lists the same names. */
  const ProgramResult plan = convert(work.path, {"-f", "rgb565_a8", "--dry-run", "-o", "out", "in/dq\"uote.bmp"});
  EXPECT_EQ(plan.out, "in/dq\"uote.bmp -> out/dq%22uote.c out/dq%22uote.h\n");

  /* pixorant_add_images predicts every name the program spells, and
     refuses those it cannot carry. */
  std::map<std::string, std::vector<std::string>> predicted = predictedNames(work, "c");
  EXPECT_EQ(predicted.size(), kNames.size());
  for (const NameCase& name : kNames) {
    ASSERT_TRUE(predicted.contains(name.input + ".bmp")) << name.input;
    const std::vector<std::string> names = {name.named + ".c", name.named + ".h"};
    EXPECT_EQ(predicted[name.input + ".bmp"],
              name.cmakeCarries && !name.named.empty() ? names : std::vector<std::string>())
        << name.input;
  }
}

/* The lvgl kinds name each output by the input's path as it is (LVGL's C
   source has no header to include), so every name of the table converts,
   and pixorant_add_images predicts each one it can carry. */
TEST(ConvertNames, LvglKindsKeepTheNameAsPixorantAddImagesPredicts) {
  TempDir work;
  writeNameInputs(work);
  for (const auto& [kind, suffix] : {std::pair<std::string, std::string>{"lvgl", ".c"}, {"lvgl-bin", ".bin"}}) {
    const ProgramResult run = convert(work.path, {"-f", "RGB565A8", "-k", kind, "-o", "out-" + kind, "in"});
    EXPECT_EQ(run.exitStatus, 0) << kind << "\n" << run.err;
    std::set<std::string> expected;
    for (const NameCase& name : kNames) expected.insert(name.input + suffix);
    EXPECT_EQ(filesBelow(work.file("out-" + kind)), expected) << kind;

    std::map<std::string, std::vector<std::string>> predicted = predictedNames(work, kind);
    EXPECT_EQ(predicted.size(), kNames.size()) << kind;
    for (const NameCase& name : kNames) {
      EXPECT_EQ(predicted[name.input + ".bmp"],
                name.cmakeCarries ? std::vector<std::string>{name.input + suffix} : std::vector<std::string>())
          << kind << " " << name.input;
    }
  }
}

/* Each failure in words: what is wrong and what to do, never a number. */
TEST(ConvertCauses, FailuresAreToldInWords) {
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string words; /* stderr holds this; empty: nothing asked */
  };
  const std::string prefix221(221, 'p');
  const std::string prefix220(220, 'p');
  const std::string longStem(240, 'L');
  const Case cases[] = {
      {{"-f", "a8", "--width", "10", "a.bmp"}, 1,
       "a.bmp: --width 10 is less than the image width 64: give at least 64, or no --width"},
      {{"-f", "a4", "--width", "63", "a.bmp"}, 1, "--width 63 is less than the image width 64"},
      {{"-f", "a1", "--width", "64", "a.bmp"}, 0, ""},
      {{"-f", "rgb565", "--symbol-prefix", std::string(300, 'p'), "a.bmp"}, 2,
       "--symbol-prefix: 300 characters leave no room for a file's name in its C names, which take at most 221"},
      {{"-f", "rgb565", "--symbol-prefix", prefix221, "a.bmp"}, 2, "--symbol-prefix: 221 characters"},
      {{"-f", "rgb565", "--symbol-prefix", prefix220, "a.bmp"}, 0, ""},
      {{"-f", "rgb565", "-k", "bin", "--symbol-prefix", std::string(300, 'p'), "a.bmp"}, 0, ""},
      {{"-f", "rgb565", longStem + ".bmp"}, 1,
       "the C name img_" + longStem + " is longer than 221 characters: use a shorter --symbol-prefix or path"},
      {{"-f", "rgb565", "--dry-run", longStem + ".bmp"}, 1, "the C name img_" + longStem + " is longer than 221"},
      {{"-f", "rgb565", "-k", "bin", longStem + ".bmp"}, 0, ""},
      {{"-f", "yuv422", "odd.bmp"}, 1, "odd.bmp: yuv422 needs an even width: crop or pad the image by one column"},
      {{"-f", "pal256_32", "a.png"}, 0, ""},
  };
  TempDir work;
  writeBytes(work.file("a.bmp"), makeTrueColourBmp(64, 4, 24, gradient));
  writeBytes(work.file("odd.bmp"), makeTrueColourBmp(5, 2, 24, gradient));
  writeBytes(work.file("a.png"), makePng(4, 4, 2, 8, gradient));
  writeBytes(work.file(longStem + ".bmp"), makeTrueColourBmp(4, 4, 24, gradient));
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end() - 1, {"-o", "out"});
    const ProgramResult run = convert(work.path, args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.args.front() << " " << c.args[1] << "\n" << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_FALSE(std::regex_search(run.err, std::regex("result [0-9]"))) << run.err;
  }

  /* Broken inputs of every kind, through formats of every group: each
     failure line names a cause in words. */
  writeBadCorpus(work.file("bad"));
  for (const char* format : {"rgb565", "rgb565_a8", "rgb888colour_a8", "pal256_32", "yuv422", "a4"}) {
    const ProgramResult run = convert(work.path, {"-f", format, "-o", "bad_out", "bad"});
    EXPECT_EQ(run.exitStatus, 1) << format;
    EXPECT_FALSE(std::regex_search(run.err, std::regex("result [0-9]|: \n"))) << format << "\n" << run.err;
  }
}

/* Every code messages.h defines has words (the fallback to a number is for
   codes from nowhere). */
TEST(ConvertCauses, EveryResultCodeHasATextOfItsOwn) {
  const std::string header = readText(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/imageio/messages.h");
  const std::regex enumerator("\\b(k[A-Za-z]+) = ([0-9]+)");
  size_t codes = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), enumerator); it != std::sregex_iterator(); ++it) {
    const int code = std::stoi((*it)[2]);
    if (code == 0) continue;
    ++codes;
    const ResultRow* row = findResultRow(code);
    EXPECT_TRUE(row != nullptr && *row->words != '\0') << (*it)[1];
  }
  EXPECT_GE(codes, 24u);
  EXPECT_EQ(findResultRow(4242), nullptr);
}

}  // namespace
