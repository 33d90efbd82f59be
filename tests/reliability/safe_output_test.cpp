/* The program run as a user or an attacker would: links planted at output
   names, special files named like images, runs killed half-way or run twice
   at once into one directory, inputs whose outputs or C names would meet,
   records too narrow for the image, and a standard output that cannot be
   written. Every output is absent, the previous complete version or the new
   complete one, and no failure is reported as success. */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "fixtures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

void writeBmp(const std::string& path, int width, int height) {
  writeBytes(path, makeTrueColourBmp(width, height, 24, gradient));
}

std::vector<std::string> args565(const std::string& input, const char* inputKind = "0",
                                 const char* byteOrder = "1") {
  return {"-565", input, "0", "12", inputKind, "0", "0", byteOrder};
}

/* Every regular file below directory, by its path relative to it. */
std::map<std::string, std::string> filesBelow(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), directory)] = readText(entry.path());
  }
  return files;
}

bool isTemporary(const std::string& path) {
  return fs::path(path).filename().string().rfind(".pixorant-", 0) == 0;
}

TEST(SafeOutput, PlantedLinksAreReplacedAndTheirTargetsKept) {
  struct Case {
    const char* what;
    const char* link;       /* below the work directory */
    const char* inputKind;
  };
  const Case cases[] = {
      {"PNG's intermediate bitmap", "img/a.bmp", "1"},
      {"list file of another user", "converted_img/rle_compress.lst", "0"},
      {"C source", "out/b.bmp.c", "0"},
  };
  for (const Case& c : cases) {
    TempDir work;
    fs::create_directories(work.file("img"));
    fs::create_directories(work.file("out"));
    fs::create_directories(work.file("converted_img"));
    writeBytes(work.file("img/a.png"), makePng(6, 5, 2, 8, gradient));
    writeBmp(work.file("img/b.bmp"), 6, 5);
    writeBytes(work.file("precious.txt"), {'k', 'e', 'e', 'p'});
    fs::create_symlink(fs::relative(work.file("precious.txt"), fs::path(work.file(c.link)).parent_path()),
                       work.file(c.link));
    const ProgramResult run = runPixorant(work.file("out"), args565("../img", c.inputKind));
    SCOPED_TRACE(std::string(c.what) + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readText(work.file("precious.txt")), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work.file(c.link))));
  }
}

/* A FIFO, a socket or a device named like an image never blocks the run:
   alone it is refused with the reader's refusal; in a directory the walk
   passes it over. */
