/* The batch entry: checks the eight positional arguments, reads the switches
   from the process's raw command line, fills one ConversionJob and walks the
   input. Returns the run's result code (0 success). Prints the banner, the
   usage text, messages and one status line per file on stdout. */
#pragma once

#include <cstdint>

/* Remembers the process's raw command line for the switch finder: argv
   joined by single blanks, an element holding a blank quoted (/Name:"a b" for
   a switch, "a b" otherwise). The dialog's runs see a line without switches. */
void setProcessCommandLine(int argc, char** argv);

int runBatch(int count, char** vector);

/* Process exit status of a result: result & 0xFF, or 1 where that is 0 for a
   non-zero result. */
int exitStatusOf(int result);
