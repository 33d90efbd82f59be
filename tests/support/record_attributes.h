/* The layout fields of a record's attributes (include/pixorant_image.h,
   version 1) as the compression rows give them, for the tests of the
   decoder that build records themselves: each row's image and alpha plane
   as a PIXORANT_CODING_* value, its count widths and the byte order.
   tests/rlecodec/record_decode_test.cpp checks at compile time that every
   row maps to exactly one value and every coded value to a coding of the
   rows. Constant data and lookups only. */
#pragma once

#include <cstdint>
#include <string_view>

#include "compression_table.h"
#include "pixorant_image.h"

namespace record_attributes {

/* The value of each coding that codes a plane, by its name in the rows. */
struct CodedValue {
  const char* coding;
  uint32_t value;
};
inline constexpr CodedValue kCodedValues[] = {
    {"rle", PIXORANT_CODING_VANTREL},
    {"srle", PIXORANT_CODING_SRLE},
    {"flagged", PIXORANT_CODING_FLAGGED},
};

/* The values of kCodedValues that name the coding (exactly one when the
   table is right). */
constexpr int codedValueCount(std::string_view coding) {
  int count = 0;
  for (const CodedValue& coded : kCodedValues) count += coding == coded.coding ? 1 : 0;
  return count;
}

/* A plane's PIXORANT_CODING_* value as the row writes it. */
constexpr uint32_t codingOf(PlaneWrite write, std::string_view coding) {
  if (write == PlaneWrite::kAbsent) return PIXORANT_CODING_NONE;
  if (write == PlaneWrite::kPlain) return PIXORANT_CODING_PLAIN;
  for (const CodedValue& coded : kCodedValues) {
    if (coding == coded.coding) return coded.value;
  }
  throw "a coding without a value";
}

/* Bits 0 and 3-27 of the record of an output written as row `written`
   (for a format, the row writtenCodeRow gives). */
constexpr uint32_t layoutOf(const CompressionRow& written, bool littleEndian) {
  const auto countBytes = [&written](PlaneWrite write) {
    return write == PlaneWrite::kCoded ? static_cast<uint32_t>(written.countBytes) : 0u;
  };
  return PIXORANT_LAYOUT_ATTRIBUTES(littleEndian, codingOf(written.image, written.coding), countBytes(written.image),
                                    codingOf(written.alpha, written.coding), countBytes(written.alpha));
}

}  // namespace record_attributes
