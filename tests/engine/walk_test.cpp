/* The directory walk: extension rule, name order, depth, per-level results,
   output directories beside the input, single-file mode. */
#include "walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine_support.h"
#include "fixtures.h"

namespace {

// Builds small trees in a temporary directory, runs the batch command on them and checks the
// printed lines, the exit status and the files left behind. bmpRun supplies the eight arguments
// for a BMP run. runProgram takes a working directory, runInProcess also a nesting limit, and
// runInSession a session that outlives the run. Converted files land in the working directory, so
// its place relative to the input tree matters in these tests. The printed lines trace the walk:
// one for a finished file, and an "Error: n" line when a directory level ends.
std::vector<std::string> bmpRun(const std::string& root, const char* compression = "0") {
  return {"-565", root, "0", compression, "0", "0", "0", "0"};
}

// Makes one level only, so parents have to be made first. A failed ASSERT leaves just this helper,
// and the calling test goes on.
void makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Walk, ExtensionRule) {
  struct Case {
    const char* name;
    const char* wanted;
    bool taken;
    int32_t baseNameLength;
  };
  // The suffix starts at the first dot of the name and is compared, ignoring case, over the length
  // of the wanted text; what follows is ignored. So "c.bmp.bak" is taken, "photo.old.bmp" is not
  // because its suffix starts with ".old", and "x.jpeg" fails since ".jpe" is not ".jpg". The
  // length counts the characters before that dot: "long name" gives 9, and ".bmp" gives 0.
  const Case cases[] = {
      {"a.bmp", ".bmp", true, 1},          {"B.BMP", ".bmp", true, 1},
      {"c.bmp.bak", ".bmp", true, 1},      {"photo.old.bmp", ".bmp", false, 0},
      {"readme", ".bmp", false, 0},        {"d.png", ".bmp", false, 0},
      {"x.jpeg", ".jpg", false, 0},        {"x.JPG", ".jpg", true, 1},
      {"a.bm", ".bmp", false, 0},          {".bmp", ".bmp", true, 0},
      {"long name.bmpx", ".bmp", true, 9}, {"a.png", ".png", true, 1},
      /* A five-character suffix is compared whole. */
      {"a.webp", ".webp", true, 1},        {"a.web", ".webp", false, 0},
      {"a.WEBP.bak", ".webp", true, 1},    {"a.webx", ".webp", false, 0},
  };
  for (const Case& c : cases) {
    // No base name has this length, so a taken name that leaves it unset fails below.
    int32_t length = -7;
    EXPECT_EQ(takesExtension(c.name, c.wanted, length), c.taken) << c.name;
    if (c.taken) {
      EXPECT_EQ(length, c.baseNameLength) << c.name;
    }
  }
}

TEST(Walk, TreeInNameOrderWithEveryLevelReported) {
  TempDir work;
  const std::string in = work.file("in");
  makeDirectory(in);
  makeDirectory(in + "/sub2");
  // Made after sub2 but expected before it, so the order cannot come from creation.
  makeDirectory(in + "/sub1");
  for (const char* name : {"b.bmp", "A.bmp", "a.bmp", "c.bmp.bak", "photo.old.bmp", "readme"}) {
    writeGradientBmp(in + "/" + name, 3, 2);
  }
  // A valid image, but the run's input kind is BMP, so its name is passed over without a line.
  writeBytes(in + "/d.png", makePng(2, 2, 2, 8, [](int, int) { return 0xFF102030u; }));
  writeGradientBmp(in + "/sub1/x.bmp", 2, 2);
  writeGradientBmp(in + "/sub2/y.bmp", 2, 2);
  makeDirectory(work.file("out"));

  const ProgramRun run = runProgram(work.file("out"), bmpRun("../in"));
  // Three levels are walked, so three "Error: 0" lines appear, the one of the root last. Printed
  // names carry no directory.
  EXPECT_EQ(run.out,
            "Pixorant\n"
            "A.bmp is done\n"
            "a.bmp is done\n"
            "b.bmp is done\n"
            "c.bmp.bak is done\n"
            "x.bmp is done\n"
            "Error: 0\n"
            "y.bmp is done\n"
            "Error: 0\n"
            "Error: 0\n");
  EXPECT_EQ(run.status, 0);
  for (const char* name :
       {"A.bmp.c", "A.bmp.h", "a.bmp.c", "b.bmp.c", "c.bmp.c", "x.bmp.c", "y.bmp.c"}) {
    EXPECT_TRUE(fileExists(work.file("out/") + name)) << name;
  }
  EXPECT_FALSE(fileExists(work.file("out/photo.bmp.c")));
  EXPECT_FALSE(fileExists(work.file("out/d.bmp.c")));
  /* Outputs go to the current directory only; the directories beside the
     inputs are made for the list file. */
  EXPECT_FALSE(fileExists(in + "/a.bmp.c"));
  EXPECT_TRUE(isDirectory(work.file("converted_in")));
  // Made inside the tree being walked, yet the output above has no line for it: the directory was
  // listed before.
  EXPECT_TRUE(isDirectory(in + "/converted_sub1"));
  EXPECT_TRUE(isDirectory(in + "/converted_sub2"));
}

