/* The two streams LVGL v9 decompresses image data from, encoded and
   decoded. Both decoders are written from the layouts (docs/lvgl.md), not
   from the encoders, so that the verifier reads what the encoders wrote as
   LVGL would.

   RLE works on blocks of rleBlockBytes bytes (the data padded with zeros
   to whole blocks): a control byte with bit 7 set is followed by
   (byte & 0x7F) blocks copied as they are, any other control byte n by one
   block that repeats n times. The encoder keeps runs of 16 blocks and more
   as repeats and gathers the rest into literals of at most 127 blocks,
   choosing its runs as LVGL's own converter does; a final block that the
   padding completes always goes in a literal, which LVGL's decoder cuts to
   the data's end (it drops the last block of a repeat that passes the
   end).

   LZ4 is one raw block without a size in front (the sizes travel in the
   compressed data's header), made by liblz4's high-compression encoder at
   its default level: LVGL decodes any block, and this one is smaller than
   the fast encoder's (by 2 to 40 % on icons).

   Encoders append to the caller's vector; decoders fill the caller's vector
   with exactly `size` bytes or fail (code 1) with a cause naming the fault
   in the stream. Nothing is printed or kept between calls. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "messages.h"

namespace lvgl {

void rleEncode(std::span<const uint8_t> data, size_t blockBytes, std::vector<uint8_t>& stream);
/* Also fails for a repeat run that passes the end of the data, which
   LVGL's decoder would cut short by a block. */
Result rleDecode(std::span<const uint8_t> stream, size_t blockBytes, size_t size, std::vector<uint8_t>& data);

/* Fails for data larger than LZ4 takes (LZ4_MAX_INPUT_SIZE). */
Result lz4Encode(std::span<const uint8_t> data, std::vector<uint8_t>& stream);
Result lz4Decode(std::span<const uint8_t> stream, size_t size, std::vector<uint8_t>& data);

}  // namespace lvgl
