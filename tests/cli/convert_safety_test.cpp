/* `pixorant convert` and the places it writes, run as a program: a file's
   outputs go into place all or none, header and record before their data;
   the temporaries of a killed run go with the next run, those of a live one
   stay; links planted below the output and preview directories are not
   followed; inputs that cannot be read fail naming their path; and an output
   that cannot be read back for the manifest says why. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

void writeBmp(const std::string& path) { writeBytes(path, makeTrueColourBmp(4, 4, 24, gradient)); }

void writeText(const std::string& path, const std::string& text) {
  writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

ProgramResult convert(const std::string& cwd, std::vector<std::string> args, const ProgramLimits& limits = {}) {
  args.insert(args.begin(), "convert");
  return runPixorant(cwd, args, limits);
}

bool isTemporary(const fs::path& path) { return path.filename().string().starts_with(".pixorant-"); }

/* Every regular file below directory but the temporaries, by its path
   relative to it. */
std::map<std::string, std::string> outputsBelow(const std::string& directory) {
  std::map<std::string, std::string> files;
  if (!fs::exists(directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file() && !isTemporary(entry.path())) {
      files[fs::relative(entry.path(), directory)] = readText(entry.path());
    }
  }
  return files;
}

std::vector<std::string> temporariesBelow(const std::string& directory) {
  std::vector<std::string> names;
  if (!fs::exists(directory)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (isTemporary(entry.path())) names.push_back(entry.path());
  }
  return names;
}

/* The names renamed into a directory (temporaries left out), in the order
   the kernel saw the renames, watched with inotify from construction. */
class RenamesInto {
 public:
  explicit RenamesInto(const std::string& directory) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, directory.c_str(), IN_MOVED_TO), 0) << directory;
  }
  ~RenamesInto() { close(fd_); }
  RenamesInto(const RenamesInto&) = delete;
  RenamesInto& operator=(const RenamesInto&) = delete;

  std::vector<std::string> names() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (const char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && !isTemporary(event->name)) names.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

ProgramLimits asNobody(std::vector<std::string> environment = {}) {
  ProgramLimits limits;
  limits.asNobody = true;
  limits.environment = std::move(environment);
  return limits;
}

/* The work directory reachable and writable by the user nobody. */
void openToNobody(const TempDir& work) { ASSERT_EQ(chmod(work.path.c_str(), 0777), 0); }

void ownByNobody(const std::string& path) {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), kNobodyId, kNobodyId), 0);
  }
}

const std::string kFaultLibrary = std::string("LD_PRELOAD=") + FILE_SYSTEM_FAULT_LIBRARY;
const std::string kAsanPreload = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";

TEST(ConvertAllOrNothing, HeaderAndRecordGoIntoPlaceBeforeTheirData) {
  struct Case {
    const char* kind;
    std::vector<std::string> order;
  };
  const Case cases[] = {{"c", {"a.h", "a.c"}}, {"bin", {"a.info.bin", "a.bin"}}};
  for (const Case& c : cases) {
    for (const bool overPrevious : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (overPrevious ? " over the previous outputs" : " into nothing"));
      TempDir work;
      fs::create_directory(work.file("out"));
      const std::vector<std::string> args = {"-f", "rgb565", "-k", c.kind, "-o", "out", "a.bmp"};
      if (overPrevious) {
        /* Outputs of a larger image: every file differs (an unchanged one is not renamed). */
        writeBytes(work.file("a.bmp"), makeTrueColourBmp(8, 4, 24, gradient));
        ASSERT_EQ(convert(work.path, args).exitStatus, 0);
      }
      writeBmp(work.file("a.bmp"));
      const RenamesInto renames(work.file("out"));
      const ProgramResult run = convert(work.path, args);
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(renames.names(), c.order);
    }
  }
}

/* The source's rename is refused (a file of root's in a sticky directory,
   which the user nobody may write but not replace), or the record's name is
   too long: the outputs renamed before it get their previous version back,
   or go when there was none, and the file fails with the cause. */
