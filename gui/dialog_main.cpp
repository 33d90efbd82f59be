/* pixorant-dialog: pixorant's dialog mode, which pixorant started without
   arguments runs in its own place (dialog_launch.h). Exit code 0 when the
   dialog closes; 1, after one line on stderr, without a display. It owns the
   process's one BatchSession: the dialog's runs share it (the colour carries
   from run to run) and take the dialog's nesting choice at each start; each
   tells the dialog its result and its last finished input. */
#include "converter_app.h"
#include "process_setup.h"
#include "run_entry.h"
#include "settings_file.h"

int main(int argc, char** argv) {
  prepareConversionProcess(argc, argv);
  BatchSession session;
  return runDialogMode(argc, argv, [&session](int count, char** vector) {
    session.nestLimit = dialogSettings.nestLimit;
    const int result = runBatch(session, count, vector);
    return BatchOutcome{result, session.lastDone};
  });
}
