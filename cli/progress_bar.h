/* The progress bar of a convert run on stderr: files done of the total,
   input MB/s and the time left, redrawn at most ten times a second on one
   line. A line printed between draws clears the bar first (clear()); the
   next draw brings it back. Disabled, it draws nothing. */
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace cli {

class ProgressBar {
 public:
  ProgressBar(FILE* stream, bool enabled, size_t totalFiles, uint64_t totalBytes);
  /* Redraws when the last draw is 100 ms old, or always with force. */
  void draw(size_t filesDone, uint64_t bytesDone, bool force = false);
  /* Removes the bar from the line. */
  void clear();

 private:
  FILE* stream_;
  bool enabled_;
  bool shown_ = false;
  size_t totalFiles_;
  uint64_t totalBytes_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace cli
