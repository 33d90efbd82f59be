/* Packed alpha planes ("-A8", "-A4", "-A1"): one 8-bit value per source pixel
   (the alpha of a 32-bit source whose alpha varies, else the luminance),
   narrowed to 8, 4 or 1 bits and packed row by row in big or little bit
   order. Results: 0; 1 (refused class, or a pixel area shorter than
   height x stride, or an empty picture); 37889 (class without a unit); 1041
   (a row wider than its window). Writes only inside pixelBuffer. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "source_header.h"

/* fileBytes/fileSize: the whole normalised BMP in memory. convertedSize is set
   to height x rowBytes before packing starts. */
int convertWithImageClass(const SourceBitmapInfo& source, const RowGeometry& geometry,
                          bool littleBitOrder, const uint8_t* fileBytes, size_t fileSize,
                          uint8_t* pixelBuffer, size_t pixelBufferSize, int32_t& convertedSize);

uint8_t luminanceOf(uint32_t pixel);  /* pixel = (R << 16) | (G << 8) | B */
uint32_t rescaleBits(uint32_t value, int32_t fromBits, int32_t toBits);
