/* How a conversion to fewer levels (a reduced-colour format, a palette)
   hides its steps: the dithers a run chooses among and how much of each it
   applies (pixel/direct_colour.h and pixel/palette_quantiser.h apply them).
   A value type only. */
#pragma once

#include <concepts>
#include <cstdint>

enum class Dither : uint8_t {
  kNone,
  kOrdered,        /* a 4x4 threshold pattern added before the reduction */
  kFloydSteinberg, /* error diffusion, rows in serpentine order */
  kAtkinson,       /* error diffusion passing on 3/4 of the error, rows in serpentine order */
};

/* strength: the share of the pattern or of the error applied, 0..1 (values
   outside are clamped); 0 gives the same bytes as kNone. */
struct DitherChoice {
  /* Strength in fixed point, the unit every converter computes with. */
  static constexpr int32_t kStrengthOne = 256;

  Dither mode = Dither::kNone;
  double strength = 1.0;

  constexpr DitherChoice() = default;
  constexpr DitherChoice(Dither chosen, double share = 1.0) : mode(chosen), strength(share) {}
  /* The batch command's switch: on is the ordered dither at full strength.
     Exactly bool, so that no integer turns into a dither by accident. */
  template <std::same_as<bool> Switch>
  constexpr DitherChoice(Switch ordered) : mode(ordered ? Dither::kOrdered : Dither::kNone) {}

  /* 0 .. kStrengthOne; 0 for kNone. The product with a power of two is exact,
     so every build rounds it alike. */
  constexpr int32_t strengthUnits() const {
    if (mode == Dither::kNone || !(strength > 0.0)) return 0;
    if (strength >= 1.0) return kStrengthOne;
    return static_cast<int32_t>(strength * kStrengthOne + 0.5);
  }
  constexpr bool diffuses() const {
    return (mode == Dither::kFloydSteinberg || mode == Dither::kAtkinson) && strengthUnits() > 0;
  }
};
