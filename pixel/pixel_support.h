/* Small facts shared by the converters: the luma weights, a colour over a
   background by its alpha, and the pair order of 32-bit output units (byte order and
   checked sizes come from bytes.h). Internal to the pixel module. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"

namespace pixel_support {

/* Single-precision weights widened to double: products of 8-bit channels and
   their sums are then exact, so every build truncates to the same value. */
inline constexpr double kLumaRed = static_cast<double>(0.2989f);
inline constexpr double kLumaGreen = static_cast<double>(0.5866f);
inline constexpr double kLumaBlue = static_cast<double>(0.1145f);

inline double weightedLuma(int32_t red, int32_t green, int32_t blue) {
  return kLumaGreen * green + kLumaRed * red + kLumaBlue * blue;
}

/* An 8-bit channel of alpha over an opaque one, rounded. */
constexpr uint32_t over(uint32_t colour, uint32_t under, uint32_t alpha) {
  return (colour * alpha + under * (255 - alpha) + 127) / 255;
}

/* A 32-bit value as two 16-bit units, the high half first. */
inline uint8_t* storeUnitPair(uint8_t* out, uint32_t value) {
  return bytes::put16(bytes::put16(out, value >> 16), value & 0xFFFF);
}

/* Packs palette indices of indexBits (8, 4 or 1) bits, the first pixel of
   a byte in its most significant bits, each row starting on a byte. */
class IndexRowPacker {
 public:
  IndexRowPacker(int32_t indexBits, uint8_t* out) : bits_(indexBits), perByte_(8 / indexBits), cursor_(out) {}

  void put(uint32_t index) {
    packed_ = (packed_ << bits_) | index;
    if (++pending_ == perByte_) {
      *cursor_++ = static_cast<uint8_t>(packed_);
      packed_ = 0;
      pending_ = 0;
    }
  }
  /* a partly filled byte is completed with zero bits on the right */
  void endRow() {
    if (pending_ != 0) *cursor_++ = static_cast<uint8_t>(packed_ << (8 - pending_ * bits_));
    packed_ = 0;
    pending_ = 0;
  }
  uint8_t* end() const { return cursor_; }

 private:
  int32_t bits_;
  int32_t perByte_;
  uint8_t* cursor_;
  uint32_t packed_ = 0;
  int32_t pending_ = 0;
};

}  // namespace pixel_support
