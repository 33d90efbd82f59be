/* The directory walk: visits inputRoot (one file, or a directory and its
   subdirectories down to nestLimit levels, depth first, entries in name
   order) and hands every file whose extension matches the input kind to the
   pipeline. Each directory is listed whole before its entries are handled,
   so files the run creates are not visited. Prints every level's result. */
#pragma once

#include <cstdint>

#include "conversion_job.h"

/* Gathers what the levels below depth 0 report. */
struct WalkOutcome {
  int firstNestedFailure = 0;
};

/* 0 or the first non-zero result of this level (516 when the directory cannot
   be listed, 524 when the byte order cannot be set); element 8 of vector is
   the byte-order argument. In single-file mode the job's searchPattern stays
   empty (nothing is listed). */
int walkDirectory(ConversionJob& job, char** vector, int depth, WalkOutcome& outcome);

/* The run's result: the depth-0 result when non-zero, else the first
   non-zero result of any subdirectory. */
int walkInput(ConversionJob& job, char** vector);

/* True when the name's first dot starts the wanted extension (at most four
   characters, letter case ignored); baseNameLength is then that dot's
   position. "a.bmp.bak" is taken for ".bmp", "photo.old.bmp" is not. */
bool takesExtension(const char* name, const char* wanted, int32_t& baseNameLength);
