/* TextOut: table-driven array items through one buffer. */
#include "text_out.h"

#include <cstdarg>
#include <algorithm>
#include <cstring>

TextOut::TextOut(FILE* stream, Mode mode) : stream_(stream), mode_(mode) {}

TextOut::~TextOut() { flush(); }

void TextOut::drain() {
  if (used_ == 0) return;
  if (!failed_ && (stream_ == nullptr || std::fwrite(buffer_, 1, used_, stream_) != used_)) {
    failed_ = true;
  }
  used_ = 0;
}

void TextOut::text(std::string_view text) {
  if (mode_ == Mode::kBinary) return;
  while (!text.empty()) {
    if (used_ == kCapacity) drain();
    size_t n = std::min(text.size(), kCapacity - used_);
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void TextOut::format(const char* fmt, ...) {
  if (mode_ == Mode::kBinary) return;
  char line[1024];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  if (n < 0) {
    failed_ = true;
    return;
  }
  text(std::string_view(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1)));
}

bool TextOut::flush() {
  drain();
  if (!failed_ && stream_ != nullptr && std::fflush(stream_) != 0) failed_ = true;
  return !failed_;
}
