/* BMP pixels whose channels lie in bit fields of a 16- or 32-bit value
   (BmpHeader::bitFields): BI_BITFIELDS and BI_ALPHABITFIELDS rows, whose
   colour masks the file gives, and 16-bit BI_RGB rows, whose masks are
   fixed: X1R5G5B5 (kBmpRgb16Masks, the top bit unused).

   The masks are little-endian words, red, green, blue and alpha:
     an information header of 52 bytes or more (V2 to V5) holds them from
       its byte 40: red, green and blue, and alpha from 56 bytes on;
     after a 40-byte header follow 12 bytes of them (BI_BITFIELDS: no
       alpha) or 16 (BI_ALPHABITFIELDS), before the colour table.
   Each mask is one run of set bits inside the pixel's bits, and no two
   overlap; red, green and blue are not 0. A channel of more than 8 bits
   keeps its top 8; a narrower one is widened to 8 by repeating its bits
   from the top (5 bits abcde: abcdeabc), so that its largest value is 255.
   Without an alpha mask (or with an alpha mask of 0) the pixels are opaque
   and decode to 24 bits; with one, to 32 bits whose alpha is the field's,
   0 included, as a 32-bit BI_RGB file's fourth byte is taken.

   Results: 0; 1 refused (masks that break these rules, a header without
   room for them); kResultFileError (the file ends inside the masks); causes
   about no file, the caller names it. Nothing is allocated. */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bmp_header.h"
#include "messages.h"

/* Red, green, blue, alpha of 16-bit BI_RGB pixels. */
inline constexpr std::array<uint32_t, 4> kBmpRgb16Masks = {0x7C00, 0x03E0, 0x001F, 0};

/* One channel: the top 8 bits of its field (or all of a narrower one) are
   (value >> shift) & mask, and widened gives each of them as 8 bits. */
struct BmpChannelField {
  uint32_t shift = 0;
  uint32_t mask = 0;
  std::array<uint8_t, 256> widened{};
};

struct BmpBitFields {
  std::array<BmpChannelField, 4> channels{}; /* red, green, blue, alpha */
  bool hasAlpha = false;
  uint32_t pixelBytes = 0; /* 2 or 4, as stored */

  /* Bits per decoded pixel: 32 with alpha, else 24. */
  uint32_t decodedBits() const { return hasAlpha ? 32 : 24; }
  /* count stored pixels from `stored` into blue, green, red (and alpha with
     hasAlpha) bytes from `out`. */
  void unpackRow(const uint8_t* stored, size_t count, uint8_t* out) const;
};

/* The n-bit value (n 1 to 8) widened to 8 bits by repeating its bits. */
constexpr uint8_t widenBits(uint32_t value, uint32_t bits) {
  uint32_t wide = 0;
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= static_cast<int>(bits)) {
    wide |= shift >= 0 ? value << shift : value >> -shift;
  }
  return static_cast<uint8_t>(wide);
}
static_assert(widenBits(0x1F, 5) == 0xFF && widenBits(0x10, 5) == 0x84 && widenBits(0x3F, 6) == 0xFF &&
                  widenBits(0x21, 6) == 0x86 && widenBits(1, 1) == 0xFF && widenBits(5, 3) == 0xB6 &&
                  widenBits(0xA5, 8) == 0xA5,
              "narrow channels repeat their bits from the top");

/* The fields of masks (red, green, blue, alpha; alpha 0: none) for pixels
   of bitCount (16 or 32) bits, checked as the contract says. */
Result makeBmpBitFields(const std::array<uint32_t, 4>& masks, uint32_t bitCount, BmpBitFields& fields);

/* The fields of a file whose header has bitFields(): its masks read from
   the stream (which is left anywhere), or 16-bit BI_RGB's. */
Result readBmpBitFields(FILE* stream, const BmpHeader& header, BmpBitFields& fields);