TEST(Walk, NestLimitBoundsTheDepth) {
  struct Case {
    uint32_t limit;
    const char* out;
  };
  // The limit counts levels below the root: 0 stays in r, 1 enters l1, 2 also l2. A directory that
  // is not entered prints no "Error" line, so the number of those lines is the limit plus one.
  const Case cases[] = {
      {0, "Pixorant\na.bmp is done\nError: 0\n"},
      {1, "Pixorant\na.bmp is done\nb.bmp is done\nError: 0\nError: 0\n"},
      {2, "Pixorant\na.bmp is done\nb.bmp is done\nc.bmp is done\nError: 0\nError: 0\nError: 0\n"},
  };
  for (const Case& c : cases) {
    /* a fresh tree each time: a run leaves converted_l1 inside r */
    TempDir work;
    const std::string root = work.file("r");
    makeDirectory(root);
    makeDirectory(root + "/l1");
    makeDirectory(root + "/l1/l2");
    writeGradientBmp(root + "/a.bmp", 2, 2);
    writeGradientBmp(root + "/l1/b.bmp", 2, 2);
    writeGradientBmp(root + "/l1/l2/c.bmp", 2, 2);
    makeDirectory(work.file("out"));
    const ProgramRun run = runInProcess(work.file("out"), bmpRun(root), c.limit);
    EXPECT_EQ(run.out, c.out) << c.limit;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Walk, FailingFileStopsOnlyItsDirectoryAndSetsTheResult) {
  TempDir work;
  const std::string in = work.file("in");
  makeDirectory(in);
  makeDirectory(in + "/m");
  writeGradientBmp(in + "/a.bmp", 2, 2);
  // Starts like a bitmap but ends after five bytes, so it is taken by its name and then fails to
  // be read.
  writeBytes(in + "/m/bad.bmp", {'B', 'M', 1, 2, 3});
  writeGradientBmp(in + "/m/next.bmp", 2, 2);
  writeGradientBmp(in + "/z.bmp", 2, 2);

  const ProgramRun run = runProgram(work.path, bmpRun("in"));
  // Directories take their place among the files by name, so m comes between a.bmp and z.bmp.
  // bad.bmp ends m before next.bmp, m reports 1, and the root goes on to z.bmp and reports 0 for
  // itself.
  EXPECT_EQ(run.out,
            "Pixorant\n"
            "a.bmp is done\n"
            "<ERROR msg=\"Cannot read image.\"/>\n"
            "bad.bmp is error\n"
            "Error: 1\n"
            "z.bmp is done\n"
            "Error: 0\n");
  EXPECT_EQ(run.status, 1); /* a failure below the root still fails the run */
  EXPECT_FALSE(fileExists(work.file("next.bmp.c")));
  EXPECT_TRUE(fileExists(work.file("z.bmp.c")));
}

/* The session keeps the input path of the run's last "is done": the last
   file that converted, not a later one that failed; a single file as given;
   a run that finishes none, even one refused at its arguments, clears it. */
TEST(Walk, SessionKeepsTheLastFileDone) {
  TempDir work;
  makeDirectory(work.file("in"));
  makeDirectory(work.file("in/m"));
  writeGradientBmp(work.file("in/a.bmp"), 2, 2);
  writeBytes(work.file("in/m/bad.bmp"), {'B', 'M', 1, 2, 3});
  writeGradientBmp(work.file("in/m/next.bmp"), 2, 2);
  writeGradientBmp(work.file("in/z.bmp"), 2, 2);
  makeDirectory(work.file("last"));
  writeGradientBmp(work.file("last/a.bmp"), 2, 2);
  // Comes after a.bmp, since the name order ignores case. By byte values "B" would come first and
  // a.bmp would be the last file done.
  writeGradientBmp(work.file("last/B.bmp"), 2, 2);
  writeBytes(work.file("last/c.bmp"), {});
  makeDirectory(work.file("empty"));

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* lastDone;
  };
  // The first case fails in m but still finishes z.bmp later, so status 1 and a file name go
  // together. The last one has too few arguments and is refused before any walk.
  const Case cases[] = {
      {bmpRun("in"), 1, "in/z.bmp"},
      {bmpRun("last"), 1, "last/B.bmp"},
      {bmpRun("in/m/next.bmp"), 0, "in/m/next.bmp"},
      {bmpRun("empty"), 0, ""},
      {bmpRun("in/m/bad.bmp"), 1, ""},
      {{"-565", "in"}, 1, ""},
  };
  // Shared by the cases on purpose: the old text set before each run must be replaced or cleared
  // by that run.
  BatchSession session;
  for (const Case& c : cases) {
    session.lastDone = "from an earlier run";
    EXPECT_EQ(runInSession(session, work.path, c.args).status, c.status) << c.args[1];
    EXPECT_EQ(session.lastDone, c.lastDone) << c.args[1];
  }
}

