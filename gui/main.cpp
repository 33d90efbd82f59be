/* Pixorant's entry point (ConverterApp): with arguments one batch run whose
   result becomes the exit status, with no QApplication; without arguments
   the dialog, and exit code 0 when it closes. Status lines go out line by
   line, so a killed run's log shows every file it finished; a run whose
   stdout cannot be written does not end with status 0. main owns the one
   BatchSession of the process: the dialog's runs share it (the colour carries
   from run to run) and take the dialog's nesting choice at each start. */
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert_command.h"
#include "converter_app.h"
#include "output_file.h"
#include "run_entry.h"
#include "settings_file.h"

namespace {

/* Every file allocates its buffers afresh, megabytes each for a large image.
   By default the allocator maps such blocks fresh and unmaps them on release,
   so each file pays a page fault for every 4 KiB it touches, which costs more
   than the conversion itself. Serving blocks up to 32 MiB from the heap and
   keeping up to 64 MiB of it after release lets the next file reuse pages
   already mapped; larger images still map and unmap their own. */
void reuseFreedBuffers() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  reuseFreedBuffers();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  installTemporaryFileCleanup();
  setProcessCommandLine(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "convert") == 0) return runConvertCommand(argc - 1, argv + 1);
  BatchSession session;
  if (argc < 2) {
    return runDialogMode(argc, argv, [&session](int count, char** vector) {
      session.nestLimit = dialogSettings.nestLimit;
      return runBatch(session, count, vector);
    });
  }
  int status = exitStatusOf(runBatch(session, argc, argv));
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pixorant: standard output: %s\n", errno != 0 ? std::strerror(errno) : "write error");
    if (status == 0) status = 1;
  }
  return status;
}
