/* Byte-level facts every module shares: little-endian loads and stores,
   rounding up to a multiple, and size arithmetic checked for overflow.
   Header-only and constexpr; works on the caller's buffers and owns nothing.
   A checked product that fails is kSizeOverflow, which no fit check passes. */
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace bytes {

constexpr uint16_t le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

constexpr uint32_t le32(const uint8_t* at) { return le16(at) | (static_cast<uint32_t>(le16(at + 2)) << 16); }

/* Stores return the position after the bytes written. */
constexpr uint8_t* put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  return at + 2;
}

constexpr uint8_t* put32(uint8_t* at, uint32_t value) { return put16(put16(at, value & 0xFFFF), value >> 16); }

/* value rounded up to a multiple of `multiple` (at least 1); the caller keeps
   value + multiple within T. */
template <typename T>
constexpr T roundUp(T value, std::type_identity_t<T> multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

inline constexpr int64_t kSizeOverflow = -1;

/* a × b × c, or kSizeOverflow when a factor is negative or the product
   leaves int64_t. */
constexpr int64_t checkedProduct(int64_t a, int64_t b, int64_t c = 1) {
  int64_t ab = 0;
  int64_t abc = 0;
  if (a < 0 || b < 0 || c < 0 || __builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) {
    return kSizeOverflow;
  }
  return abc;
}

/* Sizes held in int32_t / uint32_t fields: 0 up to the type's maximum. */
template <typename T>
constexpr bool fitsInt32(T size) {
  return std::cmp_greater_equal(size, 0) && std::in_range<int32_t>(size);
}

template <typename T>
constexpr bool fitsUint32(T size) {
  return std::in_range<uint32_t>(size);
}

}  // namespace bytes
