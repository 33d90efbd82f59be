/* Outputs that cannot be written completely: a file-size limit (writes fail
   with EFBIG), an output name held by a directory or a FIFO (the output is
   refused before anything is written). For the C source and its header, the
   raw and information files, the converted bitmap, the intermediate BMP of a
   PNG input or an indexed BMP, and the list file: the file fails with a
   result code, prints its status line and a stderr line naming the output,
   never claims "done", and leaves neither a partial output nor a temporary
   file. A link at an output's name is replaced, its target untouched. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <functional>

#include "fixtures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

enum class Input { kBmp24, kIndexed, kPng };

void writeInput(const TempDir& work, Input input) {
  switch (input) {
    case Input::kBmp24:
      writeBytes(work.file("a.bmp"), makeTrueColourBmp(40, 30, 24, gradient));
      break;
    case Input::kIndexed: {
      auto index = [](int x, int y) { return static_cast<uint8_t>((x + y) % 4); };
      writeBytes(work.file("a.bmp"),
                 makeIndexedBmp(40, 30, 8, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, index, 4));
      break;
    }
    case Input::kPng:
      writeBytes(work.file("a.png"), makePng(40, 30, 2, 8, gradient));
      break;
  }
}

enum class Fault { kFileSizeLimit, kDirectory, kFifo };

struct WriteCase {
  const char* what;
  Input input;
  const char* outputKind;
  const char* compression;
  const char* faulty;        /* the output that cannot be written */
  Fault fault;
  std::vector<int> results;  /* acceptable result codes */
  bool statusLine;
};

/* The raw writer reports a short write as 1 or 1027, depending on whether it
   shows at a write or only at the flush. */
const WriteCase kCases[] = {
    {"C source, size limit", Input::kBmp24, "0", "0", "a.bmp.c", Fault::kFileSizeLimit, {1027}, true},
    {"C source, directory", Input::kBmp24, "0", "0", "a.bmp.c", Fault::kDirectory, {522}, true},
    {"compressed C source, FIFO", Input::kBmp24, "0", "12", "a.bmp.c", Fault::kFifo, {522}, true},
    {"header, directory", Input::kBmp24, "0", "0", "a.bmp.h", Fault::kDirectory, {522}, true},
    {"header, FIFO", Input::kBmp24, "0", "0", "a.bmp.h", Fault::kFifo, {522}, true},
    {"raw file, size limit", Input::kBmp24, "2", "0", "a.bmp.raw.bin", Fault::kFileSizeLimit, {1, 1027}, true},
    {"raw file, directory", Input::kBmp24, "2", "0", "a.bmp.raw.bin", Fault::kDirectory, {522}, true},
    {"information file, directory", Input::kBmp24, "2", "0", "a.bmp.info.bin", Fault::kDirectory, {1}, true},
    {"information file, FIFO", Input::kBmp24, "2", "0", "a.bmp.info.bin", Fault::kFifo, {1}, true},
    {"converted bitmap, size limit", Input::kBmp24, "1", "0", "a_converted.bmp", Fault::kFileSizeLimit, {1027}, true},
    {"converted bitmap, directory", Input::kBmp24, "1", "0", "a_converted.bmp", Fault::kDirectory, {522}, true},
    {"PNG's intermediate BMP, size limit", Input::kPng, "0", "0", "a.bmp", Fault::kFileSizeLimit, {1027}, true},
    {"PNG's intermediate BMP, directory", Input::kPng, "0", "0", "a.bmp", Fault::kDirectory, {1027}, true},
    {"PNG's intermediate BMP, FIFO", Input::kPng, "0", "0", "a.bmp", Fault::kFifo, {1027}, true},
    {"indexed BMP's _NP_ copy, size limit", Input::kIndexed, "0", "0", "a_NP_.bmp", Fault::kFileSizeLimit, {1027}, true},
    {"indexed BMP's _NP_ copy, directory", Input::kIndexed, "0", "0", "a_NP_.bmp", Fault::kDirectory, {1027}, true},
    {"list file, directory", Input::kBmp24, "0", "12", "rle_compress.lst", Fault::kDirectory, {523}, false},
    {"list file, FIFO", Input::kBmp24, "0", "12", "rle_compress.lst", Fault::kFifo, {523}, false},
};

