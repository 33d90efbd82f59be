/* The stderr line for a failure's cause. */
#include "messages.h"

#include <cstdio>

void reportCause(const char* file, const char* cause) {
  std::fflush(stdout);
  std::fprintf(stderr, "pixorant: %s: %s\n", file ? file : "(unknown)", cause ? cause : "unknown error");
}
