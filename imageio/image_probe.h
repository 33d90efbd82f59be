/* What a file's first bytes tell before it is decoded: its format, by the
   input table's matchers (input_format.h) over its head (the first
   kHeadBytes, fewer for a shorter file), not by its name; and its pixel
   size, by the format's size probe (the table's probeSize column): the PNG
   IHDR chunk, the BMP information header, or the JPEG frame header (SOFn)
   after the segments before it, read on through fd where the head does not
   reach. Used to identify files and plan memory before they are decoded;
   the decoders still check everything. Each function opens the file with
   its own descriptor and closes it; false or null when the file cannot be
   read or holds nothing the table knows. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

inline constexpr size_t kHeadBytes = 32;

/* A probe is handed the file's descriptor and its head, which its format's
   matcher took. */
using SizeProbe = bool (*)(int fd, std::span<const uint8_t> head, ImageSize& size);
bool probeBmpSize(int fd, std::span<const uint8_t> head, ImageSize& size);
bool probePngSize(int fd, std::span<const uint8_t> head, ImageSize& size);
bool probeJpegSize(int fd, std::span<const uint8_t> head, ImageSize& size);

/* The size the probe of the file's format reads. */
bool probeImageSize(const char* path, ImageSize& size);

/* The row of kInputFormats whose matcher takes the file's head; null when
   none does or the file cannot be read. */
struct InputFormat;
const InputFormat* probeInputFormat(const char* path);
