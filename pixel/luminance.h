/* The luminance of an 8-bit sRGB colour as an 8-bit sRGB value, as the
   luminance formats (l8, al88) store it: each channel decoded to linear
   light by the sRGB transfer function, weighted by BT.709 (0.2126, 0.7152,
   0.0722), and encoded again to the nearest 8-bit value. Integer tables made
   at compile time, so every build gives the same values; the weights add up
   to one, so a grey (R = G = B = v) gives v. Internal to the pixel module;
   constant data and pure functions only. */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace luminance {

/* The weights in ten-thousandths: they add up to exactly one. */
inline constexpr uint64_t kRedWeight = 2126;
inline constexpr uint64_t kGreenWeight = 7152;
inline constexpr uint64_t kBlueWeight = 722;
inline constexpr uint64_t kWeightSum = kRedWeight + kGreenWeight + kBlueWeight;
static_assert(kWeightSum == 10000);

namespace detail {

/* x^(1/5) for x in (0, 1], by Newton's method from above: the steps fall
   until they reach the root, where they stop falling. */
constexpr double fifthRoot(double x) {
  double root = 1.0;
  for (int step = 0; step < 200; ++step) {
    const double square = root * root;
    const double next = root - (square * square * root - x) / (5.0 * square * square);
    if (!(next < root)) break;
    root = next;
  }
  return root;
}

/* The sRGB transfer function: an encoded value 0..1 in linear light. */
constexpr double linearLight(double encoded) {
  if (encoded <= 0.04045) return encoded / 12.92;
  const double base = (encoded + 0.055) / 1.055;
  const double fifth = fifthRoot(base);
  return base * base * fifth * fifth; /* base^2.4 */
}

/* Linear light in units of 2^-32. */
constexpr uint64_t fixedPoint(double linear) { return static_cast<uint64_t>(linear * 4294967296.0 + 0.5); }

}  // namespace detail

/* Indexed by an 8-bit value: its linear light in units of 2^-32. */
inline constexpr std::array<uint64_t, 256> kLinear = [] {
  std::array<uint64_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = detail::fixedPoint(detail::linearLight(v / 255.0));
  return table;
}();

/* Indexed by v 0..254: the weighted linear light (kLinear's units times
   kWeightSum) at which the encoding reaches v + 0.5, where the nearest
   8-bit value turns from v to v + 1. */
inline constexpr std::array<uint64_t, 255> kRoundingPoints = [] {
  std::array<uint64_t, 255> table{};
  for (int v = 0; v < 255; ++v) table[v] = detail::fixedPoint(detail::linearLight((v + 0.5) / 255.0)) * kWeightSum;
  return table;
}();

/* The 8-bit value nearest the weighted linear light (a tie goes up). */
constexpr uint8_t encodedOf(uint64_t weighted) {
  return static_cast<uint8_t>(std::upper_bound(kRoundingPoints.begin(), kRoundingPoints.end(), weighted) -
                              kRoundingPoints.begin());
}

constexpr uint8_t ofColour(uint32_t red, uint32_t green, uint32_t blue) {
  return encodedOf(kRedWeight * kLinear[red & 0xFF] + kGreenWeight * kLinear[green & 0xFF] +
                   kBlueWeight * kLinear[blue & 0xFF]);
}

constexpr bool greysKeepTheirValue() {
  for (uint32_t v = 0; v < 256; ++v) {
    if (ofColour(v, v, v) != v) return false;
  }
  return true;
}
static_assert(greysKeepTheirValue(), "a grey's luminance is its value");

}  // namespace luminance
