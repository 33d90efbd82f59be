/* Output pixel format codes, shared by every layer that reads or writes pixels.
   The numbers are the codes users see in the image-information record and the
   codes the first command-line argument selects (the option texts and format
   groups live in the engine's catalogue). */
#pragma once

#include <cstdint>

enum OutputFormat : int32_t {
  kFormat565 = 0,        /* "-565"      RGB565 */
  kFormat555 = 1,        /* "-555"      RGB555 */
  kFormat1555 = 2,       /* "-1555"     ARGB1555 */
  kFormat4444 = 3,       /* "-4444"     ARGB4444 */
  kFormat8565 = 4,       /* "-8565"     RGB565 + 8-bit alpha plane */
  kFormat8 = 5,          /* "-8"        one RGB565 colour + 8-bit alpha plane */
  kFormat32Pal256 = 6,   /* "-32PAL256" */
  kFormat32Pal16 = 7,    /* "-32PAL16" */
  kFormat32Pal2 = 8,     /* "-32PAL2" */
  kFormat888 = 9,        /* "-888"      RGB888 in 32-bit units */
  kFormat8888 = 10,      /* "-8888"     ARGB8888 */
  kFormat422 = 11,       /* "-422"      YUV 4:2:2 */
  kFormat16Pal256 = 12,  /* "-16PAL256" */
  kFormat5551 = 13,      /* "-5551"     RGBA5551 */
  kFormat444A4 = 14,     /* "-444A4"    RGBA4444 */
  kFormat666 = 15,       /* "-666"      RGB666 in 32-bit units */
  kFormat6666 = 16,      /* "-6666"     ARGB6666 in 32-bit units */
  kFormat888A8 = 17,     /* "-888A8"    RGBA8888 */
  kFormat888A = 18,      /* "-888_A"    RGB888 (3 bytes printed) + 8-bit alpha plane */
  kFormat888C = 19,      /* "-888_C"    one RGB888 colour + 8-bit alpha plane */
  kFormatA8 = 20,        /* "-A8"       packed 8-bit alpha rows */
  kFormatA4 = 21,        /* "-A4"       packed 4-bit alpha rows */
  kFormatA1 = 22,        /* "-A1"       packed 1-bit alpha rows */
  kFormatCount = 23
};
