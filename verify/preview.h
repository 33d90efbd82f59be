/* Previews of what a display shows: the converted data of an image decoded
   back to RGBA8888 for its format, and the preview's error against the
   source. 16-, 24- and 32-bit units are widened to 8 bits a channel by bit
   replication (5 bits v: (v << 3) | (v >> 2)), a luminance shown as a grey,
   palettes looked up (A R G B entries, RGB565 entries), YUV 4:2:2 turned back into RGB with the inverse
   of the converter's RGB-to-YUV matrix (each pixel of a pair with its own Y
   and the pair's U and V, rounded and clamped), separate alpha planes put
   into A, the colour-only formats drawn as their colour with the alpha
   plane, the alpha-only formats (A8, A4, A2, A1) as a given colour over white.
   The data is shown as stored: premultiplied colour stays premultiplied,
   dithering stays visible, a format without alpha is opaque. The results
   are owned values; nothing is printed. */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "converted_image.h"
#include "messages.h"

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels; /* R, G, B, A per pixel; rows top-down, width x 4 bytes each */
};

struct PreviewOptions {
  uint32_t colour = 0x000000; /* 0xRRGGBB in which the alpha-only formats are drawn over white */
  /* The compression code's CompressionFlag bits: the bit of each value that
     flagged runs do not carry reads 0 here too, as the display gets it. 0
     shows the planes as they are. */
  uint32_t flags = 0;
};

/* Any layout of ConvertedImage; the rows are read at the geometry's stride.
   Fails (1, about no file) for an unknown format, an empty picture, an odd
   YUV width, planes shorter than the geometry, or flags the format does not
   take. */
Result makePreview(const ConvertedImage& image, const PreviewOptions& options, RgbaImage& preview);

/* width x height coverage values (0 none, 255 full; rows top-down) drawn in
   colour over white, opaque: each channel c * a + 255 * (255 - a), / 255 rounded. */
RgbaImage drawCoverage(std::span<const uint8_t> coverage, int32_t width, int32_t height, uint32_t colour);

struct PreviewError {
  int32_t maxDifference; /* largest |preview - source| of any channel of any pixel, 0-255 */
  /* 10 log10(255^2 / mean squared difference) over all R, G, B and A samples,
     in dB; +infinity (std::isinf) when the images are equal. */
  double psnr;
};

/* Channel by channel over RGBA (for an alpha-only format pass the source
   drawn alike, drawCoverage of its coverage); nullopt when the sizes differ. */
std::optional<PreviewError> measureError(const RgbaImage& preview, const RgbaImage& source);
