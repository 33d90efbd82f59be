/* Real conversions for the verifier's tests: a fixture picture decoded and
   converted by the conversion core into the planes every front end holds,
   and those planes laid out by the core as C source and raw data. */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converted_image.h"
#include "convert.h"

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
  core::ConvertOptions options;
  core::Planes planes;
  uint32_t colour = 0; /* the record's colour of the colour-only formats */

  /* The planes as the verifier and the preview read them. */
  ConvertedImage view() const;
  /* The image plane's bytes, to corrupt in a test. */
  uint8_t* image() { return planes.image.get(); }
};

/* The picture converted by the core: a 32-bit PNG for the direct and packed
   formats and for the palette formats the batch command has not (quantised);
   for its palette formats an indexed BMP with a palette of the format's
   size. Fails the running test on refusal. */
Conversion convert(int32_t format, const Picture& picture, const Options& options = {});

/* The picture's source pixels as RGBA8888, rows top-down. */
Bytes sourceRgba(const Picture& picture);

struct Outputs {
  std::string source; /* the whole C text */
  Bytes raw;          /* the raw data file */
  int32_t countBytes; /* the record's field */
};

/* The C source (arrays image_a and alpha_a) and the raw data of the
   conversion, laid out by the core for the code's flags and the byte order. */
Outputs write(const Conversion& conversion, uint32_t flags, int32_t byteOrder);

}  // namespace round_trip