std::string inputName(Input input) { return input == Input::kPng ? "a.png" : "a.bmp"; }

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFaults, NoFailedWriteIsReportedAsDone) {
  for (const WriteCase& c : kCases) {
    TempDir work;
    writeInput(work, c.input);
    ProgramLimits limits;
    limits.timeoutSeconds = 20; /* a FIFO that blocks the run fails the case */
    if (c.fault == Fault::kDirectory) fs::create_directory(work.file(c.faulty));
    if (c.fault == Fault::kFifo) {
      ASSERT_EQ(mkfifo(work.file(c.faulty).c_str(), 0644), 0);
    }
    if (c.fault == Fault::kFileSizeLimit) limits.fileSizeBytes = 2000;
    const std::string name = inputName(c.input);
    const ProgramResult run = runPixorant(
        work.path, {"-565", name, c.outputKind, c.compression, c.input == Input::kPng ? "1" : "0", "0", "0", "0"},
        limits);
    SCOPED_TRACE(std::string(c.what) + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    ASSERT_EQ(run.signal, 0);
    EXPECT_EQ(run.out.find(" is done"), std::string::npos);
    bool matched = false;
    for (int code : c.results) {
      if (run.out.size() >= resultLine(code).size() + 1 &&
          run.out.compare(run.out.size() - resultLine(code).size() - 1, std::string::npos,
                          resultLine(code) + "\n") == 0) {
        matched = true;
        EXPECT_EQ(run.exitStatus, exitStatusFor(code));
      }
    }
    EXPECT_TRUE(matched) << "unexpected result";
    if (c.statusLine) {
      EXPECT_NE(run.out.find(name + " is error\n"), std::string::npos);
    }
    /* The raw writer names the file being converted rather than the output. */
    EXPECT_TRUE(run.err.find(c.faulty) != std::string::npos ||
                run.err.find("pixorant: " + name + ": ") != std::string::npos)
        << "no stderr line names the file";
    /* Nothing but the input and the obstacle, or for a failed list the
       complete outputs of the converted file. */
    std::vector<std::string> expected = {name};
    if (c.fault != Fault::kFileSizeLimit) expected.push_back(c.faulty);
    if (!c.statusLine) expected.insert(expected.end(), {"a.bmp.c", "a.bmp.h"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(work.path), expected);
  }
}

TEST(WriteFaults, LinksAtEveryOutputNameAreReplacedNeverFollowed) {
  struct LinkCase {
    Input input;
    const char* outputKind;
    const char* compression;
    const char* linked;
  };
  const LinkCase cases[] = {
      {Input::kPng, "0", "12", "a.bmp"},         {Input::kIndexed, "0", "0", "a_NP_.bmp"},
      {Input::kBmp24, "0", "12", "rle_compress.lst"}, {Input::kBmp24, "0", "0", "a.bmp.h"},
      {Input::kBmp24, "2", "0", "a.bmp.raw.bin"},  {Input::kBmp24, "1", "0", "a_converted.bmp"},
  };
  for (const LinkCase& c : cases) {
    TempDir work;
    writeInput(work, c.input);
    writeBytes(work.file("precious.txt"), {'k', 'e', 'e', 'p'});
    fs::create_symlink("precious.txt", work.file(c.linked));
    const std::string name = inputName(c.input);
    const ProgramResult run = runPixorant(
        work.path, {"-565", name, c.outputKind, c.compression, c.input == Input::kPng ? "1" : "0", "0", "0", "0"});
    SCOPED_TRACE(std::string(c.linked) + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    EXPECT_EQ(run.out, "Pixorant\n" + name + " is done\nError: 0\n");
    EXPECT_EQ(readText(work.file("precious.txt")), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work.file(c.linked))));
  }
}

TEST(WriteFaults, HeaderThatCannotBeCreatedFailsTheFile) {
  TempDir work;
  writeInput(work, Input::kBmp24);
  fs::create_directory(work.file("a.bmp.h"));
  const ProgramResult run = runPixorant(work.path, {"-565", "a.bmp", "0", "0", "0", "0", "0", "0"});
  SCOPED_TRACE("stdout:\n" + run.out + "stderr:\n" + run.err);
  EXPECT_EQ(run.out,
            "Pixorant\nError: Couldn't create image output file\na.bmp is error\n"
            "Error: Couldn't create image output file\n");
  EXPECT_EQ(run.exitStatus, exitStatusFor(522));
  EXPECT_NE(run.err.find("a.bmp.h"), std::string::npos);
  EXPECT_FALSE(pathExists(work.file("a.bmp.c")));
}

/* A directory or an output its user may not write refuses the output, as
   an open for writing would; the output in place keeps its bytes. Root
   writes whatever the modes, so a root test runs the program as nobody,
   owner of the directory. */
TEST(WriteFaults, UnwritablePlacesRefuseTheOutput) {
  for (const bool readOnlyDirectory : {true, false}) {
    TempDir work;
    writeInput(work, Input::kBmp24);
    writeBytes(work.file("a.bmp.c"), {'o', 'l', 'd'});
    for (const char* name : {"", "/a.bmp.c"}) {
      if (geteuid() == 0) {
        ASSERT_EQ(chown((work.path + name).c_str(), kNobodyId, kNobodyId), 0);
      }
    }
    fs::permissions(work.file("a.bmp"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(work.file("a.bmp.c"), fs::perms::owner_read);
    if (readOnlyDirectory) fs::permissions(work.path, fs::perms::owner_read | fs::perms::owner_exec);
    ProgramLimits asNobody;
    asNobody.asNobody = true;
    const ProgramResult run = runPixorant(work.path, {"-565", "a.bmp", "0", "0", "0", "0", "0", "0"}, asNobody);
    fs::permissions(work.path, fs::perms::owner_all);
    SCOPED_TRACE(std::string(readOnlyDirectory ? "directory" : "output") + "\n" + run.out + run.err);
    EXPECT_EQ(run.out,
              "Pixorant\nError: Couldn't create image output file\na.bmp is error\n"
              "Error: Couldn't create image output file\n");
    EXPECT_EQ(run.exitStatus, exitStatusFor(522));
    EXPECT_NE(run.err.find("a.bmp.c: Permission denied"), std::string::npos);
    EXPECT_EQ(readText(work.file("a.bmp.c")), "old");
  }
}

}  // namespace
