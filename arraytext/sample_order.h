/* The order in which the stored bytes of one sample are printed, for output
   byte order 0 (most significant first) and 1 (least significant first).
   Stored layouts: a 16-bit value low byte first; a 32-bit value V as two
   little-endian halves, upper half first (u0 u1 u2 u3 = V bits 16-23, 24-31,
   0-7, 8-15); a 24-bit value low byte first; a YUV pair U Y1 V Y2, printed
   as stored. */
#pragma once

#include <cstdint>

struct SampleOrder {
  uint32_t storedBytes;
  uint32_t printedBytes;
  uint8_t order[2][4];
};

inline constexpr SampleOrder kSampleOrder32{4, 4, {{1, 0, 3, 2}, {2, 3, 0, 1}}};
/* RGB888 in a 32-bit unit: bits 24-31 are not printed. */
inline constexpr SampleOrder kSampleOrder24{4, 3, {{0, 3, 2, 0}, {2, 3, 0, 0}}};
inline constexpr SampleOrder kSampleOrderUnit24{3, 3, {{2, 1, 0, 0}, {0, 1, 2, 0}}};
inline constexpr SampleOrder kSampleOrder16{2, 2, {{1, 0, 0, 0}, {0, 1, 0, 0}}};
inline constexpr SampleOrder kSampleOrder8{1, 1, {{0, 0, 0, 0}, {0, 0, 0, 0}}};
inline constexpr SampleOrder kSampleOrderYuv{4, 4, {{0, 1, 2, 3}, {0, 1, 2, 3}}};