TEST(Walk, FailingFileInTheRootSkipsTheRestOfTheRoot) {
  TempDir work;
  const std::string in = work.file("in");
  makeDirectory(in);
  makeDirectory(in + "/s");
  // An empty file, whose name sorts before s and z.bmp.
  writeBytes(in + "/bad.bmp", {});
  writeGradientBmp(in + "/s/inner.bmp", 2, 2);
  writeGradientBmp(in + "/z.bmp", 2, 2);

  const ProgramRun run = runProgram(work.path, bmpRun("in"));
  // A single "Error" line: the rest of a directory includes its subdirectories, so s is never
  // entered.
  EXPECT_EQ(run.out, "Pixorant\n<ERROR msg=\"Cannot read image.\"/>\nbad.bmp is error\nError: 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fileExists(work.file("inner.bmp.c")));
}

TEST(Walk, FilesMadeByTheRunAreNotVisited) {
  TempDir work;
  writeGradientBmp(work.file("a.bmp"), 2, 2);
  writeBytes(work.file("idx.bmp"),
             makeIndexedBmp(
                 2, 2, 8, {0x000000, 0xFF0000}, [](int x, int) { return uint8_t(x); }, 2));
  // Working directory and input are the same here, so the outputs fall among the inputs.
  const ProgramRun run = runProgram(work.path, bmpRun("."));
  /* a.bmp.c and idx_NP_.bmp take ".bmp" too, but appear after the listing */
  EXPECT_EQ(run.out, "Pixorant\na.bmp is done\nidx.bmp is done\nError: 0\n");
  EXPECT_TRUE(fileExists(work.file("idx_NP_.bmp")));
  EXPECT_TRUE(fileExists(work.file("a.bmp.c")));
}

TEST(Walk, OutputDirectoryBesideTheInputDirectory) {
  struct Case {
    const char* cwd; /* below the temporary directory */
    const char* root;
  };
  // Four ways to name one directory. The output directory takes its real name, so "." and a
  // trailing slash must lead to converted_photos too.
  const Case cases[] = {{"", "photos"}, {"", "photos/"}, {"photos", "."}, {"", "./photos/."}};
  for (const Case& c : cases) {
    TempDir work;
    makeDirectory(work.file("photos"));
    writeGradientBmp(work.file("photos/p.bmp"), 4, 2);
    const std::string cwd = work.path + "/" + c.cwd;
    const ProgramRun run = runProgram(cwd, bmpRun(c.root, "12"));
    EXPECT_EQ(run.out, "Pixorant\np.bmp is done\nError: 0\n") << c.root;
    const std::string list = readText(work.file("converted_photos/rle_compress.lst"));
    // A line of the list starts with the file name and a comma.
    EXPECT_EQ(list.rfind("p.bmp,", 0), 0u) << c.root << ": " << list;
    EXPECT_EQ(list.back(), '\n');
  }
}

TEST(Walk, SingleFileModeReadsThePathAsGiven) {
  TempDir work;
  // The dot in the directory name is deliberate: a search over the whole path would find the
  // suffix there.
  makeDirectory(work.file("photo.s"));
  makeDirectory(work.file("out"));
  writeGradientBmp(work.file("photo.s/Pic.bmp"), 4, 2);

  /* The extension and the base name come from the last component. */
  for (const std::string& path :
       {std::string("../photo.s/Pic.bmp"), work.file("photo.s/Pic.bmp")}) {
    const ProgramRun run = runProgram(work.file("out"), bmpRun(path, "12"));
    // A single file is reported with its path as given, not with its bare name as in a walk.
    EXPECT_EQ(run.out, "Pixorant\n" + path + " is done\nError: 0\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fileExists(work.file("out/Pic.bmp.c")));
    EXPECT_TRUE(fileExists(work.file("out/Pic.bmp.h")));
    /* no directory is made for a single file: its list goes to "." */
    EXPECT_FALSE(fileExists(work.file("converted_photo.s")));
    EXPECT_FALSE(fileExists(work.file("out/converted_out")));
    // The second round finds its own path at the start, so a run begins a new list and does not
    // append to the old one.
    EXPECT_EQ(readText(work.file("out/rle_compress.lst")).rfind(path + ",", 0), 0u);
  }
  /* A file named on its own that is not of the input kind fails. */
  const ProgramRun other =
      runProgram(work.file("out"), {"-565", "../photo.s/Pic.bmp", "0", "0", "1", "0", "0", "0"});
  // The input kind is "1", PNG. In a walk a .bmp file would be passed over with result 0; named on
  // its own it gives 1.
  EXPECT_EQ(other.out, "Pixorant\nError: 1\n");
  EXPECT_EQ(other.status, 1);
}

TEST(Walk, LinkedDirectoriesAreNotFollowed) {
  TempDir work;
  const std::string in = work.file("in");
  makeDirectory(in);
  writeGradientBmp(in + "/a.bmp", 2, 2);
  // Points back to its own parent, so following it would enter the same directory again.
  ASSERT_EQ(symlink(in.c_str(), (in + "/loop").c_str()), 0);
  ASSERT_EQ(symlink((in + "/a.bmp").c_str(), (in + "/link.bmp").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (in + "/dangling.bmp").c_str()), 0);
  const ProgramRun run = runProgram(work.path, bmpRun("in"));
  // A link to a file is converted like a file. The dangling link sorts before link.bmp and would
  // have stopped the level if it counted as a failing file.
  EXPECT_EQ(run.out, "Pixorant\na.bmp is done\nlink.bmp is done\nError: 0\n");
}

TEST(Walk, JpegExtensionIsFourCharacters) {
  TempDir work;
  const std::string in = work.file("in");
  makeDirectory(in);
  const auto colour = [](int x, int y) {
    return 0xFF000000u | uint32_t(x * 50) << 8 | uint32_t(y * 70);
  };
  writeBytes(in + "/x.jpeg", makeJpeg(4, 4, 3, colour));
  writeBytes(in + "/y.JPG", makeJpeg(4, 4, 3, colour));
  const ProgramRun run = runProgram(work.path, {"-565", "in", "0", "0", "2", "0", "0", "0"});
  EXPECT_EQ(run.out, "Pixorant\ny.JPG is done\nError: 0\n");
  // The run leaves a bitmap beside the JPEG it took; none for x.jpeg shows that this file was not
  // converted.
  EXPECT_TRUE(fileExists(in + "/y.bmp"));
  EXPECT_FALSE(fileExists(in + "/x.bmp"));
}

}  // namespace
