/* Pixorant's entry point: with arguments one batch run whose result becomes
   the exit status; without arguments the dialog. */
#include "run_entry.h"
#include "engine_state.h"

#include <cstdio>

int main(int argc, char** argv) {
  setProcessCommandLine(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "pixorant: the dialog is not available in this build\n");
    return 1;
  }
  engineState.nestLimit = 999;
  return exitStatusOf(runBatch(argc, argv));
}
