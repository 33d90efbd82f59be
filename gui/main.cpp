/* Pixorant's entry point: the arguments pick the mode. Without arguments the
   dialog, a program of its own (dialog_launch.h), so that this program links
   no Qt; a first argument of the modern interface (program_entry.h:
   "convert", "--help", "-h", "--version") that interface; any other
   arguments one batch run. */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dialog_launch.h"
#include "process_setup.h"
#include "program_entry.h"
#include "run_entry.h"

namespace {

/* One batch run, whose result becomes the exit status; a run whose stdout
   cannot be written does not end with status 0. The run's BatchSession lives
   here. */
int runBatchMode(int argc, char** argv) {
  BatchSession session;
  int status = exitStatusOf(runBatch(session, argc, argv));
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pixorant: standard output: %s\n", errno != 0 ? std::strerror(errno) : "write error");
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return startDialogProgram(argv[0]);
  prepareConversionProcess(argc, argv);
  if (selectsModernInterface(argv[1])) return runModernInterface(argc - 1, argv + 1);
  return runBatchMode(argc, argv);
}
