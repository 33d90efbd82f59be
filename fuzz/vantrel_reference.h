/* Plain reference versions of the Vantrel encoder and decoder written from
   the stream rules, for the codec targets to compare against byte for byte. */
#pragma once

#include <cstdint>
#include <vector>

#include "vantrel_variants.h"

/* Both follow the record rules exactly (line starts, the largest count, the
   capacity test before every record or sample), with the byte order given
   explicitly (0 big-endian counts, 1 little-endian). */
uint32_t referenceEncode(const VantrelVariant& variant, bool littleEndian, const uint8_t* source,
                         uint32_t length, uint32_t lineWidth, uint8_t* destination, uint32_t capacity);
uint32_t referenceDecode(const VantrelVariant& variant, bool littleEndian, const uint8_t* source,
                         uint32_t length, uint8_t* destination, uint32_t capacity);
