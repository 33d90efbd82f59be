/* The stderr line for a failure's cause, or the calling thread's capture. */
#include "messages.h"

#include <cstdio>

namespace {
// Null sends causes to stderr; a capture on one thread leaves other threads' causes alone.
thread_local CauseSink* capturedBy = nullptr;
}  // namespace

CauseCapture::CauseCapture(CauseSink& sink) : previous_(capturedBy) { capturedBy = &sink; }

// Nested captures must end in reverse order, on the thread that made them.
CauseCapture::~CauseCapture() { capturedBy = previous_; }

void reportCause(const char* file, const char* cause) {
  // Nulls are replaced before the branch, so the sink gets none from here.
  file = file != nullptr ? file : "(unknown)";
  cause = cause != nullptr ? cause : "unknown error";
  if (capturedBy != nullptr) {
    capturedBy->cause(file, cause);
    return;
  }
  printCause(file, cause);
}

void printCause(const char* file, const char* cause) {
  // Buffered stdout text goes out first, so it precedes this line where both streams share a
  // destination.
  std::fflush(stdout);
  std::fprintf(stderr, "pixorant: %s: %s\n", file != nullptr ? file : "(unknown)",
               cause != nullptr ? cause : "unknown error");
}