TEST(SafeOutput, SpecialFilesNamedLikeImagesAreRefusedWithoutBlocking) {
  struct Case {
    const char* name;
    const char* inputKind;
    std::string expectedOut; /* alone */
  };
  const std::string bmpRefusal = "Pixorant\n<ERROR msg=\"Cannot read image.\"/>\n";
  const Case cases[] = {
      {"f.bmp", "0", bmpRefusal + "f.bmp is error\nError: 1\n"},
      {"f.png", "1", "Pixorant\nf.png is error\nError: 1\n"},
      {"f.jpg", "2", "Pixorant\nf.jpg is error\nError: 1\n"},
      {"s.bmp", "0", bmpRefusal + "s.bmp is error\nError: 1\n"},
      {"z.bmp", "0", bmpRefusal + "z.bmp is error\nError: 1\n"},
  };
  for (const Case& c : cases) {
    TempDir work;
    const std::string path = work.file(c.name);
    if (c.name[0] == 'f') {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    if (c.name[0] == 'z') fs::create_symlink("/dev/zero", path);
    if (c.name[0] == 's') {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      close(fd);
    }
    ProgramLimits limits;
    limits.timeoutSeconds = 20;
    ProgramResult run = runPixorant(work.path, args565(c.name, c.inputKind), limits);
    SCOPED_TRACE(std::string(c.name) + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    ASSERT_EQ(run.signal, 0) << "the run blocked";
    EXPECT_EQ(run.out, c.expectedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.name), std::string::npos);

    run = runPixorant(work.path, args565(".", c.inputKind), limits);
    ASSERT_EQ(run.signal, 0) << "the walk blocked";
    EXPECT_EQ(run.out, "Pixorant\nError: 0\n");
  }
}

/* Two inputs of one run whose outputs (all in the current directory, named
   by the base name) or C names would be the same: the later one fails and
   names the earlier; the earlier one's outputs stay as a run of it alone
   makes them. */
TEST(SafeOutput, OneRunNeverReusesAnOutputOrCName) {
  struct Case {
    const char* first;
    const char* later;
    const char* cause;
  };
  const Case cases[] = {
      {"large/ok.bmp", "small/ok.bmp", "its outputs would replace those of "},
      {"icon.BMP", "icon.bmp", "its outputs would replace those of "},
      {"logo.bmp", "logo.bmp~", "its outputs would replace those of "},
      {"a-b.bmp", "a_b.bmp", "its C names would be those of "},
  };
  for (const Case& c : cases) {
    TempDir work;
    fs::create_directories(work.file("out"));
    fs::create_directories(work.file("alone"));
    fs::create_directories(fs::path(work.file("in/" + std::string(c.first))).parent_path());
    fs::create_directories(fs::path(work.file("in/" + std::string(c.later))).parent_path());
    writeBmp(work.file("in/" + std::string(c.first)), 9, 4);
    writeBmp(work.file("in/" + std::string(c.later)), 5, 3);
    const ProgramResult run = runPixorant(work.file("out"), args565("../in"));
    const ProgramResult alone = runPixorant(work.file("alone"), args565("../in/" + std::string(c.first)));
    SCOPED_TRACE(std::string(c.later) + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    const std::string laterName = fs::path(c.later).filename();
    EXPECT_NE(run.out.find(laterName + " is error\n"), std::string::npos);
    EXPECT_EQ(run.out.find(" is done\n"), run.out.rfind(" is done\n")) << "one file done";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("../in/" + std::string(c.later) + ": " + c.cause + "../in/" + c.first),
              std::string::npos);
    /* The earlier file's source and header, byte for byte but for the path
       printed in the comment. */
    const std::string stem = fs::path(c.first).filename().string().substr(0, fs::path(c.first).filename().string().find('.'));
    const std::string source = readText(work.file("out/" + stem + ".bmp.c"));
    std::string expected = readText(work.file("alone/" + stem + ".bmp.c"));
    const std::string fromAlone = "../in/" + std::string(c.first);
    expected.replace(expected.find(fromAlone), fromAlone.size(), fs::path(c.first).filename().string());
    EXPECT_EQ(source, expected);
    EXPECT_EQ(readText(work.file("out/" + stem + ".bmp.h")), readText(work.file("alone/" + stem + ".bmp.h")));
  }
}

/* The record's width and height are 16 bits wide; a wider image would be
   truncated by the compiler, so no output is made for it. */
TEST(SafeOutput, ImagesTooWideForTheRecordMakeNoOutput) {
  for (const char* outputKind : {"0", "2"}) {
    TempDir work;
    writeBmp(work.file("wide.bmp"), 70000, 1);
    const ProgramResult run =
        runPixorant(work.path, {"-565", "wide.bmp", outputKind, "0", "0", "0", "0", "0"});
    EXPECT_EQ(run.out, "Pixorant\nwide.bmp is error\nError: 1\n") << outputKind;
    EXPECT_NE(run.err.find("wide.bmp: width, height or format too large"), std::string::npos);
    EXPECT_EQ(filesBelow(work.path).size(), 1u) << "only the input is left";
  }
}

/* Paths past the walk's buffers keep their result codes and say why. */
TEST(SafeOutput, PathsPastTheBuffersNameTheirCause) {
  TempDir work;
  std::string deep = "in";
  while (deep.size() < 560) deep += "/" + std::string(60, 'd');
  fs::create_directories(work.file(deep));
  writeBmp(work.file(deep + "/a.bmp"), 2, 2);
  std::string longName = "in/" + std::string(200, 'n') + "/" + std::string(200, 'm');
  fs::create_directories(work.file(longName));
  writeBmp(work.file(longName + "/" + std::string(150, 'f') + ".bmp"), 2, 2);
  const ProgramResult run = runPixorant(work.path, args565("in"));
  SCOPED_TRACE("stdout:\n" + run.out + "stderr:\n" + run.err);
  EXPECT_NE(run.out.find("Error: 1041\n"), std::string::npos);
  EXPECT_NE(run.err.find(": the directory's path is too long\n"), std::string::npos);
  EXPECT_NE(run.err.find(std::string(150, 'f') + ".bmp: the file's path is too long\n"), std::string::npos);
}

TEST(SafeOutput, UnwritableStandardOutputIsNoSuccess) {
  TempDir work;
  writeBmp(work.file("a.bmp"), 4, 4);
  const std::string command = std::string("cd '") + work.path + "' && '" + pixorantProgram() +
                              "' -565 a.bmp 0 0 0 0 0 0 > /dev/full 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(readText(work.file("err.txt")).find("standard output"), std::string::npos);
}

/* Forty images of 192 x 160 give a run of a few hundred milliseconds; it is
   interrupted at several points. The previous run wrote big-endian outputs,
   the interrupted one writes little-endian ones. */
class InterruptedRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work.file("in"));
    for (int i = 0; i < 40; ++i) writeBmp(work.file("in/p" + std::to_string(100 + i) + ".bmp"), 192, 160);
    for (const char* name : {"previous", "new", "run"}) fs::create_directories(work.file(name));
    ASSERT_EQ(runPixorant(work.file("previous"), args565("../in", "0", "0")).exitStatus, 0);
    ASSERT_EQ(runPixorant(work.file("new"), args565("../in", "0", "1")).exitStatus, 0);
    previous = filesBelow(work.file("previous"));
    fresh = filesBelow(work.file("new"));
  }

  /* Each output of directory is one of the complete versions. */
  void expectOnlyCompleteOutputs(const std::string& directory, bool temporariesAllowed) {
    for (const auto& [name, bytes] : filesBelow(directory)) {
      if (isTemporary(name)) {
        EXPECT_TRUE(temporariesAllowed) << "temporary file left: " << name;
        continue;
      }
      const bool complete = bytes == previous[name] || bytes == fresh[name];
      EXPECT_TRUE(complete) << name << " is neither the previous nor the new version";
    }
  }

  TempDir work;
  std::map<std::string, std::string> previous;
  std::map<std::string, std::string> fresh;
};

