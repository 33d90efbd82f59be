/* The process set-up of both programs that run batch conversions (pixorant's
   batch mode and pixorant-dialog). Plain C++, no Qt. */
#pragma once

/* Call first in main: freed image buffers stay with the process for the next
   file, stdout is line buffered (a killed run's log shows every file it
   finished), a signal removes the temporary files of unfinished outputs, and
   the switch finder gets the raw command line. */
void prepareConversionProcess(int argc, char** argv);
