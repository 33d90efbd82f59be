/* The program as users run it: banner, usage, refusals and exit statuses. */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine_support.h"
#include "fixtures.h"

namespace {

// Starts the built program as a child process in a fresh directory and compares its stdout and
// exit status with exact expected values. The tests hand an argument list to runProgram and read
// the ProgramRun it returns. One table holds arguments that are refused up front, where the
// working directory must stay empty; another holds arguments that are accepted and get as far as
// failing to open the input.
int entriesIn(const std::string& directory) {
  int count = 0;
  // A directory that cannot be opened counts as 0 entries. Names starting with a dot are left out,
  // which also drops "." and "..".
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

TEST(Cli, UsageWhenAnArgumentIsMissing) {
  TempDir work;
  // Seven arguments follow the program name here, one fewer than the shortest list the other tests
  // pass.
  const ProgramRun run = runProgram(work.path, {"-565", "in", "0", "0", "0", "0", "0"});
  EXPECT_EQ(run.out, usageText(programPath()));
  EXPECT_EQ(run.status, 1);
}

TEST(Cli, RefusalsBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    // The parent sees the low eight bits of an exit status, so 1041 arrives as 1041 - 1024 = 17.
    int status;
  };
  const std::string banner = "Pixorant\n";
  const Case cases[] = {
      {{"-565", "in", "3", "0", "0", "0", "0", "0"}, banner, 1},
      {{"-a8", "in", "0", "0", "0", "0", "0", "0"},
       banner + "Error: Illegal option selected: converted format\n", 1},
      {{"-565", "in", "0", "0", "3", "0", "0", "0"}, banner, 1},
      {{"-565", "in", "0", "12345678901", "0", "0", "0", "0"},
       banner + "Error: compression argument is longer than 10 characters\n", 1},
      {{"-565", "in", "1", "99", "0", "0", "0", "0"},
       banner + "Error: compression code \"99\" is not supported\n", 1},
      {{"-565", "in", "0", "RLE_L8", "0", "0", "0", "0"},
       banner + "Error: compression code \"RLE_L8\" is not supported\n", 1},
      {{"-565", "in", "0", "22", "0", "0", "0", "0"},
       banner + "Error: compression code \"22\" cannot be used with format -565\n", 1},
      {{"-888", "in", "2", "13", "0", "0", "0", "0"},
       banner + "Error: compression code \"13\" cannot be used with format -888\n", 1},
      {{"-565", std::string(260, 'p'), "0", "0", "0", "0", "0", "0"},
       banner + "Error: input path is longer than 259 characters\n", 1},
      {{"-565", "in", "0", "0", "0", "0", "0", "0", "/PremultipliedAlpha:1234567890123456"},
       banner, 1041 & 0xFF},
      {{"-565", "in", "0", "0", "0", "0", "0", "0", "/stridealign:0"},
       banner + "Error: StrideAlign 0 is below 1\n", 1},
  };
  for (const Case& c : cases) {
    TempDir work;
    const ProgramRun run = runProgram(work.path, c.args);
    EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[3];
    EXPECT_EQ(run.status, c.status) << c.out;
    // The captured stdout and stderr lie in a directory of runProgram's own, so they do not add to
    // this count.
    EXPECT_EQ(entriesIn(work.path), 0);
  }
}

TEST(Cli, AcceptedArgumentsReachTheWalk) {
  /* The converted bitmap ignores the compression; a 259-character path
     fits. Both reach the walk, which finds no such directory. */
  const std::string missing = "Pixorant\nError: Couldn't open input file or directory\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-565", "in", "1", "22", "0", "0", "0", "0"},
        std::vector<std::string>{"-565", std::string(259, 'p'), "0", "0", "0", "0", "0", "0"},
        std::vector<std::string>{"-565", "in", "0", "0", "0", "0", "0", "0", "/HeaderType",
                                 "/Width:0xFFFFFFFF", "extra"}}) {
    TempDir work;
    const ProgramRun run = runProgram(work.path, args);
    EXPECT_EQ(run.out, missing);
    // 516 - 512 leaves 4 in the low eight bits.
    EXPECT_EQ(run.status, 516 & 0xFF);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(run.err.rfind("pixorant: ", 0), 0u) << run.err; /* the cause, on stderr */
  }
}

TEST(Cli, EmptyDirectorySucceeds) {
  TempDir work;
  mkdir(work.file("in").c_str(), 0755);
  // The child enters work.path before it starts, so the relative "in" names the directory just
  // made.
  const ProgramRun run = runProgram(work.path, {"-565", "in", "0", "0", "0", "0", "0", "0"});
  EXPECT_EQ(run.out, "Pixorant\nError: 0\n");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