TEST(ConvertAllOrNothing, AFailedRenamePutsThePreviousVersionsBack) {
  const std::string longStem(250, 'n');
  struct Case {
    const char* what;
    const char* kind;
    std::string stem;
    std::map<std::string, std::string> previous; /* nobody's; the .c is root's */
    std::vector<std::string> environment;
    std::vector<std::string> renames;            /* into out, in order */
    std::string cause;
    std::map<std::string, std::string> after;    /* "" for a new version */
  };
  const std::string refused = "a.bmp: out/a.c: Operation not permitted";
  const Case cases[] = {
      {"previous header put back", "c", "a", {{"a.h", "old h"}, {"a.c", "old c"}}, {}, {"a.h", "a.h"}, refused,
       {{"a.h", "old h"}, {"a.c", "old c"}}},
      {"new header removed", "c", "a", {{"a.c", "old c"}}, {}, {"a.h"}, refused, {{"a.c", "old c"}}},
      {"record name too long: refused before anything is renamed", "bin", longStem, {{longStem + ".bin", "old bin"}},
       {}, {},
       longStem + ".bmp: its output out/" + longStem +
           ".info.bin would have a file name of 259 bytes; at most 255 fit: use a shorter name",
       {{longStem + ".bin", "old bin"}}},
      {"names cannot be swapped", "c", "a", {{"a.h", "old h"}, {"a.c", "old c"}},
       {kFaultLibrary, "PIXORANT_FAULT_NO_EXCHANGE=1", kAsanPreload}, {"a.h"},
       refused + "; out/a.h: its previous version could not be put back: the file system cannot swap names, "
           "so no copy of it was kept",
       {{"a.h", ""}, {"a.c", "old c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool rootsSource = c.previous.contains("a.c");
    if (rootsSource && geteuid() != 0) {
      std::printf("skipped as not root: %s\n", c.what);
      continue;
    }
    if (!c.environment.empty() && builtWithThreadSanitizer()) {
      std::printf("skipped under ThreadSanitizer (a preloaded fault): %s\n", c.what);
      continue;
    }
    TempDir work;
    openToNobody(work);
    writeBmp(work.file(c.stem + ".bmp"));
    const std::string out = work.file("out");
    fs::create_directory(out);
    ASSERT_EQ(chmod(out.c_str(), 01777), 0);
    for (const auto& [name, content] : c.previous) {
      writeText(work.file("out/" + name), content);
      if (name == "a.c") {
        ASSERT_EQ(chmod(work.file("out/a.c").c_str(), 0666), 0);
      } else {
        ownByNobody(work.file("out/" + name));
      }
    }
    const RenamesInto renames(out);
    const ProgramResult run =
        convert(work.path, {"-f", "rgb565", "-k", c.kind, "-o", "out", c.stem + ".bmp"}, asNobody(c.environment));
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("pixorant convert: " + c.cause + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(renames.names(), c.renames);
    const auto outputs = outputsBelow(out);
    EXPECT_EQ(outputs.size(), c.after.size());
    for (const auto& [name, content] : c.after) {
      ASSERT_TRUE(outputs.contains(name)) << name;
      if (content.empty()) {
        EXPECT_NE(outputs.at(name), c.previous.at(name)) << name << " is not the new version";
      } else {
        EXPECT_EQ(outputs.at(name), content) << name;
      }
    }
    EXPECT_EQ(temporariesBelow(out), std::vector<std::string>());
  }
}

/* A tree of inputs big enough that a run takes a while. */
void writeCorpus(const TempDir& work) {
  fs::create_directories(work.file("in/big"));
  fs::create_directories(work.file("in/small"));
  for (int i = 0; i < 10; ++i) {
    writeBytes(work.file("in/big/p" + std::to_string(i) + ".bmp"), makeTrueColourBmp(640 + i, 480, 24, gradient));
  }
  for (int i = 0; i < 12; ++i) {
    writeBytes(work.file("in/small/i" + std::to_string(i) + ".png"), makePng(16 + i, 16, 2, 8, gradient));
  }
}

TEST(ConvertTemporaries, TheNextRunRemovesThoseOfAKilledRun) {
  TempDir work;
  writeCorpus(work);
  const std::vector<std::string> args = {"-f", "rgb565", "-j", "2", "-o", "out", "in"};
  const ProgramResult whole = convert(work.path, {"-f", "rgb565", "-j", "2", "-o", "whole", "in"});
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  /* Killed at the first of these points that leaves temporaries (on a
     loaded machine a run may end before its point, or be killed before it
     writes: the next point is tried). */
  std::vector<std::string> left;
  for (const double part : {0.3, 0.5, 0.7, 0.2, 0.9, 0.4, 0.6, 0.1, 0.8, 0.05}) {
    fs::remove_all(work.file("out"));
    ProgramLimits limits;
    limits.signal = SIGKILL;
    limits.signalAfterMs = static_cast<int>(whole.seconds * 1000 * part);
    if (convert(work.path, args, limits).signal != SIGKILL) continue;
    left = temporariesBelow(work.file("out"));
    if (!left.empty()) break;
  }
  ASSERT_FALSE(left.empty()) << "no kill left a temporary";
  const ProgramResult next = convert(work.path, args);
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(temporariesBelow(work.file("out")), std::vector<std::string>());
  EXPECT_TRUE(outputsBelow(work.file("out")) == outputsBelow(work.file("whole")));
}

/* Each run cleans the directories it writes while the other writes there:
   neither removes a temporary of the other, so both succeed. */
TEST(ConvertTemporaries, TwoRunsAtOnceIntoOneTreeBothSucceed) {
  TempDir work;
  writeCorpus(work);
  const std::vector<std::string> args = {"-f", "rgb565", "-j", "2", "-o", "out", "in"};
  ASSERT_EQ(convert(work.path, {"-f", "rgb565", "-j", "2", "-o", "whole", "in"}).exitStatus, 0);
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(work.file("out"));
    ProgramResult first;
    std::thread other([&] { first = convert(work.path, args); });
    const ProgramResult second = convert(work.path, args);
    other.join();
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(temporariesBelow(work.file("out")), std::vector<std::string>());
    EXPECT_TRUE(outputsBelow(work.file("out")) == outputsBelow(work.file("whole")));
  }
}

/* Temporaries named as the cleaner finds them in an output directory: only
   the one nobody holds locked whose process is gone is removed. The test's
   own process stands for a live writer; a child that has exited gives the id
   of a gone one (a locked file under such an id: a writer the id does not
   name here, as in another process-id namespace). */
TEST(ConvertTemporaries, OnlyThoseOfRunsThatAreGoneAreRemoved) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string live = std::to_string(getpid());
  struct Case {
    std::string name;
    bool locked;
    bool removed;
  };
  const Case cases[] = {
      {".pixorant-" + live + "-Writes", true, false},
      {".pixorant-" + live + "-Unlock", false, false},
      {".pixorant-" + std::to_string(gone) + "-Locked", true, false},
      {".pixorant-" + std::to_string(gone) + "-Killed", false, true},
      {".pixorant-Old123", false, false},
  };
  TempDir work;
  fs::create_directories(work.file("in/ui"));
  fs::create_directories(work.file("out/ui"));
  writeBmp(work.file("in/ui/a.bmp"));
  std::vector<int> locks;
  for (const Case& c : cases) {
    writeText(work.file("out/ui/" + c.name), "temporary");
    if (!c.locked) continue;
    locks.push_back(open(work.file("out/ui/" + c.name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
  }
  const ProgramResult run = convert(work.path, {"-f", "rgb565", "-o", "out", "in"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (const Case& c : cases) {
    EXPECT_EQ(pathExists(work.file("out/ui/" + c.name)), !c.removed) << c.name;
  }
  for (const int fd : locks) close(fd);
}

/* Links planted in the output trees, each to a directory (or a file)
   outside them: the outputs below a link fail naming it, the target stays
   untouched; the -o path itself may be a link. */
TEST(ConvertOutputTree, LinksBelowTheOutputDirectoriesAreNotFollowed) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links; /* link, its target */
    std::vector<std::string> options;
    std::string cause; /* empty: no failure */
    std::string converted;
  };
  const std::string notFollowed = ": a symbolic link holds the directory's name; links below ";
  const Case cases[] = {
      {"directory link in -o", {{"out/ui", "../elsewhere"}}, {"-o", "out"},
       "in/ui/a.bmp: out/ui" + notFollowed + "out are not followed", "out/top.c"},
      {"deeper directory link in -o", {{"out/ui/icons", "../../elsewhere"}}, {"-o", "out"},
       "in/ui/icons/b.bmp: out/ui/icons" + notFollowed + "out are not followed", "out/ui/a.c"},
      {"file link in -o", {{"out/ui", "../precious.txt"}}, {"-o", "out"},
       "in/ui/a.bmp: out/ui" + notFollowed + "out are not followed", "out/top.c"},
      {"directory link in --preview", {{"shown/ui", "../elsewhere"}}, {"-o", "out", "--preview", "shown"},
       "in/ui/a.bmp: shown/ui" + notFollowed + "shown are not followed", "shown/top.png"},
      {"-o a link", {{"linked", "real"}}, {"-o", "linked"}, "", "real/ui/icons/b.c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    fs::create_directories(work.file("in/ui/icons"));
    fs::create_directories(work.file("elsewhere"));
    fs::create_directories(work.file("real"));
    writeBmp(work.file("in/top.bmp"));
    writeBmp(work.file("in/ui/a.bmp"));
    writeBmp(work.file("in/ui/icons/b.bmp"));
    writeText(work.file("precious.txt"), "keep");
    for (const auto& [link, target] : c.links) {
      fs::create_directories(fs::path(work.file(link)).parent_path());
      fs::create_symlink(target, work.file(link));
    }
    std::vector<std::string> args = {"-f", "rgb565"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("in");
    const ProgramResult run = convert(work.path, args);
    EXPECT_EQ(run.exitStatus, c.cause.empty() ? 0 : 1) << run.err;
    if (!c.cause.empty()) {
      EXPECT_NE(run.err.find("pixorant convert: " + c.cause + "\n"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_regular_file(work.file(c.converted))) << c.converted;
    EXPECT_TRUE(fs::is_empty(work.file("elsewhere")));
    EXPECT_EQ(readText(work.file("precious.txt")), "keep");
  }
}

/* Run as nobody, so that the modes hold when the tests run as root. */
TEST(ConvertInputs, InputsThatCannotBeReadFailNamingThePath) {
  struct Case {
    const char* what;
    std::string input;
    std::string locked; /* made unreadable or unsearchable */
    mode_t mode;
    std::string failure;
  };
  const Case cases[] = {
      {"file", "a.bmp", "a.bmp", 0, "a.bmp: cannot be read: Permission denied"},
      {"file in a directory", "in", "in/a.bmp", 0, "in/a.bmp: cannot be read: Permission denied"},
      {"directory that cannot be searched", "in", "in/sub", 0644,
       "in/sub: cannot search the directory: Permission denied"},
      {"directory that cannot be listed", "in", "in/sub", 0311, "in/sub: cannot list the directory: Permission denied"},
      {"input directory that cannot be searched", "in", "in", 0644,
       "in: cannot search the directory: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    openToNobody(work);
    fs::create_directories(work.file("in/sub"));
    writeBmp(work.file("good.bmp"));
    writeBmp(work.file("a.bmp"));
    writeBmp(work.file("in/a.bmp"));
    writeBmp(work.file("in/sub/b.bmp"));
    ASSERT_EQ(chmod(work.file(c.locked).c_str(), c.mode), 0);
    const ProgramResult run = convert(work.path, {"-f", "rgb565", "-o", "out", c.input, "good.bmp"}, asNobody());
    chmod(work.file(c.locked).c_str(), 0755);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("pixorant convert: " + c.failure + "\n"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_regular_file(work.file("out/good.c")));
  }
}

TEST(ConvertManifest, AnOutputThatCannotBeMappedNamesTheCause) {
  if (builtWithThreadSanitizer()) GTEST_SKIP() << "no preloaded faults under ThreadSanitizer";
  TempDir work;
  writeBmp(work.file("a.bmp"));
  ProgramLimits limits;
  limits.environment = {kFaultLibrary, "PIXORANT_FAULT_MAP=1", kAsanPreload};
  const ProgramResult run = convert(work.path, {"-f", "rgb565", "-o", "out", "--manifest", "m.json", "a.bmp"}, limits);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("pixorant convert: a.bmp: out/a.c: cannot be read back: mapping [0-9]+ bytes: "
                          "Cannot allocate memory\n")))
      << run.err;
  EXPECT_TRUE(outputsBelow(work.file("out")).empty());
}

}  // namespace
