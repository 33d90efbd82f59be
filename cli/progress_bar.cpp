/* Drawing the progress bar. */
#include "progress_bar.h"

#include <string>

namespace cli {

// The clock starts here, so the rate covers the whole time since construction. lastDraw_ starts at
// the same moment, so an unforced draw shows nothing during the first 100 ms.
ProgressBar::ProgressBar(FILE* stream, bool enabled, size_t totalFiles, uint64_t totalBytes)
    : stream_(stream),
      enabled_(enabled),
      totalFiles_(totalFiles),
      totalBytes_(totalBytes),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

void ProgressBar::draw(size_t filesDone, uint64_t bytesDone, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  constexpr int kWidth = 30;
  // Progress goes by bytes, by files when the total size is 0, and shows a full bar when there is
  // nothing to do.
  const double fraction = totalBytes_ > 0 ? static_cast<double>(bytesDone) / static_cast<double>(totalBytes_)
                          : totalFiles_ > 0 ? static_cast<double>(filesDone) / static_cast<double>(totalFiles_)
                                            : 1.0;
  // Rounds down, so 0.99 fills 29 of 30 places and the bar is full only at the end.
  const int filled = static_cast<int>(fraction * kWidth);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(bytesDone) / seconds : 0.0;
  std::string eta = "--:--";
  if (rate > 0 && bytesDone > 0) {
    // Adding 0.5 rounds to whole seconds: 90 MB left at 4 MB/s is 22.5 s, shown as 0:23. bytesDone
    // must not exceed totalBytes_, as the subtraction is unsigned.
    const long left = static_cast<long>(static_cast<double>(totalBytes_ - bytesDone) / rate + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", left / 60, left % 60);
    eta = text;
  }
  // The carriage return overwrites the old bar, and the final escape erases what remains of a
  // longer one.
  std::fprintf(stream_, "\r[%s%s] %zu/%zu files  %.1f MB/s  ETA %s\033[K", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), filesDone, totalFiles_, rate / 1e6, eta.c_str());
  std::fflush(stream_);
  shown_ = true;
}

void ProgressBar::clear() {
  // With no bar on the line nothing is sent, so a disabled bar emits no escape codes.
  if (!shown_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace cli
