/* Small facts shared by the three converters: the luma weights, the span of
   stored rows, and the pair order of 32-bit output units (byte order and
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

/* Bytes from `from` up to `end`; 0 when `from` is not before `end`. */
inline int64_t bytesBetween(const uint8_t* from, const uint8_t* end) {
  return (from != nullptr && end != nullptr && end > from) ? static_cast<int64_t>(end - from) : 0;
}

/* Bytes spanned by `height` stored rows of `stride` bytes when each row is
   read for its first `rowReadBytes` bytes; with wholeRows at least
   height x stride. -1 on overflow or a negative stride. */
inline int64_t storedRowsSpan(int32_t height, int32_t stride, int64_t rowReadBytes, bool wholeRows) {
  if (height <= 0 || rowReadBytes <= 0) return 0;
  int64_t lastRowStart = bytes::checkedProduct(height - 1, stride);
  int64_t area = bytes::checkedProduct(height, stride);
  if (lastRowStart < 0 || area < 0) return -1;
  int64_t span = lastRowStart + rowReadBytes;
  return (wholeRows && area > span) ? area : span;
}

/* A 32-bit value as two 16-bit units, the high half first. */
inline uint8_t* storeUnitPair(uint8_t* out, uint32_t value) {
  return bytes::put16(bytes::put16(out, value >> 16), value & 0xFFFF);
}

}  // namespace pixel_support
