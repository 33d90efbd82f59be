/* Child-process runner of the reliability tests. */
#include "program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "fixtures.h"

#ifndef PIXORANT_PROGRAM
#error "PIXORANT_PROGRAM must name the built program"
#endif

// Runs a program in a forked child and reports how it ended. runPixorant and runConvert only
// complete the arguments; runProgram does the work. The child's stdout and stderr go to files in a
// temporary directory, read once the child has been reaped, so long output cannot fill a pipe and
// block it. resultLine and exitStatusFor compute what a result code should look like from outside,
// for tests to compare with such a run.
bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// GCC defines the macro, Clang answers through __has_feature. That test needs its own nested #if,
// since a preprocessor without __has_feature could not parse it beside defined().
bool builtWithThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool pathExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

namespace {

void setLimit(int resource, uint64_t bytes) {
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(resource, &limit);
}

}  // namespace

ProgramResult runPixorant(const std::string& cwd, const std::vector<std::string>& args,
                          const ProgramLimits& limits) {
  return runProgram(cwd, PIXORANT_PROGRAM, args, limits);
}

ProgramResult runProgram(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                         const ProgramLimits& limits) {
  TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers aim into argvText, which must not grow or change from here until execv.
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stdio buffers copied from the parent. Setup failures show
    // up as exit status 124, 125 or 126.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(125);
    close(out);
    close(err);
    // The limit also covers the captured stdout and stderr, which are regular files.
    if (limits.fileSizeBytes != 0) {
      signal(SIGXFSZ, SIG_IGN);  /* an ignored SIGXFSZ makes the write fail with EFBIG */
      setLimit(RLIMIT_FSIZE, limits.fileSizeBytes);
    }
    if (limits.addressSpaceBytes != 0 && !builtWithAddressSanitizer()) {
      setLimit(RLIMIT_AS, limits.addressSpaceBytes);
    }
    // Groups go first and the user last: after setuid the child no longer has the right to change
    // its groups.
    if (limits.asNobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobodyId) != 0 || setuid(kNobodyId) != 0)) {
      _exit(124);
    }
    // putenv keeps the pointer itself; the strings in limits outlive it up to execv.
    for (const std::string& entry : limits.environment) putenv(const_cast<char*>(entry.c_str()));
    execv(argv[0], argv.data());
    _exit(126);
  }

  ProgramResult result;
  int status = 0;
  rusage usage{};
  bool signalled = false;
  for (;;) {
    // Polling instead of a blocking wait leaves room for the signal and the timeout below.
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    // Sent once; a child that survives it is polled on until it ends or times out.
    if (limits.signal != 0 && !signalled &&
        std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limits.signalAfterMs)) {
      kill(child, limits.signal);
      signalled = true;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limits.timeoutSeconds)) {
      kill(child, SIGKILL);
      // Reaps the killed child, so a timeout appears in the result as signal SIGKILL.
      wait4(child, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peakRssKb = usage.ru_maxrss;
  result.out = readText(outPath);
  result.err = readText(errPath);
  return result;
}

const char* pixorantProgram() { return PIXORANT_PROGRAM; }

ProgramResult runConvert(const std::string& cwd, std::vector<std::string> args, const ProgramLimits& limits) {
  const bool choosesJobs = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "-j" || arg.starts_with("--jobs") || (arg.starts_with("-j") && arg.size() > 2);
  });
  if (!choosesJobs) {
    const std::vector<std::string> jobs = testJobsArgs();
    args.insert(args.begin(), jobs.begin(), jobs.end());
  }
  // Inserted last to stand first: convert, then the jobs, then the caller's arguments.
  args.insert(args.begin(), "convert");
  return runPixorant(cwd, args, limits);
}

std::string resultLine(int code) {
  static const char* const kTexts[] = {
      "No error", "General error", "Unsupported image format", "Illegal option selected: converted format",
      "Couldn't open input file or directory", "Couldn't create output file", "Fail to allocate memory",
      "Unsupport color format", "Not supported convert format", "Couldn't create alpha channel file",
      "Couldn't create image output file", "Couldn't create list file", "Couldn't set endianness mode",
      "Cannot read file stream", "Cannot support compressed image", "BITMAPFILEHEADER::bfSize is small",
      "YUV must even X and Width", "Input image width is too big"};
  // The table is indexed from 512: 518 gives entry 6, "Fail to allocate memory".
  if (code >= 512 && code <= 529) return std::string("Error: ") + kTexts[code - 512];
  return "Error: " + std::to_string(code);
}

int exitStatusFor(int code) {
  // 525 is 0x20D and gives 13; 512 has a zero low byte and gives 1, so only code 0 looks like
  // success.
  const int status = code & 0xFF;
  return status == 0 && code != 0 ? 1 : status;
}
