/* The levels of a channel stored in fewer than 8 bits, as 8-bit values: a
   level shows as its bits repeated (31 of 5 bits as 255, 16 as 0x84), the
   widening displays and the previews apply, and a level is the top bits of
   the value it shows. What a reduction to n bits chooses (the shown value
   nearest an 8-bit value) is one compile-time table. Internal to the pixel
   module; constant data only. */
#pragma once

#include <array>
#include <cstdint>

namespace channel_levels {

/* level: 0 .. 2^bits - 1, bits: 1..8. */
constexpr uint8_t shownValue(uint32_t level, int32_t bits) {
  uint32_t value = 0;
  for (int32_t shift = 8 - bits; shift > -bits; shift -= bits) value |= shift >= 0 ? level << shift : level >> -shift;
  return static_cast<uint8_t>(value);
}

constexpr int32_t absolute(int32_t x) { return x < 0 ? -x : x; }

/* Indexed [bits][value]: the shown value of the level nearest value (of two
   as near, the lower); row 0 is unused. */
constexpr std::array<std::array<uint8_t, 256>, 9> nearestShownTable() {
  std::array<std::array<uint8_t, 256>, 9> table = {};
  for (int32_t bits = 1; bits <= 8; ++bits) {
    const int32_t top = (1 << bits) - 1;
    for (int32_t value = 0; value < 256; ++value) {
      const int32_t guess = value >> (8 - bits);
      int32_t best = shownValue(static_cast<uint32_t>(guess), bits);
      for (int32_t level = guess - 1; level <= guess + 1; ++level) {
        if (level < 0 || level > top) continue;
        const int32_t shown = shownValue(static_cast<uint32_t>(level), bits);
        const int32_t gap = absolute(shown - value), bestGap = absolute(best - value);
        if (gap < bestGap || (gap == bestGap && shown < best)) best = shown;
      }
      table[bits][value] = static_cast<uint8_t>(best);
    }
  }
  return table;
}
inline constexpr auto kNearestShown = nearestShownTable();

/* value: 0..255, bits: 1..8. */
constexpr uint8_t nearestShown(int32_t value, int32_t bits) { return kNearestShown[bits][value]; }

static_assert(shownValue(0x1F, 5) == 0xFF && shownValue(0x10, 5) == 0x84 && shownValue(0x21, 6) == 0x86 &&
              shownValue(5, 3) == 0xB6 && shownValue(1, 1) == 0xFF && shownValue(0xAB, 8) == 0xAB);
static_assert(nearestShown(0x83, 5) == 0x84 && nearestShown(3, 5) == 0 && nearestShown(5, 5) == 8 &&
              nearestShown(200, 8) == 200 && nearestShown(127, 1) == 0 && nearestShown(128, 1) == 255);

constexpr bool shownValuesKeepTheirLevel() {
  for (int32_t bits = 1; bits <= 8; ++bits) {
    for (int32_t value = 0; value < 256; ++value) {
      const uint8_t shown = nearestShown(value, bits);
      if (shownValue(static_cast<uint32_t>(shown >> (8 - bits)), bits) != shown) return false;
    }
  }
  return true;
}
static_assert(shownValuesKeepTheirLevel(), "a shown value's top bits are its level");

}  // namespace channel_levels
