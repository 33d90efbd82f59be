/* The directory walk: visits the run's inputRoot (one file, or a directory
   and its subdirectories down to nestLimit levels, depth first, entries in
   name order) and hands every file whose extension matches the input kind to
   the pipeline. Each directory is listed whole before its entries are
   handled, so files the run creates are not visited. Prints every level's
   result. Where the walk stands lives on its own stack for the one run. */
#pragma once

#include <cstdint>

#include "conversion_job.h"

/* The run's result: the depth-0 result when non-zero, else the first
   non-zero result of any subdirectory. A level's result is kMsgCannotOpenInput when its
   directory cannot be listed. In single-file mode the position's
   searchPattern stays empty (nothing is listed). */
int walkInput(ConversionJob& job, uint32_t nestLimit);

/* True when the name's first dot starts the wanted extension (letter case
   ignored); baseNameLength is then that dot's position. "a.bmp.bak" is
   taken for ".bmp", "photo.old.bmp" is not. */
bool takesExtension(const char* name, const char* wanted, int32_t& baseNameLength);
