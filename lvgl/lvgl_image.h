/* An LVGL v9 image made from converted planes, and its two outputs: the
   .bin file (the 12-byte header, then the data) and the C source that
   LVGL's converter writes (the NAME_map[] array and the lv_image_dsc_t
   NAME). docs/lvgl.md gives both layouts byte by byte.

   makeImage lays the planes out as a format of lvgl_formats.h: the
   uncompressed arrays of the format's Pixorant row (core::writeRawData of
   its plain code) with every row padded to the stride, the row's bytes
   rounded up to a multiple of `align`. compress codes that data in one of
   kCodings. Both return a Result (imageio/messages.h): code 1 with a cause
   for an image LVGL's header cannot describe (an odd stride of RGB565A8,
   whose alpha rows are half of it, among them), data a stream cannot hold, or
   planes that are not their format's size. The writers print into the
   caller's TextOut (text mode for the C source, binary for the .bin) and
   cannot fail; the TextOut reports write errors. The Image owns its
   buffers; nothing is kept between calls. */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "convert.h"
#include "lvgl_formats.h"
#include "messages.h"
#include "text_out.h"

namespace lvgl {

/* The fields of the image header (magic and reserved bytes are fixed). */
struct Header {
  uint8_t cf = 0;
  uint16_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t stride = 0;
  bool operator==(const Header&) const = default;
};

struct ImageOptions {
  uint32_t align = 1;            /* the stride is a multiple of it (at least 1) */
  bool premultipliedFlag = false; /* the colour was premultiplied by --premultiply: kFlagPremultiplied */
};

struct Image {
  Header header;                   /* without kFlagCompressed; written() adds it */
  std::vector<uint8_t> data;       /* uncompressed: table, rows of stride, alpha rows of stride / 2 */
  int coding = 0;                  /* index in kCodings of what follows the header */
  std::vector<uint8_t> compressed; /* coding != 0: method, compressed and uncompressed size, stream */

  Header written() const;
  /* What follows the header in the file: the data or the compressed data. */
  std::span<const uint8_t> payload() const;
};

/* image.header and image.data of planes converted for format's row, with
   coding 0. name appears in causes. */
Result makeImage(const core::Planes& planes, const Format& format, const ImageOptions& options,
                 std::string_view name, Image& image);
/* The compressed data of image.data in coding (not 0): the 12 bytes of
   method and sizes, then the stream. */
Result compress(const Image& image, const Format& format, int coding, std::vector<uint8_t>& compressed);

/* The uncompressed arrays of the row's plain code (its data before any
   stride), its units most significant byte first if bigEndian; name appears in
   causes. The core's result. */
Result rowArrays(const core::Planes& planes, const FormatRow& row, bool bigEndian, std::string_view name,
                 std::vector<uint8_t>& plain);

/* The 12 header bytes. */
std::vector<uint8_t> headerBytes(const Header& header);

/* "0x%02x," for every byte, perLine to a line, each line led by a line
   break and four blanks, and a line break after the last: the arrays of
   both LVGL versions. */
void putHexLines(std::span<const uint8_t> bytes, size_t perLine, TextOut& out);

void writeBin(const Image& image, TextOut& out);
/* name: the C name of the descriptor; the array is name + "_map". */
void writeCSource(const Image& image, const Format& format, std::string_view name, TextOut& out);

}  // namespace lvgl
