/* Real conversions for the verifier's tests: a fixture picture converted by
   the pixel module's converters into the planes the pipeline would hold, and
   those planes written by the engine's C source and raw data writers. The
   writers put a header file into the current directory (run them inside
   output_test::ScratchDirectory). */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converted_image.h"
#include "source_header.h"

namespace round_trip {

using Bytes = std::vector<uint8_t>;

struct Picture {
  const char* name;
  int32_t width;
  int32_t height;
  std::function<uint32_t(int x, int y)> colourAt; /* 0xAARRGGBB */
};

/* Runs, gradients, noise and varying alpha; "long" has runs over 255. */
const std::vector<Picture>& pictures();

struct Options {
  int32_t strideAlign = 1;
  int32_t forcedWidth = 0;
  bool littleBitOrder = false;
  bool dither = false;
  bool premultiply = false;
};

struct Conversion {
  int32_t format = 0;
  SourceBitmapInfo source{};
  RowGeometry geometry{};
  Bytes image;               /* the pipeline's pixel buffer: palette table, then the converted data */
  int32_t convertedSize = 0; /* bytes after the palette table */
  Bytes alpha;
  bool littleBitOrder = false;
  uint32_t colour = 0;       /* the record's colour of the colour-only formats */

  ConvertedImage view() const;
};

/* The picture converted as the pipeline converts it (a 32-bit BMP for the
   direct and packed formats; for the palette formats one whose colours come
   from a palette of the format's size). Fails the running test on refusal. */
Conversion convert(int32_t format, const Picture& picture, const Options& options = {});

/* The picture's source pixels as RGBA8888, rows top-down. */
Bytes sourceRgba(const Picture& picture);

struct Outputs {
  std::string source; /* the whole C text */
  Bytes raw;          /* the raw data file */
  int32_t countBytes; /* the record's field */
};

/* The C source and the raw data file of the conversion, written by the
   engine's writers for the code's flags and the byte order. */
Outputs write(const Conversion& conversion, uint32_t flags, int32_t byteOrder);

}  // namespace round_trip
