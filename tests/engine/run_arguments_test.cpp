/* The run entry's reading of positional arguments and switches into the job. */
#include "run_arguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "conversion_job.h"
#include "messages.h"
#include "run_entry.h"

namespace {

// Runs the argument reading inside the test process and checks its result code, its printed text
// and the fields it leaves in the job. Tests take the eight positional arguments from positional,
// append switches behind them and pass the vector through readArguments to readWith. There the
// vector becomes the process command line before the entry is called, and both output streams are
// captured around that call. Read carries the strings back because the job keeps pointers into
// them. The tests of stderr lines use the same helper with runBatch as the entry.
struct Read {
  int result;
  std::string out;
  std::string err;
  std::vector<std::string> vector; /* the job points into it */
};

/* Calls entry on the vector (program name first) with switches read from
   the same vector; stdout and stderr are captured. */
Read readWith(std::vector<std::string> args, const std::function<int(int, char**)>& entry) {
  // Must come before the pointers are collected, since an insertion moves the strings. The
  // caller's element 0 becomes argument 1.
  args.insert(args.begin(), "pixorant");
  std::vector<char*> argv;
  for (std::string& element : args) argv.push_back(element.data());
  setProcessCommandLine(static_cast<int>(argv.size()), argv.data());
  // GoogleTest allows one capture per stream at a time, so both are ended again before this
  // function returns.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int result = entry(static_cast<int>(argv.size()), argv.data());
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  // Moving the vector hands over its storage with the strings in place, so pointers taken from
  // data() stay valid while the returned Read lives. A copy would leave them pointing at strings
  // that die here, short ones included.
  return {result, std::move(out), testing::internal::GetCapturedStderr(), std::move(args)};
}

/* Reads a run's arguments into job, with runColour as the session's colour. */
Read readArguments(std::vector<std::string> args, RunOptions& job, uint32_t& runColour) {
  // Captures by reference, so what the reader writes reaches the caller's job and colour although
  // readWith knows only a count and a vector.
  return readWith(std::move(args), [&](int count, char** vector) {
    return readRunArguments(count, vector, runColour, job);
  });
}

Read readArguments(std::vector<std::string> args, RunOptions& job) {
  uint32_t runColour = 0;
  return readArguments(std::move(args), job, runColour);
}

// Order: format, input path, output kind, compression, input kind, colour, dithering and a last
// "0". With these eight in place, an element pushed behind them is read as a switch.
std::vector<std::string> positional(const char* format, const char* compression,
                                    const char* colour = "0", const char* dithering = "0") {
  return {format, "in", "0", compression, "0", colour, dithering, "0"};
}

TEST(RunArguments, DefaultsWithoutSwitches) {
  RunOptions job;
  const Read read = readArguments(positional("-565", "rle_l16"), job);
  EXPECT_EQ(read.result, kResultOk);
  EXPECT_EQ(read.out, "Pixorant\n");
  EXPECT_EQ(job.geometry.format, 0);
  EXPECT_EQ(job.outputKind, 0);
  ASSERT_NE(job.compression, nullptr);
  // A compression can be given by name: "rle_l16" finds the row whose text is "13".
  EXPECT_STREQ(job.compression->text, "13");
  EXPECT_FALSE(job.premultiply);
  EXPECT_FALSE(job.premultipliedAttribute);
  EXPECT_FALSE(job.longRecord);
  // 1 is also the smallest alignment that the switch accepts.
  EXPECT_EQ(job.geometry.strideAlign, 1);
  EXPECT_FALSE(job.littleBitOrder);
  EXPECT_EQ(job.geometry.forcedWidth, 0);
  EXPECT_EQ(job.inputRoot, "in");
  EXPECT_EQ(job.input, findInputFormat("BMP"));
}

TEST(RunArguments, SwitchesFillTheJob) {
  RunOptions job;
  std::vector<std::string> args = positional("-A1", "0");
  // Switch names match in any case, and the quotes around T_IMAGE_INF are not part of the value.
  // StrideAlign is given twice to show which one counts.
  for (const char* element :
       {"/premultipliedalpha:yes", "/HeaderType:\"T_IMAGE_INF\"", "/StrideAlign:4",
        "/StrideAlign:8", "/BitFieldEndian:LITTLE", "/width:0x20"}) {
    args.push_back(element);
  }
  const Read read = readArguments(args, job);
  ASSERT_EQ(read.result, kResultOk) << read.out;
  EXPECT_TRUE(job.premultiply);
  EXPECT_TRUE(job.premultipliedAttribute);
  EXPECT_TRUE(job.longRecord);
  // The first of two equal switches wins: 4, not 8.
  EXPECT_EQ(job.geometry.strideAlign, 4);
  EXPECT_TRUE(job.littleBitOrder);
  // Unlike the colour argument, a width may be hexadecimal: 0x20 is 2 * 16 = 32.
  EXPECT_EQ(job.geometry.forcedWidth, 32);
  // The positional "0" selects the row with the text "1"; the table itself has no row "0".
  EXPECT_STREQ(job.compression->text, "1");
}

/* Switch texts become options once: "yes" exactly premultiplies, any value
   but "no" marks the record, the record type is case-sensitive, the bit
   order is not. */
TEST(RunArguments, SwitchTextsBecomeOptions) {
  struct Case {
    const char* element;
    bool premultiply, premultipliedAttribute, longRecord, littleBitOrder;
  };
  // "YES" shows the two rules apart: it is not exactly "yes", so nothing is premultiplied, but it
  // is not "no" either, so the record is still marked.
  for (const Case& c : {Case{"/PremultipliedAlpha:YES", false, true, false, false},
                        Case{"/PremultipliedAlpha:no", false, false, false, false},
                        Case{"/HeaderType:t_image_inf", false, false, false, false},
                        Case{"/HeaderType:T_IMAGE_INF", false, false, true, false},
                        Case{"/BitFieldEndian:Little", false, false, false, true},
                        Case{"/BitFieldEndian:big", false, false, false, false}}) {
    RunOptions job;
    std::vector<std::string> args = positional("-A1", "0");
    args.push_back(c.element);
    ASSERT_EQ(readArguments(args, job).result, kResultOk) << c.element;
    EXPECT_EQ(job.premultiply, c.premultiply) << c.element;
    EXPECT_EQ(job.premultipliedAttribute, c.premultipliedAttribute) << c.element;
    EXPECT_EQ(job.longRecord, c.longRecord) << c.element;
    EXPECT_EQ(job.littleBitOrder, c.littleBitOrder) << c.element;
  }
}

TEST(RunArguments, SwitchesBeforeTheEighthArgumentAreNotPositional) {
  RunOptions job;
  /* The vector is counted by position: a switch among the first eight is
     taken as a positional argument. */
  const Read read = readArguments({"-565", "in", "0", "0", "/Width:3", "0", "0", "0"}, job);
  // "/Width:3" stands fifth, where the input kind is read, and is none of "0", "1" and "2".
  EXPECT_EQ(read.result, kResultRefused);
}

TEST(RunArguments, ColourRules) {
  struct Case {
    const char* format;
    const char* compression;
    const char* colour;
    uint32_t expected;
  };
  // Format -8 keeps the low 16 bits: 70000 is 0x11170, which leaves 0x1170. The other format keeps
  // the whole value. The text is read as a decimal number after blanks and a sign, up to the first
  // other character, so " +12abc" gives 12 and "0x10" gives 0. "-1" wraps to 0xFFFFFFFF.
  const Case cases[] = {
      {"-8", "0", "65535", 0xFFFF},      {"-8", "0", "70000", 0x1170},
      {"-888_C", "0", "70000", 0x11170}, {"-888_C", "0", " +12abc", 12},
      {"-888_C", "0", "0x10", 0},        {"-888_C", "0", "-1", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    RunOptions job;
    // A start value that no case expects, so a colour that was not written shows up, even where 0
    // is expected.
    uint32_t runColour = 0xDEAD;
    ASSERT_EQ(readArguments(positional(c.format, c.compression, c.colour), job, runColour).result,
              kResultOk);
    EXPECT_EQ(runColour, c.expected) << c.format << " " << c.colour;
  }
  /* Other formats leave the colour of the previous run; a run refused after
     its format was read has already taken its colour. */
  RunOptions job;
  uint32_t runColour = 0x1234;
  ASSERT_EQ(readArguments(positional("-565", "0", "99"), job, runColour).result, kResultOk);
  EXPECT_EQ(runColour, 0x1234u);
  // Ten characters pass the length limit, so the refusal comes from the lookup, after the colour
  // 99 was stored.
  ASSERT_EQ(readArguments(positional("-8", "1234567890", "99"), job, runColour).result,
            kResultRefused);
  EXPECT_EQ(runColour, 99u);
}

TEST(RunArguments, DitheringOffOnlyForExactZero) {
  // The text is compared, not its number: "00" and the empty text both switch dithering on.
  const std::pair<const char*, bool> cases[] = {
      {"0", false}, {"00", true}, {"no", true}, {"1", true}, {"", true}};
  for (const auto& [text, expected] : cases) {
    RunOptions job;
    ASSERT_EQ(readArguments(positional("-565", "0", "0", text), job).result, kResultOk);
    EXPECT_EQ(job.dithering, expected) << text;
  }
}

TEST(RunArguments, InputKindsAndOutputKinds) {
  const std::pair<const char*, const char*> kinds[] = {{"0", ".bmp"}, {"1", ".png"}, {"2", ".jpg"}};
  for (const auto& [kind, extension] : kinds) {
    RunOptions job;
    ASSERT_EQ(readArguments({"-565", "in", "2", "0", kind, "0", "0", "0"}, job).result, kResultOk);
    ASSERT_NE(job.input, nullptr);
    EXPECT_STREQ(job.input->batchSuffix, extension);
    EXPECT_EQ(job.outputKind, 2);
  }
  RunOptions job;
  // Kinds are exact texts as well: "00" is no input kind, and " 1" with its blank is no output
  // kind.
  EXPECT_EQ(readArguments({"-565", "in", "0", "0", "00", "0", "0", "0"}, job).result,
            kResultRefused);
  EXPECT_EQ(readArguments({"-565", "in", " 1", "0", "0", "0", "0", "0"}, job).result,
            kResultRefused);
}

TEST(RunArguments, CapacitiesOfTheSwitches) {
  struct Case {
    const char* element;
    int result;
  };
  // The pairs stand at the limit and one character above it: 15, 31, 7 and 19 characters. Only the
  // length decides here, so a 19-digit width is still accepted.
  const Case cases[] = {
      {"/PremultipliedAlpha:123456789012345", kResultOk},
      {"/PremultipliedAlpha:1234567890123456", kResultTextTooLong},
      {"/HeaderType:1234567890123456789012345678901", kResultOk},
      {"/HeaderType:12345678901234567890123456789012", kResultTextTooLong},
      {"/BitFieldEndian:1234567", kResultOk},
      {"/BitFieldEndian:12345678", kResultTextTooLong},
      {"/Width:1234567890123456789", kResultOk},
      {"/Width:12345678901234567890", kResultTextTooLong},
      {"/StrideAlign:12345678901234567890", kResultTextTooLong},
  };
  for (const Case& c : cases) {
    RunOptions job;
    std::vector<std::string> args = positional("-565", "0");
    args.push_back(c.element);
    const Read read = readArguments(args, job);
    EXPECT_EQ(read.result, c.result) << c.element;
    EXPECT_EQ(read.out, "Pixorant\n") << c.element;
  }
}

/* A refusal that prints nothing but the banner names its argument and the
   cause in one stderr line; refusals explained on stdout add nothing there. */
TEST(RunArguments, SilentRefusalsNameTheirArgumentOnStderr) {
  struct Case {
    std::vector<std::string> args;
    int result;
    std::string out;
    std::string err;
  };
  const std::string banner = "Pixorant\n";
  const std::string outputKind = ": unknown output kind (0 C source, 1 converted bitmap, 2 raw data)\n";
  const std::string inputKind = ": unknown input kind (0 BMP, 1 PNG, 2 JPEG)\n";
  // The line repeats the argument as typed, including its case and blanks. An empty output kind
  // leaves nothing to repeat, so two colons follow each other after the program name. In the case
  // with two switches the first fits, and the message names the second.
  const Case cases[] = {
      {{"-565", "in", "3", "0", "0", "0", "0", "0"}, 1, banner, "pixorant: 3" + outputKind},
      {{"-565", "in", "", "0", "0", "0", "0", "0"}, 1, banner, "pixorant: " + outputKind},
      {{"-565", "in", "1", "0", "00", "0", "0", "0"}, 1, banner, "pixorant: 00" + inputKind},
      {{"-565", "in", "0", "0", "jpg", "0", "0", "0"}, 1, banner, "pixorant: jpg" + inputKind},
      {{"-565", "in", "0", "0", "0", "0", "0", "0", "/premultipliedalpha:1234567890123456"},
       kResultTextTooLong,
       banner,
       "pixorant: /premultipliedalpha:1234567890123456: the value is longer than 15 characters\n"},
      {{"-565", "in", "0", "0", "0", "0", "0", "0", "/HeaderType:T_IMAGE_INF with blanks in a value"},
       kResultTextTooLong,
       banner,
       "pixorant: /HeaderType:T_IMAGE_INF with blanks in a value: the value is longer than 31 "
       "characters\n"},
      {{"-565", "in", "0", "0", "0", "0", "0", "0", "/BitFieldEndian:little",
        "/StrideAlign:12345678901234567890"},
       kResultTextTooLong,
       banner,
       "pixorant: /StrideAlign:12345678901234567890: the value is longer than 19 characters\n"},
      /* Explained on stdout already. */
      {{"-a8", "in", "0", "0", "0", "0", "0", "0"},
       1,
       banner + "Error: Illegal option selected: converted format\n",
       ""},
      {{"-565", "in", "0", "0", "0", "0", "0", "0", "/StrideAlign:0"},
       1,
       banner + "Error: StrideAlign 0 is below 1\n",
       ""},
  };
  for (const Case& c : cases) {
    // A new session for each case keeps one refusal from influencing the next.
    BatchSession session;
    const Read read = readWith(c.args, [&session](int count, char** vector) {
      return runBatch(session, count, vector);
    });
    EXPECT_EQ(read.result, c.result) << c.err;
    EXPECT_EQ(read.out, c.out) << c.err;
    EXPECT_EQ(read.err, c.err);
  }
}

TEST(RunArguments, CompressionAndPathLimits) {
  RunOptions job;
  // Ten characters are looked up and quoted in the message; eleven are refused for their length,
  // without the text.
  EXPECT_EQ(readArguments(positional("-565", "1234567890"), job).out,
            "Pixorant\nError: compression code \"1234567890\" is not supported\n");
  EXPECT_EQ(readArguments(positional("-565", "12345678901"), job).out,
            "Pixorant\nError: compression argument is longer than 10 characters\n");
  std::vector<std::string> args = positional("-565", "0");
  args[1] = std::string(259, 'd');
  EXPECT_EQ(readArguments(args, job).result, kResultOk);
  EXPECT_EQ(std::string(job.inputRoot), args[1]);
  // readArguments took a copy, so the program name was not inserted here and element 1 is still
  // the path, now 260 characters long.
  args[1] += "d";
  const Read read = readArguments(args, job);
  EXPECT_EQ(read.result, kResultRefused);
  EXPECT_EQ(read.out, "Pixorant\nError: input path is longer than 259 characters\n");
}

TEST(RunArguments, StrideAlignBelowOneIsRefused) {
  for (const char* element : {"/StrideAlign:0", "/StrideAlign:-4", "/StrideAlign:0xFFFFFFFF"}) {
    RunOptions job;
    std::vector<std::string> args = positional("-565", "0");
    args.push_back(element);
    const Read read = readArguments(args, job);
    EXPECT_EQ(read.result, kResultRefused) << element;
    // rfind with position 0 matches only at the start, so the rest of the line, with the number,
    // is left open.
    EXPECT_EQ(read.out.rfind("Pixorant\nError: StrideAlign ", 0), 0u) << read.out;
  }
}

TEST(RunArguments, ExitStatusOfResults) {
  // The status is the low byte of the result, but a result other than 0 never becomes 0. 515 is 2
  // * 256 + 3 and gives 3; 256 and 512 have a low byte of 0 and give 1; -1 gives 255.
  const std::pair<int, int> cases[] = {{0, 0},     {1, 1},   {515, 3}, {516, 4}, {1027, 3},
                                       {1041, 17}, {256, 1}, {512, 1}, {-1, 255}};
  for (const auto& [result, status] : cases) EXPECT_EQ(exitStatusOf(result), status) << result;
}

}  // namespace
