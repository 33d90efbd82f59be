/* Helpers of the engine tests: running the built program in a working
   directory, running a batch in this process with stdout captured, and
   small true-colour fixtures. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run_entry.h"

struct ProgramRun {
  int status;      /* exit status, or -1 when the program did not exit normally */
  std::string out; /* stdout */
  std::string err; /* stderr */
};

/* Runs pixorant with args (program name excluded) in directory cwd. */
ProgramRun runProgram(const std::string& cwd, const std::vector<std::string>& args);
std::string programPath();

/* Runs the batch entry in this process with cwd as working directory and
   the session given, as the dialog's runs share one; stdout is captured. */
ProgramRun runInSession(BatchSession& session, const std::string& cwd,
                        const std::vector<std::string>& args);

/* runInSession with a fresh session and nestLimit as the nesting limit. */
ProgramRun runInProcess(const std::string& cwd, const std::vector<std::string>& args,
                        uint32_t nestLimit = 999);

/* The program's usage text, banner included, for argv[0] name. */
std::string usageText(const std::string& name);

/* A 24- or 32-bit BMP with a colour gradient (alpha varies for 32 bits). */
void writeGradientBmp(const std::string& path, int width, int height, int bitCount = 24);

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
