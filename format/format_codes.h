/* Output pixel format codes. The numbers are the codes users see in the
   image-information record and, for the formats with an option text, the
   codes the batch command's first argument selects; everything else about a
   format is its row in format_table.h. */
#pragma once

#include <cstdint>

enum OutputFormat : int32_t {
  kFormat565 = 0,
  kFormat555 = 1,
  kFormat1555 = 2,
  kFormat4444 = 3,
  kFormat8565 = 4,
  kFormat8 = 5,
  kFormat32Pal256 = 6,
  kFormat32Pal16 = 7,
  kFormat32Pal2 = 8,
  kFormat888 = 9,
  kFormat8888 = 10,
  kFormat422 = 11,
  kFormat16Pal256 = 12,
  kFormat5551 = 13,
  kFormat444A4 = 14,
  kFormat666 = 15,
  kFormat6666 = 16,
  kFormat888A8 = 17,
  kFormat888A = 18,
  kFormat888C = 19,
  kFormatA8 = 20,
  kFormatA4 = 21,
  kFormatA1 = 22,
  kFormatRgb888Packed = 23,
  kFormatArgb8565 = 24,
  kFormatXrgb8888 = 25,
  kFormatL8 = 26,
  kFormatAl88 = 27,
  kFormatA2 = 28,
  kFormatPal256Argb = 29,
  kFormatPal16Argb = 30,
  kFormatPal4Argb = 31,
  kFormatPal2Argb = 32,
  kFormatRgb332 = 33,
  kFormatArgb8332 = 34,
  kFormatCount = 35
};
