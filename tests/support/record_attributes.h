/* The layout fields of a record's attributes (include/pixorant_image.h,
   version 1) as the compression rows give them, for the tests of the
   decoder that build records themselves: each row's image and alpha plane
   as its coding's record value (kCodingRows), its count widths and the byte
   order, put together by the header's own macro.
   tests/rlecodec/record_decode_test.cpp checks at compile time that the
   table's values are the header's PIXORANT_CODING_* ones. Constant data and
   lookups only. */
#pragma once

#include <cstdint>
#include <string_view>

#include "compression_table.h"
#include "pixorant_image.h"

namespace record_attributes {

/* A plane's PIXORANT_CODING_* value as the row writes it. */
constexpr uint32_t codingOf(const CompressionRow& row, PlaneWrite write) {
  return static_cast<uint32_t>(recordCodingOf(row, write));
}

/* Bits 0 and 3-27 of the record of an output written as row `written`
   (for a format, the row writtenCodeRow gives). */
constexpr uint32_t layoutOf(const CompressionRow& written, bool littleEndian) {
  const auto countBytes = [&written](PlaneWrite write) {
    return write == PlaneWrite::kCoded ? static_cast<uint32_t>(written.countBytes) : 0u;
  };
  return PIXORANT_LAYOUT_ATTRIBUTES(littleEndian, codingOf(written, written.image), countBytes(written.image),
                                    codingOf(written, written.alpha), countBytes(written.alpha));
}

}  // namespace record_attributes
