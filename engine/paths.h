/* Path texts of the walk and the pipeline, "/" separated: joining a directory
   and a name, the last component, dropping it again, the plain-file test, and
   the "converted_<name>" directory made beside an input directory. Buffers
   belong to the caller; copies are bounded (kResultTextTooLong/kResultNotFound as formatBounded). */
#pragma once

#include <cstddef>

/* "directory/name" (no doubled "/" after a directory ending in one). */
int joinPath(char* buffer, size_t capacity, const char* directory, const char* name);

/* The text after the last "/" (the whole text when there is none). */
const char* lastComponent(const char* path);

/* Clears characters from the end back to and including the last "/";
   position 0 is never cleared, so "/x" becomes "/" and "x" stays "x". */
void dropLastComponent(char* path);

/* True when the path exists and is not a directory. */
bool isPlainFile(const char* path);

/* pattern: a listing pattern, the directory followed by "/" and "*.*".
   Creates "converted_<name>" beside that directory (an existing one is no
   error) and replaces pattern by its path; "." and ".." name the directory
   they resolve to. Returns -1, pattern unchanged, when there is no directory
   name to derive: an empty pattern (single-file mode), the file-system root,
   or a result that does not fit capacity. */
int makeOutputDirectory(char* pattern, size_t capacity);
