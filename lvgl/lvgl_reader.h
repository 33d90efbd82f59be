/* Reads an LVGL v9 image back as LVGL would, for the verifier: the header
   of a .bin file or the descriptor of a C source, the data decompressed
   from its payload (lvgl_codec.h's decoders) and the planes split off by
   the stride into the uncompressed arrays of the format's Pixorant row,
   which the verifier compares with the converted planes. Written from the
   layout (docs/lvgl.md), apart from lvgl_image.h's writers. Every function
   returns a Result: code 1 with a cause naming what does not hold. Nothing
   is printed; the caller owns every buffer. */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lvgl_formats.h"
#include "lvgl_image.h"
#include "messages.h"

namespace lvgl {

/* The value of the first ".key = value," in text (blanks around it
   trimmed), or false. */
bool fieldValue(std::string_view text, std::string_view key, std::string_view& value);
/* A decimal number of at most 0xFFFF that is all of text, or false. */
bool number16(std::string_view text, uint16_t& value);

/* A whole .bin file: its header (the magic checked) and what follows it. */
Result readBin(std::span<const uint8_t> file, Header& header, std::span<const uint8_t>& payload);

/* The fields of the descriptor `const lv_image_dsc_t name = {...};` in
   text (the end of a C source, from before the descriptor on), which must
   name name + "_map" as its data. */
Result readDescriptor(std::string_view text, std::string_view name, Header& header);

/* The uncompressed data of a payload as the header's flags say: the
   payload itself, or its compressed data decompressed. */
Result decodePayload(const Header& header, std::span<const uint8_t> payload, std::vector<uint8_t>& data);

/* The data without its stride padding: the uncompressed arrays of the
   header's format's row (palette table, rows of the row's bytes, alpha
   rows of width bytes). */
Result plainArraysOf(const Header& header, std::span<const uint8_t> data, std::vector<uint8_t>& plain);

}  // namespace lvgl
