/* The header facts of the true-colour BMP that is converted, and the output
   row geometry of the run's format: bytes (or bits) per output unit, padded
   row length in units and bytes, and the output width. Returns kMsgUnsupportedImageFormat,
   kMsgUnsupportedConvertFormat, kMsgCompressedImage or kMsgWidthTooBig, 1 for a negative width, a strideAlign below 1
   or a size that overflows int32, and the biSize of a too-short information header; prints nothing. Nothing is
   allocated; the stream is left after the information header. */
#pragma once

#include <cstdint>
#include <cstdio>

struct SourceBitmapInfo {
  int32_t valid;         /* 1 once the header has been read */
  uint32_t fileSize;     /* bfSize */
  int32_t width;         /* biWidth */
  int32_t height;        /* |biHeight| */
  int32_t stride;        /* (biBitCount * biWidth) / 8 rounded up to 4 */
  int32_t bottomUp;      /* 1 when biHeight >= 0, 0 when negative; preset 2 */
  int16_t bitCount;
  uint32_t compression;  /* 0 after the checks */
  uint32_t pixelOffset;  /* bfOffBits */
};

/* Inputs (format, forcedWidth, strideAlign) come from the run; the rest is
   worked out by parseSourceBitmapHeader. */
struct RowGeometry {
  int32_t format;        /* OutputFormat code */
  int32_t forcedWidth;   /* "Width" switch, 0 when absent */
  int32_t strideAlign;   /* "StrideAlign" switch, default 1 */
  int32_t pixelUnit;     /* bytes per unit, or bits per pixel << 8 (0x400, 0x200, 0x100) */
  int32_t outputWidth;   /* pixels per output row */
  int32_t rowBytes;      /* bytes per padded output row */
  int32_t rowUnits;      /* units per padded output row (pixels for bit formats) */
};

/* bottomUp 2, every other field 0. */
void presetSourceBitmapInfo(SourceBitmapInfo& info);

/* pixelUnit of a format code (its row's), 0 outside the format rows. */
int32_t pixelUnitOf(int32_t format);

struct SourceHeaderResult {
  int code; /* 0, 1, kMsgUnsupportedImageFormat, kMsgUnsupportedConvertFormat, kMsgCompressedImage or kMsgWidthTooBig */
  int64_t shortInfoSize; /* biSize when below 40 (code kMsgUnsupportedImageFormat), else -1 */
};

/* The geometry of rows width pixels wide: 0, kMsgUnsupportedConvertFormat, kMsgWidthTooBig, or 1 for a
   strideAlign below 1 or a size that overflows int32. */
int layOutRowGeometry(RowGeometry& geometry, int32_t width);

/* An empty file returns 0 with valid 0; a file of 1 to 53 bytes gives 514. */
SourceHeaderResult readSourceBitmapHeader(RowGeometry& geometry, FILE* stream, SourceBitmapInfo& info);
SourceHeaderResult parseSourceBitmapHeader(RowGeometry& geometry, FILE* stream, SourceBitmapInfo& info);
