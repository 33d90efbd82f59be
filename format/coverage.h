/* What the packed alpha formats ("-A8", "-A4", "-A1", a2) take from each pixel:
   the rules a run chooses among (pixel/alpha_plane.h applies them). A
   value type only. */
#pragma once

#include <cstdint>

/* Where each pixel's value (its coverage) comes from. */
enum class Coverage : uint8_t {
  /* The alpha byte when a 32-bit source's alpha varies, else the luminance
     (a uniform alpha carries no shape): the batch command's rule. */
  kAlphaElseLuminance,
  /* The alpha byte when it varies, else 255 minus the luminance, so that
     dark ink on a light ground covers: pixorant convert's default. */
  kAlphaElseInk,
  kAlpha, /* the alpha byte; 255 for a 24-bit source */
  kLuminance,
  kInvertedLuminance, /* 255 minus the luminance */
};
