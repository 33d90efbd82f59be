/* An LVGL 8 image made from converted planes, and its two outputs: the C
   source of LVGL 8's converter (the NAME_map[] array and the lv_img_dsc_t
   NAME) for the one colour depth of the format's row, and the .bin file
   (the 4-byte header, then the data). docs/lvgl.md gives both layouts byte
   by byte.

   The C source of a true colour format holds the data of its depth alone,
   behind a guard that stops the compiler (#error) when lv_conf.h sets
   another LV_COLOR_DEPTH or LV_COLOR_16_SWAP: the bytes a firmware compiles
   are the ones verified, and a mismatch cannot draw as noise. Indexed and
   alpha formats are the same at every depth and have no guard.

   makeImage lays the planes out as a format of lvgl8_formats.h: the plain
   arrays of its Pixorant row, least significant byte first, RGB565's two
   bytes exchanged at the depth 16-swap. keyTransparentPixels gives the
   transparent pixels of a chroma keyed format the key's colour. Both
   return a Result (imageio/messages.h): code 1 with a cause for a picture
   the header cannot describe, planes that are not their format's size, or
   an opaque pixel that would show as transparent. The writers print into
   the caller's TextOut (text mode for the C source, binary for the .bin)
   and cannot fail; the TextOut reports write errors. The Image owns its
   data; nothing is kept between calls. */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "convert.h"
#include "lvgl8_formats.h"
#include "messages.h"
#include "raster.h"
#include "text_out.h"

namespace lvgl::v8 {

/* The fields of the header that are not always 0. */
struct Header {
  uint8_t cf = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool operator==(const Header&) const = default;
};

struct Image {
  Header header;
  std::vector<uint8_t> data; /* palette table, then the rows */
};

/* The 32-bit header word, and its 4 bytes least significant first. */
uint32_t headerWord(const Header& header);
std::vector<uint8_t> headerBytes(const Header& header);

/* The data's bytes for a picture of the header's size in the format. */
uint64_t dataBytes(const Format& format, const Header& header);

/* Pixels of an alpha below this are transparent in a chroma keyed format:
   those whose alpha has its top bit clear, as a1 and argb1555 drop them. */
inline constexpr uint32_t kKeyedBelow = 128;

/* Every pixel of source (the picture planes were converted from) whose
   alpha is below kKeyedBelow takes the unit that key (0xRRGGBB) converts to
   in the format's row, as LVGL 8 compares LV_COLOR_CHROMA_KEY at its
   depth; planes.alphaDropped is left for a partial alpha (1 to 254) that
   the format loses. Fails, naming the first, when an opaque pixel converts
   to the key, which LVGL would not draw. name appears in causes. */
Result keyTransparentPixels(const Raster& source, const Format& format, uint32_t key, std::string_view name,
                            core::Planes& planes);

/* image of planes converted for the format's row. */
Result makeImage(const core::Planes& planes, const Format& format, std::string_view name, Image& image);

void writeBin(const Image& image, TextOut& out);
/* name: the C name of the descriptor; the array is name + "_map". */
void writeCSource(const Image& image, const Format& format, std::string_view name, TextOut& out);

}  // namespace lvgl::v8
