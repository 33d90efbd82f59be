/* The ten Vantrel variants as one table, for the project's own verifier,
   tests, benchmarks and fuzz targets (not installed: C++ only). */
#pragma once

#include <cstdint>

#include "vantrel.h"

using VantrelEncoder = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
using VantrelDecoder = uint32_t (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t);

/* One row pairs the sizes S and L with the encoder and decoder built for them, so a caller can
   loop over the variants without naming any function. */
struct VantrelVariant {
  const char* name;
  uint32_t sampleBytes;  /* S */
  uint32_t countBytes;   /* L */
  VantrelEncoder encode;
  VantrelDecoder decode;

  constexpr uint32_t recordBytes() const { return sampleBytes + countBytes; }
  /* The largest value that L bytes hold: for 3 bytes the shift is 32 - 24 = 8, giving 0xFFFFFF.
     countBytes must stay 1 to 4, since 0 would shift by 32, which is undefined. */
  constexpr uint32_t largestCount() const { return 0xFFFFFFFFu >> (32 - 8 * countBytes); }
};

/* Sizes and functions are matched by hand here; the compiler accepts any mix of them. */
inline constexpr VantrelVariant kVantrelVariants[] = {
    {"RLE8_L8", 1, 1, Encode_RLE8_L8, Decode_RLE8_L8},
    {"RLE8_L24", 1, 3, Encode_RLE8_L24, Decode_RLE8_L24},
    {"RLE16_L8", 2, 1, Encode_RLE16_L8, Decode_RLE16_L8},
    {"RLE16_L16", 2, 2, Encode_RLE16_L16, Decode_RLE16_L16},
    {"RLE24_L8", 3, 1, Encode_RLE24_L8, Decode_RLE24_L8},
    {"RLE24_L24", 3, 3, Encode_RLE24_L24, Decode_RLE24_L24},
    {"RLE32_L8", 4, 1, Encode_RLE32_L8, Decode_RLE32_L8},
    {"RLE32_L16", 4, 2, Encode_RLE32_L16, Decode_RLE32_L16},
    {"RLE32_L24", 4, 3, Encode_RLE32_L24, Decode_RLE32_L24},
    {"RLE32_L32", 4, 4, Encode_RLE32_L32, Decode_RLE32_L32},
};
inline constexpr int kVantrelVariantCount = sizeof(kVantrelVariants) / sizeof(kVantrelVariants[0]);
