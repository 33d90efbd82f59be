/* Pixorant's entry point (ConverterApp): with arguments one batch run whose
   result becomes the exit status, with no QApplication; without arguments
   the dialog, and exit code 0 when it closes. */
#include "converter_app.h"
#include "engine_state.h"
#include "run_entry.h"

int main(int argc, char** argv) {
  setProcessCommandLine(argc, argv);
  if (argc < 2) return runDialogMode(argc, argv, runBatch);
  engineState.nestLimit = 999;
  return exitStatusOf(runBatch(argc, argv));
}
