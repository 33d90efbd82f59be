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

}  // namespace pixel_support