TEST_F(InterruptedRuns, KilledRunsLeaveOnlyCompleteOutputs) {
  const std::string run = work.file("run");
  for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
    for (int afterMs : {20, 60, 150}) {
      fs::remove_all(run);
      fs::copy(work.file("previous"), run, fs::copy_options::recursive);
      ProgramLimits limits;
      limits.signal = signal;
      limits.signalAfterMs = afterMs;
      const ProgramResult result = runPixorant(run, args565("../in", "0", "1"), limits);
      SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(afterMs) + " ms");
      expectOnlyCompleteOutputs(run, signal == SIGKILL);
      /* Every file reported done is the new version. */
      for (size_t at = result.out.find(" is done\n"); at != std::string::npos;
           at = result.out.find(" is done\n", at + 1)) {
        const std::string name = result.out.substr(result.out.rfind('\n', at) + 1, at - result.out.rfind('\n', at) - 1);
        const std::string stem = name.substr(0, name.find('.'));
        EXPECT_EQ(readText(run + "/" + stem + ".bmp.c"), fresh[stem + ".bmp.c"]) << name;
      }
    }
  }
}

TEST_F(InterruptedRuns, TwoRunsIntoOneDirectoryLeaveCompleteOutputs) {
  const std::string run = work.file("run");
  ProgramResult first;
  std::thread other([&] { first = runPixorant(run, args565("../in", "0", "1")); });
  const ProgramResult second = runPixorant(run, args565("../in", "0", "1"));
  other.join();
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(second.exitStatus, 0);
  for (const auto& [name, bytes] : filesBelow(run)) {
    EXPECT_FALSE(isTemporary(name)) << name;
    EXPECT_EQ(bytes, fresh[name]) << name;
  }
  EXPECT_EQ(filesBelow(run).size(), fresh.size());
  /* The list beside the input holds whole lines only. */
  const std::string list = readText(work.file("converted_in/rle_compress.lst"));
  ASSERT_FALSE(list.empty());
  for (size_t start = 0, end; start < list.size(); start = end + 1) {
    end = list.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(std::regex_match(list.substr(start, end - start), std::regex("p1[0-3][0-9]\\.bmp,[0-9]+\\.[0-9]%")))
        << list.substr(start, end - start);
  }
}

}  // namespace
