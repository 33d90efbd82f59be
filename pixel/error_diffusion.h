/* Error diffusion: the kernels (one constexpr row each, their weights
   checked at compile time) and the rows of error a conversion carries
   while it walks a picture in serpentine order (even rows left to right,
   odd rows right to left, each kernel mirrored on the rows it walks
   leftward). A pixel takes the error that reached it, the converter
   chooses its level, and passes the difference on, scaled by the strength;
   a pixel that takes nothing and passes nothing (a transparent one) lets
   the error aimed at it fall away. Integer arithmetic throughout, so every
   build gives the same bytes. The rows own their storage. Internal to the
   pixel module. */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dither.h"

namespace error_diffusion {

struct Tap {
  int8_t dx; /* columns ahead in the walking direction */
  int8_t dy; /* rows below */
  uint8_t weight;
};

struct Kernel {
  Dither mode;
  std::array<Tap, 6> taps;
  int32_t tapCount;
  int32_t divisor;  /* each tap passes on weight / divisor of the error */
  int32_t passedOn; /* the sum of the weights: the share of the error passed on, in 1/divisor */
};

inline constexpr Kernel kKernels[] = {
    {Dither::kFloydSteinberg, {{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}}, 4, 16, 16},
    /* Atkinson passes on 6/8, which keeps light and dark areas clean. */
    {Dither::kAtkinson, {{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}}, 6, 8, 6},
};

inline constexpr int32_t kReach = 2;     /* the farthest dx and dy of any tap */
inline constexpr int32_t kFraction = 16; /* errors are kept in 1/16 of a unit */

constexpr bool kernelsAreWellFormed() {
  for (const Kernel& kernel : kKernels) {
    int32_t sum = 0;
    for (int32_t t = 0; t < kernel.tapCount; ++t) {
      const Tap& tap = kernel.taps[static_cast<size_t>(t)];
      /* only pixels not yet visited: ahead in this row, or in a row below */
      if (tap.dy < 0 || tap.dy > kReach || tap.dx < -kReach || tap.dx > kReach || (tap.dy == 0 && tap.dx <= 0)) {
        return false;
      }
      sum += tap.weight;
    }
    if (sum != kernel.passedOn || kernel.passedOn > kernel.divisor) return false;
  }
  return true;
}
static_assert(kernelsAreWellFormed(), "taps reach only unvisited pixels; the weights sum to what is passed on");
static_assert(kKernels[0].passedOn == kKernels[0].divisor, "Floyd-Steinberg passes the whole error on");
static_assert(kKernels[1].passedOn * 4 == kKernels[1].divisor * 3, "Atkinson passes 3/4 of the error on");

/* The kernel of a diffusing mode, else null. */
constexpr const Kernel* kernelOf(Dither mode) {
  for (const Kernel& kernel : kKernels) {
    if (kernel.mode == mode) return &kernel;
  }
  return nullptr;
}

/* Rounds half away from zero, so that positive and negative errors lose alike. */
constexpr int32_t dividedRounded(int32_t value, int32_t divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

/* The error rows of Channels values per pixel, for a picture width pixels wide. */
template <int32_t Channels>
class ErrorRows {
 public:
  using Values = std::array<int32_t, Channels>;

  /* kernel: a diffusing kernel; strength: 0 .. DitherChoice::kStrengthOne. */
  ErrorRows(const Kernel& kernel, int32_t strength, int32_t width)
      : kernel_(kernel),
        strength_(strength),
        width_(width),
        rowCells_((static_cast<size_t>(width) + 2 * kReach) * Channels),
        cells_(rowCells_ * (kReach + 1), 0) {}

  /* Before the first pixel of row y (rows in order from 0). */
  void startRow(int32_t y) {
    leftward_ = (y & 1) != 0;
    if (y > 0) {
      /* the row just finished is dropped and comes back, cleared, as the farthest below */
      std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(first_ * rowCells_), rowCells_, 0);
      first_ = (first_ + 1) % (kReach + 1);
    }
  }
  /* The column of the k-th pixel walked in the current row. */
  int32_t column(int32_t k) const { return leftward_ ? width_ - 1 - k : k; }

  /* value (whole units) plus the error that reached column x: in 1/kFraction units. */
  Values take(int32_t x, const Values& value) const {
    const int32_t* cell = cells_.data() + offsetOf(0, x);
    Values target;
    for (int32_t c = 0; c < Channels; ++c) target[c] = value[c] * kFraction + dividedRounded(cell[c], kernel_.divisor);
    return target;
  }
  /* Passes error (target minus what was chosen, 1/kFraction units) on from column x. */
  void pass(int32_t x, const Values& error) {
    Values scaled;
    for (int32_t c = 0; c < Channels; ++c) {
      scaled[c] = dividedRounded(error[c] * strength_, DitherChoice::kStrengthOne);
    }
    for (int32_t t = 0; t < kernel_.tapCount; ++t) {
      const Tap& tap = kernel_.taps[static_cast<size_t>(t)];
      int32_t* cell = cells_.data() + offsetOf(tap.dy, leftward_ ? x - tap.dx : x + tap.dx);
      for (int32_t c = 0; c < Channels; ++c) cell[c] += scaled[c] * tap.weight;
    }
  }

 private:
  /* Columns -kReach .. width + kReach - 1 exist, so taps past the edges land in cells never read. */
  size_t offsetOf(int32_t dy, int32_t x) const {
    const size_t row = (first_ + static_cast<size_t>(dy)) % (kReach + 1);
    return row * rowCells_ + static_cast<size_t>(x + kReach) * Channels;
  }

  const Kernel& kernel_;
  int32_t strength_;
  int32_t width_;
  size_t rowCells_;
  std::vector<int32_t> cells_; /* kReach + 1 rows; first_ is the current one */
  size_t first_ = 0;
  bool leftward_ = false;
};

}  // namespace error_diffusion
