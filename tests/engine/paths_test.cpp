/* Path texts and the output directory beside an input directory. */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine_support.h"
#include "fixtures.h"
#include "messages.h"
#include "paths.h"

namespace {

// Checks the path helpers with texts and with real directories in a temporary one. joinPath,
// dropLastComponent and makeOutputDirectory write into the caller's buffer, so each case refills
// or overwrites it before the result is compared. makeOutputDirectory replaces a search pattern
// with the directory it has made.
TEST(Paths, JoinLastAndDrop) {
  char buffer[16];
  EXPECT_EQ(joinPath(buffer, sizeof buffer, "in/sub", "a.bmp"), kResultOk);
  EXPECT_STREQ(buffer, "in/sub/a.bmp");
  EXPECT_EQ(joinPath(buffer, sizeof buffer, "/", "*.*"), kResultOk);
  EXPECT_STREQ(buffer, "/*.*");
  EXPECT_EQ(joinPath(buffer, sizeof buffer, "dir/", "x"), kResultOk);
  EXPECT_STREQ(buffer, "dir/x");
  // Ten characters, a slash and four more fill 15 of the 16 bytes, leaving one for the terminator.
  // One character more and two more give different error codes.
  EXPECT_EQ(joinPath(buffer, sizeof buffer, "0123456789", "abcd"), kResultOk);
  EXPECT_EQ(joinPath(buffer, sizeof buffer, "0123456789", "abcde"), kResultTextTooLong);
  EXPECT_EQ(joinPath(buffer, sizeof buffer, "0123456789", "abcdef"), kResultNotFound);

  EXPECT_STREQ(lastComponent("a/b/c.bmp"), "c.bmp");
  EXPECT_STREQ(lastComponent("c.bmp"), "c.bmp");
  EXPECT_STREQ(lastComponent("/c"), "c");

  // The first character survives: "abc" without a slash becomes "a", and "/x" keeps its root
  // slash.
  const std::pair<const char*, const char*> drops[] = {
      {"in/photos", "in"}, {"/x", "/"}, {"x", "x"}, {"abc", "a"}, {"a/b/c", "a/b"}, {"/", "/"}};
  for (const auto& [path, expected] : drops) {
    char text[16];
    std::snprintf(text, sizeof text, "%s", path);
    dropLastComponent(text);
    EXPECT_STREQ(text, expected) << path;
  }
}

TEST(Paths, PlainFile) {
  TempDir dir;
  writeBytes(dir.file("f.bmp"), {1});
  EXPECT_TRUE(isPlainFile(dir.file("f.bmp").c_str()));
  EXPECT_FALSE(isPlainFile(dir.path.c_str()));
  EXPECT_FALSE(isPlainFile(dir.file("missing").c_str()));
  EXPECT_FALSE(isPlainFile(""));
}

TEST(Paths, OutputDirectoryBesideTheListedOne) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("photos").c_str(), 0755), 0);
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(dir.path.c_str(), resolved), nullptr);
  const std::string real = resolved;
  const std::string base = lastComponent(resolved);

  struct Case {
    std::string pattern;
    std::string expected;
  };
  // The second case finds the directory made by the first and must still succeed. Patterns with
  // "." or ".." expect the resolved path, hence realpath above.
  const Case cases[] = {
      {dir.file("photos/*.*"), dir.file("converted_photos")},
      {dir.file("photos//*.*"), dir.file("converted_photos")},
      {dir.file("photos/./*.*"), real + "/converted_photos"},
      {dir.file("photos/../*.*"), real.substr(0, real.size() - base.size()) + "converted_" + base},
  };
  for (const Case& c : cases) {
    char pattern[520];
    std::snprintf(pattern, sizeof pattern, "%s", c.pattern.c_str());
    EXPECT_EQ(makeOutputDirectory(pattern, sizeof pattern), 0) << c.pattern;
    EXPECT_EQ(std::string(pattern), c.expected);
    EXPECT_TRUE(isDirectory(c.expected)) << c.expected;
  }
  for (const char* none : {"", "/*.*", "//*.*"}) {
    char pattern[520];
    std::snprintf(pattern, sizeof pattern, "%s", none);
    EXPECT_EQ(makeOutputDirectory(pattern, sizeof pattern), -1) << none;
    EXPECT_STREQ(pattern, none);
  }
  // The 20-character pattern fits, but "some/converted_longer_name" needs 26 and a terminator.
  char small[24];
  std::snprintf(small, sizeof small, "%s", "some/longer_name/*.*");
  EXPECT_EQ(makeOutputDirectory(small, sizeof small), -1);
}

}  // namespace
