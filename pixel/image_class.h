/* Packed alpha planes ("-A8", "-A4", "-A1"): one 8-bit value per source pixel
   (the alpha of a 32-bit source whose alpha varies, else the luminance),
   narrowed to 8, 4 or 1 bits and packed row by row in big or little bit
   order. Both the source bitmap and the target plane are described by a
   graphics image class. Results: 0; 1 (refused class, or a pixel area shorter
   than height x stride, or an empty picture); 37889 (class without a unit);
   1041 (a row wider than its window). Writes only inside pixelBuffer; nothing
   is printed. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_packer.h"
#include "source_header.h"

inline constexpr int kResultClassWithoutUnit = 37889;

/* Where a picture lies in memory: row y starts at base + y x |pitch|; the sign
   of pitch gives the direction in which rows are visited. */
template <typename Byte>
struct ImageViewOf {
  Byte* base;
  int32_t width;   /* pixels per row (for a target plane: rowUnits) */
  int32_t height;  /* rows */
  int32_t pitch;   /* bytes from one visited row to the next */
};
using ImageView = ImageViewOf<const uint8_t>;
using TargetView = ImageViewOf<uint8_t>;

/* Inclusive; y0 is the first row visited, y1 the last. */
struct PixelRect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};

/* options bit 0: little bit order. */
inline constexpr uint32_t kPackLittleBitOrder = 1;

/* fileBytes/fileSize: the whole normalised BMP in memory. The plane
   (height x rowBytes bytes, pixelBuffer must hold them) is zeroed and
   convertedSize set to its size before packing starts; bits beyond
   outputWidth and beyond the source width stay 0. */
int convertWithImageClass(const SourceBitmapInfo& source, const RowGeometry& geometry,
                          bool littleBitOrder, const uint8_t* fileBytes, size_t fileSize,
                          uint8_t* pixelBuffer, size_t pixelBufferSize, int32_t& convertedSize);

/* Source rows sourceRect.y0 .. y1 (pixels x0 .. x1) become target rows from
   targetRect.y0 on, each written inside the bytes that hold target pixels
   x0 .. x1. Source classes 1 (alpha of 32-bit pixels; a uniform alpha packs
   the luminance instead), 15 and 64 (luminance of 24/32-bit pixels); target
   classes 11, 14, 13 (8, 4, 1 bits). Rectangles outside their views give 1. */
int packClassImage(const ImageView& sourceView, const TargetView& targetView,
                   const PixelRect& sourceRect, const PixelRect& targetRect, int32_t sourceClass,
                   int32_t targetClass, uint32_t options);

/* 0, or 1 for a bit count other than 1, 4, 8, 24, 32. */
int classOfBitCount(int32_t bitCount, int32_t& imageClass);
/* The class of the format's row: 0, or 1 for a code outside 0 .. 22 or a
   format without a class. */
int classOfFormat(int32_t format, int32_t& imageClass);
/* 0 and the unit in pixelUnit encoding, or 37889 for a class without one. */
int classUnit(int32_t imageClass, int32_t& unit);

uint8_t luminanceOf(uint32_t pixel);  /* pixel = (R << 16) | (G << 8) | B */
/* Narrowing keeps the top bits; widening repeats the bits downwards (a 1-bit
   value becomes all ones or zero). Widths outside 1 .. 32 leave value as is. */
uint32_t rescaleBits(uint32_t value, int32_t fromBits, int32_t toBits);
