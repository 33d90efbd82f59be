/* Bit-field pixels: where their masks lie, their checks and the widening of each channel. */
#include "bmp_bitfields.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "bytes.h"

namespace {

// Turns the colour masks of 16- and 32-bit BMP pixels into a shift, a mask and a lookup table per
// channel, and uses them to unpack rows. readBmpBitFields finds the masks, or takes fixed ones for
// an uncompressed file, and passes them to makeBmpBitFields. That checks them and fills the
// caller's fields on success alone, after which unpackRow needs no checks of its own.
constexpr const char* kChannelNames[] = {"red", "green", "blue", "alpha"};
static_assert(std::size(kChannelNames) == std::tuple_size_v<decltype(BmpBitFields::channels)>);
constexpr size_t kAlpha = 3;

/* Where a 40-byte header's masks start: right after it. */
constexpr uint32_t kMasksAfterInfoAt = kBmpHeaderBytes;
/* The mask words of a larger header start at its byte 40, the same place. */
static_assert(kMasksAfterInfoAt == kBmpFileHeaderBytes + kBmpInfoBytes);

std::string hex(uint32_t mask) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", mask);
  return text;
}

Result refuse(const std::string& cause) { return failure(kResultRefused, {}, cause); }

/* The field of one mask, which the caller has found to be one run of bits. */
BmpChannelField fieldOf(uint32_t mask) {
  // The mask must not be 0. 0x07E0 has low 5 and width 6, giving shift 5 and mask 63. A 10-bit
  // 0x3FF00000 keeps its top 8 bits: shift 20 + 10 - 8 = 22, mask 255.
  BmpChannelField field;
  const auto low = static_cast<uint32_t>(std::countr_zero(mask));
  const auto width = static_cast<uint32_t>(std::popcount(mask));
  const uint32_t kept = std::min<uint32_t>(width, 8);
  field.shift = low + width - kept;
  field.mask = (1u << kept) - 1;
  for (uint32_t value = 0; value <= field.mask; ++value) field.widened[value] = widenBits(value, kept);
  return field;
}

}  // namespace

// Writes 3 bytes per pixel, or 4 with alpha, blue first as BMP rows want it. Row padding is left
// to the caller.
void BmpBitFields::unpackRow(const uint8_t* stored, size_t count, uint8_t* out) const {
  const BmpChannelField& red = channels[0];
  const BmpChannelField& green = channels[1];
  const BmpChannelField& blue = channels[2];
  const BmpChannelField& alpha = channels[kAlpha];
  for (size_t x = 0; x < count; ++x, stored += pixelBytes) {
    const uint32_t value = pixelBytes == 2 ? bytes::le16(stored) : bytes::le32(stored);
    *out++ = blue.widened[(value >> blue.shift) & blue.mask];
    *out++ = green.widened[(value >> green.shift) & green.mask];
    *out++ = red.widened[(value >> red.shift) & red.mask];
    if (hasAlpha) *out++ = alpha.widened[(value >> alpha.shift) & alpha.mask];
  }
}

Result makeBmpBitFields(const std::array<uint32_t, 4>& masks, uint32_t bitCount, BmpBitFields& fields) {
  if (bitCount != 16 && bitCount != 32) return refuse("bit fields of " + std::to_string(bitCount) + "-bit pixels");
  // Shifting a 32-bit 1 by 32 is undefined, hence the separate case.
  const uint32_t pixelBits = bitCount == 32 ? ~0u : (1u << bitCount) - 1;
  BmpBitFields made;
  made.pixelBytes = bitCount / 8;
  for (size_t i = 0; i < masks.size(); ++i) {
    const uint32_t mask = masks[i];
    const std::string name = std::string("the ") + kChannelNames[i] + " mask ";
    if (mask == 0) {
      if (i != kAlpha) return refuse(name + "is 0");
      // A missing alpha mask is allowed; hasAlpha then keeps unpackRow away from this unfilled
      // channel.
      continue;
    }
    if ((mask & ~pixelBits) != 0) {
      return refuse(name + hex(mask) + " lies outside the " + std::to_string(bitCount) + "-bit pixel");
    }
    // 0x07E0 shifts down to 0x3F, and 0x3F & 0x40 is 0, so it passes. 0x5 & 0x6 is 4, which shows
    // a gap.
    const uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0) return refuse(name + hex(mask) + " is not one run of bits");
    for (size_t j = 0; j < i; ++j) {
      if ((mask & masks[j]) != 0) {
        return refuse(name + hex(mask) + " overlaps the " + kChannelNames[j] + " mask " + hex(masks[j]));
      }
    }
    made.channels[i] = fieldOf(mask);
  }
  made.hasAlpha = masks[kAlpha] != 0;
  fields = made;
  return {};
}

Result readBmpBitFields(FILE* stream, const BmpHeader& header, BmpBitFields& fields) {
  if (header.compression == kBmpUncompressed) return makeBmpBitFields(kBmpRgb16Masks, header.bitCount, fields);
  const uint32_t wanted = header.compression == kBmpAlphaBitFields ? 4 : 3;
  uint32_t words = header.masksAfterInfo();
  if (words != 0) {
    // Three masks after the 54 header bytes end at 66, so pixels starting earlier would overlap
    // them.
    if (header.pixelOffset < kMasksAfterInfoAt + 4 * words) {
      return refuse("no colour masks: the pixels start at byte " + std::to_string(header.pixelOffset) + ", where the " +
                    std::to_string(4 * words) + " bytes of masks after the 40-byte information header belong");
    }
  } else {
    // A 52-byte header holds (52 - 40) / 4 = 3 masks and a 56-byte one 4; larger ones are capped
    // at 4. The size test keeps the subtraction from wrapping.
    words = header.infoSize < kBmpInfoBytes ? 0 : std::min<uint32_t>((header.infoSize - kBmpInfoBytes) / 4, 4);
    if (words < wanted) {
      return refuse("an information header of " + std::to_string(header.infoSize) + " bytes has no room for " +
                    std::to_string(wanted) + " colour masks");
    }
  }
  // With three words read, the alpha mask stays 0, which means no alpha.
  std::array<uint8_t, kBmpMaskBytes> stored{};
  if (std::fseek(stream, kMasksAfterInfoAt, SEEK_SET) != 0 ||
      std::fread(stored.data(), 1, 4 * words, stream) != 4 * words) {
    return failure(kResultFileError, {}, "colour masks cut short");
  }
  return makeBmpBitFields(parseBmpMasks(stored), header.bitCount, fields);
}
