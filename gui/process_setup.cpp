/* The conversion programs' process set-up. */
#include "process_setup.h"

#include <malloc.h>

#include <cstdio>

#include "output_file.h"
#include "run_entry.h"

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

void prepareConversionProcess(int argc, char** argv) {
  reuseFreedBuffers();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  installTemporaryFileCleanup();
  setProcessCommandLine(argc, argv);
}
