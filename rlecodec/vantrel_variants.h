/* The Vantrel variants as one table, for the project's own verifier, tests,
   benchmarks and fuzz targets (not installed: C++ only): every sample size S
   and count width L that Vantrel_Encode and Vantrel_Decode take, with the
   fixed flag-reading functions of the ten that have them. */
#pragma once

#include <cstdint>

#include "vantrel.h"

using VantrelEncoder = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
using VantrelDecoder = uint32_t (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t);

struct VantrelVariant {
  const char* name;
  uint32_t sampleBytes;  /* S */
  uint32_t countBytes;   /* L */
  VantrelEncoder fixedEncode;  /* Encode_RLE<S>_L<L>, in SetEndianness's byte order; null if none */
  VantrelDecoder fixedDecode;

  constexpr uint32_t recordBytes() const { return sampleBytes + countBytes; }
  /* The largest value that L bytes hold: for 3 bytes the shift is 32 - 24 = 8, giving 0xFFFFFF.
     countBytes must stay 1 to 4, since 0 would shift by 32, which is undefined. */
  constexpr uint32_t largestCount() const { return 0xFFFFFFFFu >> (32 - 8 * countBytes); }

  /* The codec in byteOrder (0 big-endian counts, 1 little-endian). */
  uint32_t encode(const uint8_t* source, uint32_t length, uint32_t lineWidth, uint8_t* destination,
                  uint32_t capacity, int32_t byteOrder) const {
    return Vantrel_Encode(source, length, lineWidth, destination, capacity, sampleBytes, countBytes, byteOrder);
  }
  uint32_t decode(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t capacity,
                  int32_t byteOrder) const {
    return Vantrel_Decode(source, length, destination, capacity, sampleBytes, countBytes, byteOrder);
  }
};

/* Row (S - 1) * 4 + (L - 1) holds S and L. */
inline constexpr VantrelVariant kVantrelVariants[] = {
    {"RLE8_L8", 1, 1, Encode_RLE8_L8, Decode_RLE8_L8},
    {"RLE8_L16", 1, 2, nullptr, nullptr},
    {"RLE8_L24", 1, 3, Encode_RLE8_L24, Decode_RLE8_L24},
    {"RLE8_L32", 1, 4, nullptr, nullptr},
    {"RLE16_L8", 2, 1, Encode_RLE16_L8, Decode_RLE16_L8},
    {"RLE16_L16", 2, 2, Encode_RLE16_L16, Decode_RLE16_L16},
    {"RLE16_L24", 2, 3, nullptr, nullptr},
    {"RLE16_L32", 2, 4, nullptr, nullptr},
    {"RLE24_L8", 3, 1, Encode_RLE24_L8, Decode_RLE24_L8},
    {"RLE24_L16", 3, 2, nullptr, nullptr},
    {"RLE24_L24", 3, 3, Encode_RLE24_L24, Decode_RLE24_L24},
    {"RLE24_L32", 3, 4, nullptr, nullptr},
    {"RLE32_L8", 4, 1, Encode_RLE32_L8, Decode_RLE32_L8},
    {"RLE32_L16", 4, 2, Encode_RLE32_L16, Decode_RLE32_L16},
    {"RLE32_L24", 4, 3, Encode_RLE32_L24, Decode_RLE32_L24},
    {"RLE32_L32", 4, 4, Encode_RLE32_L32, Decode_RLE32_L32},
};
inline constexpr int kVantrelVariantCount = sizeof(kVantrelVariants) / sizeof(kVantrelVariants[0]);

constexpr bool vantrelRowsInOrder() {
  for (int i = 0; i < kVantrelVariantCount; ++i) {
    const VantrelVariant& v = kVantrelVariants[i];
    if (v.sampleBytes != uint32_t(i / 4 + 1) || v.countBytes != uint32_t(i % 4 + 1)) return false;
  }
  return kVantrelVariantCount == 16;
}
static_assert(vantrelRowsInOrder(), "one row per S and L, S major");

/* The row of S and L, or null outside 1..4. */
constexpr const VantrelVariant* vantrelVariant(uint32_t sampleBytes, uint32_t countBytes) {
  if (sampleBytes < 1 || sampleBytes > 4 || countBytes < 1 || countBytes > 4) return nullptr;
  return &kVantrelVariants[(sampleBytes - 1) * 4 + (countBytes - 1)];
}
