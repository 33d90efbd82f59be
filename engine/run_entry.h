/* The batch entry: checks the eight positional arguments, reads the switches
   from the process's raw command line, fills one ConversionJob and walks the
   input. Returns the run's result code (0 success). Prints the banner, the
   usage text, messages and one status line per file on stdout. What a run
   keeps on its stack ends with it; what users see carried from one run to
   the next is the front end's BatchSession. */
#pragma once

#include <cstdint>
#include <string>

#include "batch_text.h"  /* printCause, which the dialog prints with too */

/* The values that outlive one run, owned by the front end (the program's
   main for a batch run and for the dialog's runs) and handed to every run. */
struct BatchSession {
  /* Subdirectory levels walked below the input: 999 for a batch run, the
     dialog's choice for its runs. */
  uint32_t nestLimit = 999;
  /* Set by a "-8" (low 16 bits) or "-888_C" run from its colour argument;
     every record of this and later runs carries it, whatever their format. */
  uint32_t runColour = 0;
  /* The input path of the latest run's last "<file> is done" (the path the
     run opened: the root as given, joined with the walk's directories);
     empty when that run finished no file. Cleared as each run starts. */
  std::string lastDone;
};

/* Remembers the process's raw command line for the switch finder: argv
   joined by single blanks, an element holding a blank quoted (/Name:"a b" for
   a switch, "a b" otherwise). The dialog's runs see a line without switches. */
void setProcessCommandLine(int argc, char** argv);

int runBatch(BatchSession& session, int count, char** vector);


/* Process exit status of a result: result & 0xFF, or 1 where that is 0 for a
   non-zero result. */
int exitStatusOf(int result);
