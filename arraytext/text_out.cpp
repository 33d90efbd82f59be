/* TextOut: table-driven array items through one buffer. */
#include "text_out.h"

#include <cstdarg>
#include <algorithm>

namespace {

/* Writes `count` units and the line breaks among them, `onLine` counting
   the units of the current line; the caller has made room for them. */
using UnitWriter = char* (*)(char* at, const uint8_t* data, size_t count,
                             const TextOut::UnitLayout& layout, size_t perLine, size_t& onLine);

/* One instance per mode and item count, so that the item loop unrolls with
   one source pointer per printed byte. */
template <TextOut::Mode M, size_t Printed>
char* writeUnits(char* at, const uint8_t* data, size_t count, const TextOut::UnitLayout& layout,
                 size_t perLine, size_t& onLine) {
  const size_t stride = layout.stride;
  const uint8_t* sources[Printed];
  // With stride 2 and order {1, 0} the sources are data + 1 and data + 0, and k steps 0, 2, 4
  // through both.
  for (size_t i = 0; i < Printed; ++i) sources[i] = data + layout.order[i];
  size_t line = onLine;
  size_t k = 0;
  while (count > 0) {
    const size_t run = perLine == 0 ? count : std::min(count, perLine - line);
    for (const size_t stop = k + run * stride; k != stop; k += stride) {
      for (size_t i = 0; i < Printed; ++i) {
        const uint8_t byte = sources[i][k];
        if constexpr (M == TextOut::Mode::kBinary) {
          *at++ = static_cast<char>(byte);
        } else {
          std::memcpy(at, text_out_detail::kItems.text[byte], TextOut::kItemSlot);
          at += TextOut::kItemWidth;
        }
      }
    }
    count -= run;
    // Without perLine the count is left untouched; binary mode counts lines but writes no break.
    if (perLine != 0 && (line += run) == perLine) {
      if constexpr (M == TextOut::Mode::kText) *at++ = '\n';
      line = 0;
    }
  }
  onLine = line;
  return at;
}

template <TextOut::Mode M>
constexpr UnitWriter kWriters[4] = {writeUnits<M, 1>, writeUnits<M, 2>, writeUnits<M, 3>,
                                    writeUnits<M, 4>};

}  // namespace

TextOut::TextOut(FILE* stream, Mode mode, TextTee* tee)
    : stream_(stream),
      mode_(mode),
      tee_(tee),
      storage_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      buffer_(storage_.get()) {}

/* A destructor cannot report: a tee that throws here (out of memory while
   unwinding from another failure) must not end the process, and the caller
   discards an output that was not flushed explicitly. */
TextOut::~TextOut() {
  try {
    flush();
  } catch (...) {
  }
}

void TextOut::drain() {
  if (used_ == 0) return;
  if (tee_ != nullptr) tee_->take({buffer_, used_});
  if (!failed_ && stream_ != nullptr && std::fwrite(buffer_, 1, used_, stream_) != used_) {
    failed_ = true;
  }
  used_ = 0;
}

size_t TextOut::units(const uint8_t* data, size_t count, const UnitLayout& layout,
                      size_t perLine, size_t onLine) {
  if (layout.printed < 1 || layout.printed > 4) return onLine;
  /* Nothing reads the items (a layout only measured): where the line ends is all. */
  if (stream_ == nullptr && tee_ == nullptr) return perLine == 0 ? onLine : (onLine + count % perLine) % perLine;
  const bool binary = mode_ == Mode::kBinary;
  const UnitWriter write =
      (binary ? kWriters<Mode::kBinary> : kWriters<Mode::kText>)[layout.printed - 1];
  /* Room per unit, a line break included; a text item's 8-byte copy reaches
     two bytes past its six. */
  const size_t unitBytes = layout.printed * (binary ? 1 : kItemWidth) + 1;
  const size_t spare = kItemSlot - kItemWidth;
  while (count > 0) {
    size_t fit = count;
    if (used_ + count * unitBytes + spare > kCapacity) {
      fit = (kCapacity - std::min(kCapacity, used_ + spare)) / unitBytes;
      if (fit == 0) {
        drain();
        continue;
      }
    }
    used_ = static_cast<size_t>(write(buffer_ + used_, data, fit, layout, perLine, onLine) - buffer_);
    data += fit * layout.stride;
    count -= fit;
  }
  return onLine;
}

void TextOut::textInPieces(std::string_view text) {
  while (!text.empty()) {
    // Draining first guarantees that n is at least 1; the tail of the text stays buffered.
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
  // vsnprintf returns the full length even when the text was cut, so a result of 1500 is limited
  // to the 1023 characters present.
  text(std::string_view(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1)));
}

bool TextOut::flush() {
  drain();
  // fflush brings out errors that stdio buffering held back from fwrite.
  if (!failed_ && stream_ != nullptr && std::fflush(stream_) != 0) failed_ = true;
  return !failed_;
}
