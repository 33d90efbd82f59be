/* The results of the output files and the non-blocking opens: each failure
   is about the file that failed (the target as shown, the directory being
   entered, the file being read) with its cause, and a group that fails
   leaves what was there before. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "output_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void expectFailure(const Result& result, int code, const std::string& file, const std::string& cause) {
  EXPECT_EQ(result.code, code) << result.cause;
  EXPECT_EQ(result.file, file);
  EXPECT_EQ(result.cause, cause);
}

/* The second of a group meets a directory planted at its name after it was
   opened: the group fails about that file, and the first, already renamed,
   gets its previous version back. */
TEST(OutputFiles, AFailedGroupIsAboutItsFileAndPutsTheRestBack) {
  TempDir dir;
  writeBytes(dir.file("a.txt"), {'o', 'l', 'd'});
  OutputFile first;
  OutputFile second;
  ASSERT_TRUE(first.open(dir.file("a.txt")).ok());
  ASSERT_TRUE(second.open(dir.file("b.txt")).ok());
  std::fputs("new", first.stream());
  std::fputs("new", second.stream());
  fs::create_directory(dir.file("b.txt"));
  OutputFile* const group[] = {&first, &second};
  expectFailure(commitTogether(group), kResultFileError, dir.file("b.txt"), "a directory holds the output's name");
  EXPECT_EQ(readBytes(dir.file("a.txt")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(namesIn(dir.path), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(fs::is_empty(dir.file("b.txt")));

  OutputFile again;
  expectFailure(again.open(dir.file("b.txt")), kResultFileError, dir.file("b.txt"),
                "a directory holds the output's name");
  expectFailure(again.commit(), kResultFileError, dir.file("b.txt"), "the output is not open");
  WrittenBytes written;
  expectFailure(written.map(again), kResultFileError, dir.file("b.txt"), "the output is not open");
  expectFailure(writeWholeFile(dir.file("missing/c.txt"), "c", 1), kResultFileError, dir.file("missing/c.txt"),
                "No such file or directory");
  ASSERT_TRUE(writeWholeFile(dir.file("c.txt"), "c", 1).ok());
  EXPECT_EQ(readBytes(dir.file("c.txt")), (std::vector<uint8_t>{'c'}));
}

/* A directory or FIFO refuses a read (1) without blocking; a missing file
   cannot be opened (kResultFileError); readExistingFile takes nothing there
   as empty. */
TEST(OutputFiles, RegularFilesOnlyAreRead) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  FilePtr stream;
  expectFailure(openRegularFile(dir.file("fifo").c_str(), stream), kResultRefused, dir.file("fifo"),
                "not a regular file");
  EXPECT_FALSE(stream);
  expectFailure(openRegularFile(dir.path.c_str(), stream), kResultRefused, dir.path, "is a directory");
  expectFailure(openRegularFile(dir.file("none").c_str(), stream), kResultFileError, dir.file("none"),
                "No such file or directory");

  std::string content = "stale";
  EXPECT_TRUE(readExistingFile(dir.file("none"), content).ok());
  EXPECT_EQ(content, "");
  expectFailure(readExistingFile(dir.file("fifo"), content), kResultRefused, dir.file("fifo"), "not a regular file");
  writeBytes(dir.file("list"), {'a', '\n'});
  EXPECT_TRUE(readExistingFile(dir.file("list"), content).ok());
  EXPECT_EQ(content, "a\n");
}

/* Directories below a root: a link at a component's name refuses it, the
   failure about that component as shown below the root. */
TEST(OutputFiles, EnteringDirectoriesNamesTheComponent) {
  TempDir dir;
  UniqueFd root;
  ASSERT_TRUE(openOutputRoot(dir.file("out"), root).ok());
  fs::create_directory(dir.file("elsewhere"));
  fs::create_directory_symlink(dir.file("elsewhere"), dir.file("out/ui"));
  UniqueFd entered;
  expectFailure(enterDirectory(root, "out", "ui/icons", entered), kResultFileError, "out/ui",
                "out/ui: a symbolic link holds the directory's name; links below out are not followed");
  EXPECT_FALSE(entered);
  expectFailure(enterDirectory(root, "out", "a/../b", entered), kResultFileError, "out/a/..",
                "out/a/..: not a name below out");
  ASSERT_TRUE(enterDirectory(root, "out", "a/b", entered).ok());
  EXPECT_TRUE(entered);
  EXPECT_TRUE(fs::is_directory(dir.file("out/a/b")));
  EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));

  writeBytes(dir.file("file"), {'x'});
  UniqueFd notADirectory;
  const Result result = openOutputRoot(dir.file("file"), notADirectory);
  EXPECT_EQ(result.code, kResultFileError);
  EXPECT_EQ(result.file, dir.file("file"));
  EXPECT_TRUE(result.cause.starts_with(dir.file("file") + ": ")) << result.cause;
  EXPECT_FALSE(notADirectory);
}

}  // namespace
