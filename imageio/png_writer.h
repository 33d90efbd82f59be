/* PNG output with libpng: 8-bit RGBA pixels (R, G, B, A per pixel, rows
   top-down, width x 4 bytes each) encoded into a byte vector, as an RGBA
   PNG or, when every pixel is an opaque colour of a given palette, as an
   indexed PNG whose PLTE is that palette; samples of any colour type
   encoded as they are; or written as a whole file through an OutputFile (a
   temporary file renamed into place). The libpng handles are released on
   every path. All return a Result (messages.h); nothing here prints. */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "messages.h"
#include "raster_image.h"

/* png receives the whole file; 1 (kResultRefused, about no file) for a
   size of 0 or over libpng's limits, pixels shorter than width x height x
   4, or a libpng error. */
Result encodePng(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png);

/* encodePng as colour type 3: PLTE holds palette (0xRRGGBB each, in its
   order), each pixel the index of the first entry of its colour, at the
   least bit depth (1, 2, 4 or 8) that holds every index. Also 1 for a
   palette empty or over 256 entries, and for a pixel that is not opaque or
   not one of its colours (a caller may then encode RGBA). */
Result encodeIndexedPng(std::span<const uint8_t> rgba, std::span<const uint32_t> palette, uint32_t width,
                        uint32_t height, std::vector<uint8_t>& png);

/* The colour types of encodePngSamples, and the samples of a pixel. */
enum class PngColour { kGrey, kGreyAlpha, kRgb, kRgba, kPalette };
constexpr uint32_t samplesOf(PngColour colour) {
  switch (colour) {
    case PngColour::kGreyAlpha: return 2;
    case PngColour::kRgb: return 3;
    case PngColour::kRgba: return 4;
    case PngColour::kGrey:
    case PngColour::kPalette: break;
  }
  return 1;
}

/* encodePng of samples as they are: rows top-down of width x samplesOf
   bytes, one byte a sample; 8 bits deep, but kPalette at bitDepth 1, 2, 4
   or 8, each sample an index below the palette's size, whose entries (red,
   green, blue, alpha) go into PLTE and, when one is not opaque, all their
   alphas into tRNS. Also 1 for samples shorter than the rows, a palette
   empty, over 256 entries or over what bitDepth indexes, or a sample
   outside it. */
Result encodePngSamples(std::span<const uint8_t> samples, uint32_t width, uint32_t height, PngColour colour,
                        int bitDepth, std::span<const RasterColor> palette, std::vector<uint8_t>& png);

/* encodePng, then writeWholeFile(target, ...), whose failures are about
   target. */
Result writePngFile(const std::string& target, std::span<const uint8_t> rgba, uint32_t width, uint32_t height);
