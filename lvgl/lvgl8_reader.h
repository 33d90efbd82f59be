/* Reads an LVGL 8 image back as LVGL 8 and the compiler take it, for the
   verifier: the header word of a .bin file, or of a C source the guard (the
   depth it compiles at), the descriptor `const lv_img_dsc_t name = {...};`
   and its data_size at that depth; then the data split back into the plain
   arrays of the format's Pixorant row (RGB565's bytes put back at the
   depth 16-swap), which the verifier compares with the converted planes.
   Written from the layout (docs/lvgl.md), apart from lvgl8_image.h's
   writers. Every function returns a Result: code 1 with a cause naming
   what does not hold. Nothing is printed; the caller owns every buffer. */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lvgl8_formats.h"
#include "lvgl8_image.h"
#include "messages.h"

namespace lvgl::v8 {

/* A whole .bin file: its header (always_zero and reserved 0) and what
   follows it. */
Result readBin(std::span<const uint8_t> file, Header& header, std::span<const uint8_t>& payload);

/* What a C source says of its image. */
struct Described {
  Header header;
  Depth depth = Depth::kAny; /* the guard's; kAny: it has none */
  uint64_t dataSize = 0;     /* data_size, evaluated at the guard's depth */
};

/* head: the text up to the array (from the start of the file); tail: the
   text from before the descriptor to the end, which must name name + "_map"
   as its data. */
Result readCSource(std::string_view head, std::string_view tail, std::string_view name, Described& described);

/* The data as the plain arrays of the format's row, least significant byte
   first: the size must be the header's. */
Result plainArraysOf(const Format& format, const Header& header, std::span<const uint8_t> data,
                     std::vector<uint8_t>& plain);

}  // namespace lvgl::v8
