/* What the LVGL tests share: the folder of LVGL's converter's outputs for
   the reference inputs, and a reader of LVGL images written here from the
   layout in that folder's README (not from lvgl/'s reader): the header,
   the compressed data's fields, the data as LVGL's decoder gives it, the
   faults of its RLE decoder included, and a C source's array and the text
   around it. */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lvgl_test {

/* PIXORANT_LVGL_REFERENCE, the folder with inputs/, outputs/ and README.md;
   a test that calls it fails, naming the folder, when it is missing. */
std::string referenceDir();
bool referenceFound(std::string& why);

struct ImageFile {
  uint8_t magic = 0;
  uint8_t cf = 0;
  uint16_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t stride = 0;
  std::vector<uint8_t> payload; /* after the 12 header bytes */
  /* Compressed (flag 0x08): the three fields, then the stream. */
  uint32_t method = 0;
  uint32_t streamBytes = 0;
  uint32_t dataBytes = 0;
  std::vector<uint8_t> stream;
};

/* A .bin file's bytes; nullopt when it is shorter than its fields. */
std::optional<ImageFile> parseImage(const std::vector<uint8_t>& bytes);

/* The data LVGL gets from the file: the payload, or the stream
   decompressed into dataBytes bytes. RLE as LVGL's decoder reads it: a
   repeat that runs past the end writes all but its last block, leaving
   those bytes as they were (kUnset here); nullopt when decompression fails
   (a run past the stream, fewer bytes than dataBytes, a bad LZ4 block). */
inline constexpr uint8_t kUnset = 0xA5;
std::optional<std::vector<uint8_t>> dataOf(const ImageFile& file, size_t blockBytes);

/* The array of a C source and the text around it. */
struct CSource {
  std::string before; /* through "_map[] = {\n" */
  std::string body;   /* up to the "\n};" that closes it */
  std::string after;
  std::vector<uint8_t> bytes; /* the items */
};
CSource splitCSource(const std::string& text);

}  // namespace lvgl_test
