/* Program runner and fixtures of the engine tests. */
#include "engine_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "run_entry.h"

namespace {

// Runs the program under test in two ways and returns both as a ProgramRun. runProgram forks,
// redirects the child's output into files and executes the binary; runInProcess and runInSession
// call runBatch directly, with the working directory switched and the streams captured by
// GoogleTest. The in-process way changes state of the whole process, namely the stored command
// line, the current directory and the standard streams, so such runs must not overlap. The
// remaining functions build expected text, write BMP input and look at paths.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/* Changes the working directory for one scope. */
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char buffer[4096];
    // The old directory is kept for the destructor; if it cannot be read, the root takes its
    // place.
    previous_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
  }
  // Going back at the end of the scope keeps one test's directory from leaking into the next.
  ~WorkingDirectory() {
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
  }

 private:
  std::string previous_;
};

}  // namespace

std::string programPath() { return PIXORANT_PROGRAM; }

ProgramRun runProgram(const std::string& cwd, const std::vector<std::string>& args) {
  // Separate from cwd, so that the capture files do not appear among the files a test looks for
  // there.
  TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  std::vector<std::string> elements = {programPath()};
  elements.insert(elements.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& element : elements) argv.push_back(element.data());
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);

  // fork copies stdio's unwritten buffers, so they are emptied first and the child inherits no
  // pending output.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The capture files are opened before chdir, so their paths are resolved from the parent's
    // directory.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) {
      // _exit skips the exit handlers and stdio buffers inherited from the test process. Status
      // 127 marks a failed setup here and a failed execv below.
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  // The files are read after waitpid, when the child has finished writing.
  return {status, readText(outPath), readText(errPath)};
}

ProgramRun runInSession(BatchSession& session, const std::string& cwd,
                        const std::vector<std::string>& args) {
  std::vector<std::string> elements = {"pixorant"};
  elements.insert(elements.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& element : elements) argv.push_back(element.data());
  // The switch finder reads this stored line and not argv, so it must be set before runBatch and
  // from the same elements.
  setProcessCommandLine(static_cast<int>(argv.size()), argv.data());
  // Lives until the return, so relative paths in args are resolved in cwd during the batch.
  WorkingDirectory scope(cwd);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The whole return value is kept, whereas runProgram sees the low eight bits of an exit status.
  const int result = runBatch(session, static_cast<int>(argv.size()), argv.data());
  std::fflush(nullptr); /* the capture does not flush stdio's buffers itself */
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  return {result, out, err};
}

ProgramRun runInProcess(const std::string& cwd, const std::vector<std::string>& args,
                        uint32_t nestLimit) {
  BatchSession session;
  session.nestLimit = nestLimit;
  return runInSession(session, cwd, args);
}

std::string usageText(const std::string& name) {
  const char* a = "       ";
  const char* b = "                    ";
  std::string text = "Pixorant\n\n\nUsage: " + name + " arg1 arg2 arg3\n";
  const std::pair<const char*, const char*> lines[] = {
      {a, "arg1[in]:  output format select"},
      {b, "-555  :   RGB555"},
      {b, "-565  :   RGB565"},
      {b, "-1555 :   ARGB1555"},
      {b, "-5551 :   RGBA5551"},
      {b, "-4444 :   ARGB4444"},
      {b, "-444A4 :  RGBA4444"},
      {b, "-8565 :   RGB565 and 8bit-Alpha Channel"},
      {b, "-8:       RGB565(Color) and 8bit-Alpha Channel"},
      {b, "-888_A :  RGB888 and 8bit-Alpha Channel"},
      {b, "-888_C :  RGB888(Color) and 8bit-Alpha Channel"},
      {b, "-32PAL256:32Bit Palette(256 color)"},
      {b, "-32PAL2  :32Bit Palette(  2 color)"},
      {b, "-888  :   RGB888"},
      {b, "-666  :   RGB666"},
      {b, "-6666  :  ARGB6666"},
      {b, "-8888 :   ARGB8888"},
      {b, "-888A8 :  RGBA8888"},
      {b, "-422:      YUV422"},
      {b, "-16PAL256:16Bit Palette(256 color)"},
      {a, "arg2[in]:  input image directory(RGB888 or ARGB8888) directory"},
      {a, "arg3[in]:  output bitmap format or not(this function is testing now)"},
      {a, "arg4[in]:  compression info"},
      {b, "0 : no compression"},
      {b, "1 : image data only compression"},
      {b, "2 : alpha data only compression"},
      {b, "3 : both compression"},
      {a, "arg5[in]:  input file kind"},
      {b, "0 : bmp file"},
      {b, "1 : png file"},
      {a, "arg6[in]:  color"},
      {a, "arg7[in]:  Dithering convert switch"},
      {b, "0 : OFF"},
      {b, "1 : ON"},
      {a, "arg8[in]:  Big/Little Endian switch"},
      {b, "0 : Big-Endian"},
      {b, "1 : Little-Endian"},
  };
  // Tests compare this text exactly, so the blanks inside the table's strings count as much as the
  // words.
  for (const auto& [indent, line] : lines) text += std::string(indent) + line + "\n";
  return text;
}

void writeGradientBmp(const std::string& path, int width, int height, int bitCount) {
  writeBytes(path, makeTrueColourBmp(width, height, bitCount, [](int x, int y) {
               // The mask limits the subtracted part to 0 to 127, so alpha stays between 0x80 and
               // 0xFF. At x = 1, y = 1 it is 255 - 48 = 0xCF, and the whole pixel is 0xCF283C3C.
               const uint32_t alpha = 0xFFu - static_cast<uint32_t>((x * 37 + y * 11) & 0x7F);
               return (alpha << 24) | (static_cast<uint32_t>(x * 40 & 0xFF) << 16) |
                      (static_cast<uint32_t>(y * 60 & 0xFF) << 8) |
                      static_cast<uint32_t>((x + y) * 30 & 0xFF);
             }));
}

bool fileExists(const std::string& path) {
  struct stat status;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return lstat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat status;
  // stat follows links, so a link to a directory counts as a directory.
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
