/* An image file's pixel size from its first bytes, without decoding: the
   PNG IHDR chunk, the BMP information header, or the JPEG frame header
   (SOFn) after the segments before it. The kind is told by the file's
   signature, not its name. Used to plan memory before a file is decoded;
   the decoders still check everything. Reads the file through its own
   stream; false when the file cannot be read or holds no size it knows. */
#pragma once

#include <cstdint>

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

bool probeImageSize(const char* path, ImageSize& size);
