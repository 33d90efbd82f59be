/* Runs the pixorant program as a child process for the reliability tests:
   in a given working directory, with optional resource limits (a file-size
   limit with SIGXFSZ ignored, so that writes fail with EFBIG; an address-space
   limit), optionally as the user nobody or interrupted by a signal,
   capturing stdout and stderr and the child's peak memory. */
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ProgramLimits {
  uint64_t fileSizeBytes = 0;      /* RLIMIT_FSIZE; 0: none */
  uint64_t addressSpaceBytes = 0;  /* RLIMIT_AS; 0: none (never set under AddressSanitizer) */
  int timeoutSeconds = 300;        /* the child is killed after this */
  bool asNobody = false;           /* run as the user nobody when the test runs as root */
  int signal = 0;                  /* sent to the child after signalAfterMs, if not 0 */
  int signalAfterMs = 0;
  std::vector<std::string> environment{}; /* extra NAME=value entries for the child */
};

/* The user the child runs as with asNobody. */
constexpr uid_t kNobodyId = 65534;

struct ProgramResult {
  int exitStatus = -1;   /* -1 when the child did not exit normally */
  int signal = 0;        /* the signal that ended it, if any */
  std::string out;
  std::string err;
  long peakRssKb = 0;    /* getrusage of the child */
  double seconds = 0;    /* wall-clock time */
};

/* Under AddressSanitizer the shadow memory needs terabytes of address
   space, so address-space limits cannot be used there. */
bool builtWithAddressSanitizer();

/* ThreadSanitizer's runtime maps its shadow with the mmap a preloaded
   fault library replaces, and fails: such faults cannot be injected there. */
bool builtWithThreadSanitizer();

/* The built program's path. */
const char* pixorantProgram();

/* Runs the program with args (program name excluded) in cwd. */
ProgramResult runPixorant(const std::string& cwd, const std::vector<std::string>& args,
                          const ProgramLimits& limits = {});
/* The same for any program, by its path. */
ProgramResult runProgram(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                         const ProgramLimits& limits = {});

/* `pixorant convert` with args, and testJobsArgs() (fixtures.h) before them
   unless they choose the jobs themselves. */
ProgramResult runConvert(const std::string& cwd, std::vector<std::string> args, const ProgramLimits& limits = {});

/* The last line printed on stdout for a run's result: "Error: <text>" for
   512..529, "Error: <number>" otherwise. */
std::string resultLine(int code);

/* The process exit status of a result: result & 0xFF, 1 where that is 0. */
int exitStatusFor(int code);

bool pathExists(const std::string& path);
std::string readText(const std::string& path);
