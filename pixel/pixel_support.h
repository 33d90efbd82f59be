/* Small facts shared by the three converters: the luma weights, checked size
   arithmetic for sizes that come from files, and the little-endian stores of
   the output units. Internal to the pixel module. */
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixel_support {

/* Single-precision weights widened to double: products of 8-bit channels and
   their sums are then exact, so every build truncates to the same value. */
inline constexpr double kLumaRed = static_cast<double>(0.2989f);
inline constexpr double kLumaGreen = static_cast<double>(0.5866f);
inline constexpr double kLumaBlue = static_cast<double>(0.1145f);

inline double weightedLuma(int32_t red, int32_t green, int32_t blue) {
  return kLumaGreen * green + kLumaRed * red + kLumaBlue * blue;
}

/* a * b * c when it neither overflows nor goes negative, else -1. */
inline int64_t checkedProduct(int64_t a, int64_t b, int64_t c = 1) {
  int64_t ab = 0;
  int64_t abc = 0;
  if (a < 0 || b < 0 || c < 0 || __builtin_mul_overflow(a, b, &ab) ||
      __builtin_mul_overflow(ab, c, &abc)) {
    return -1;
  }
  return abc;
}

/* Bytes from `from` up to `end`; 0 when `from` is not before `end`. */
inline int64_t bytesBetween(const uint8_t* from, const uint8_t* end) {
  return (from != nullptr && end != nullptr && end > from) ? static_cast<int64_t>(end - from) : 0;
}

/* Bytes spanned by `height` stored rows of `stride` bytes when each row is
   read for its first `rowReadBytes` bytes; with wholeRows at least
   height x stride. -1 on overflow or a negative stride. */
inline int64_t storedRowsSpan(int32_t height, int32_t stride, int64_t rowReadBytes, bool wholeRows) {
  if (height <= 0 || rowReadBytes <= 0) return 0;
  int64_t lastRowStart = checkedProduct(height - 1, stride);
  int64_t area = checkedProduct(height, stride);
  if (lastRowStart < 0 || area < 0) return -1;
  int64_t span = lastRowStart + rowReadBytes;
  return (wholeRows && area > span) ? area : span;
}

/* 16-bit units are stored low byte first. */
inline uint8_t* storeUnit16(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  return out + 2;
}

/* A 32-bit value as two 16-bit units, the high half first. */
inline uint8_t* storeUnitPair(uint8_t* out, uint32_t value) {
  return storeUnit16(storeUnit16(out, value >> 16), value & 0xFFFF);
}

inline uint8_t* storeUnit32(uint8_t* out, uint32_t value) {
  return storeUnit16(storeUnit16(out, value & 0xFFFF), value >> 16);
}

}  // namespace pixel_support
