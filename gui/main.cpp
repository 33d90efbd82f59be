/* Pixorant's entry point (ConverterApp): with arguments one batch run whose
   result becomes the exit status, with no QApplication; without arguments
   the dialog, and exit code 0 when it closes. Status lines go out line by
   line, so a killed run's log shows every file it finished; a run whose
   stdout cannot be written does not end with status 0. */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "converter_app.h"
#include "engine_state.h"
#include "output_file.h"
#include "run_entry.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  installTemporaryFileCleanup();
  setProcessCommandLine(argc, argv);
  if (argc < 2) return runDialogMode(argc, argv, runBatch);
  engineState.nestLimit = 999;
  int status = exitStatusOf(runBatch(argc, argv));
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pixorant: standard output: %s\n", errno != 0 ? std::strerror(errno) : "write error");
    if (status == 0) status = 1;
  }
  return status;
}
