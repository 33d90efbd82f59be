/* A decoder's destination of `capacity` bytes followed by a guard zone that
   the decoder is not told of: any byte it writes into the guard is an
   overrun. Shared by the codec's tests. */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec_test {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xA5;
constexpr size_t kGuardBytes = 64;

struct GuardedBuffer {
  explicit GuardedBuffer(size_t capacity) : capacity(capacity), bytes(capacity + kGuardBytes, kUntouched) {}

  uint8_t* data() { return bytes.data(); }
  uint32_t cap() const { return static_cast<uint32_t>(capacity); }
  Bytes head(size_t n) const { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); }
  /* Bytes [from, capacity + guard) still hold the fill pattern. */
  bool untouchedFrom(size_t from) const {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](uint8_t b) { return b == kUntouched; });
  }

  size_t capacity;
  Bytes bytes;
};

/* The parts one after another. */
inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace codec_test
