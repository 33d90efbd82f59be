/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   pixorant_decode: a whole image from its T_IMAGE_INF record
   (pixorant_image.h) into the caller's buffers, for records whose
   attributes carry layout version 1 (those `pixorant convert` writes). Part
   of the Vantrel library (vantrel.h decodes the arrays); C99, allocates
   nothing, keeps no state: any number of threads may call it at once.

   Pixorant_DecodeImage decodes the image array into `image` and the alpha
   array into `alpha`, each by the coding, count width and byte order the
   attributes give, into the plain layout: the bytes `pixorant convert
   -c none` writes for the same image, format and byte order
   (docs/formats.md), colour table first for the palette formats. The one
   difference: flagged runs do not carry one bit of each value (bit 16 of
   rgb888, bit 24 of argb8888, the lowest bit of red or alpha), which the
   decoded units hold as 0, so their bytes can sum to less than the record's
   checksum, by at most one per pixel. Everything else sums to it exactly.

   Sizing the buffers: Pixorant_PlainSizes gives the plain sizes from the
   record's width W, height H, format and attributes, a table and H rows of
   ceil(W x bits / 8) bytes for the image array and W x H bytes for the alpha
   array (0 for an array the record does not have):

       bits  formats                                                 table
       16    rgb565 rgb555 argb1555 argb4444 rgb565_a8 rgba5551      0
             rgba4444 yuv422 (W even) al88 argb8332
       32    rgb888 argb8888 rgb666 argb6666 rgba8888 xrgb8888       0
       24    rgb888_a8 rgb888_packed argb8565                        0
       8     l8 rgb332                                               0
       8     pal256_32 (1024) pal256_8888 (1024) pal256_16 (512) a8  as named
       4     pal16_32 (64) pal16_8888 (64) a4                        as named
       2     pal4_8888 (16) a2                                       as named
       1     pal2_32 (8) pal2_8888 (8) a1                            as named

   a8 lists its plane as the alpha array. A conversion with --stride-align
   pads every image row (and a8's) to the alignment, which the record does
   not tell: its arrays decode to the imageSize and alphaSize of the same
   conversion with -c none (their sum is the manifest's plainBytes). The
   call accepts any decoded size of H whole rows of at least the plain row
   length (whole units), after the table.

   Results (the sizes written are 0 unless PIXORANT_DECODE_OK):
     PIXORANT_DECODE_OK          every array decoded; the sizes hold the bytes written
     PIXORANT_DECODE_NO_LAYOUT   the attributes carry no layout version 1 (the
                                 batch command's records, 0 in C); nothing written
     PIXORANT_DECODE_BAD_RECORD  a null record or sizes pointer, a width or height
                                 of 0, an unknown format, a coding or count width
                                 unknown or impossible for the format, an alpha-array
                                 bit that disagrees with the alpha coding, a plain
                                 size over 4 GiB, or a null array that is coded;
                                 nothing written
     PIXORANT_DECODE_NO_ROOM     a buffer of a present array is null or shorter than
                                 its plain size; nothing written
     PIXORANT_DECODE_BAD_ARRAY   an array does not decode into its buffer (it breaks
                                 off, holds a count of 0 or a flagged run of fewer
                                 than 2, or gives more bytes than the buffer holds)
                                 or gives no whole number of rows as above; the
                                 buffers may hold part of the image
   The arrays must not overlap the buffers. */
#ifndef PIXORANT_DECODE_H
#define PIXORANT_DECODE_H

#include <stdint.h>

#include "pixorant_image.h"
#include "vantrel.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  PIXORANT_DECODE_OK = 0,
  PIXORANT_DECODE_NO_LAYOUT = 1,
  PIXORANT_DECODE_BAD_RECORD = 2,
  PIXORANT_DECODE_NO_ROOM = 3,
  PIXORANT_DECODE_BAD_ARRAY = 4
};

/* Bytes of the image array and of the alpha array. */
typedef struct {
  uint32_t imageBytes;
  uint32_t alphaBytes;
} PixorantArraySizes;

/* The plain sizes of the record's arrays, as above: PIXORANT_DECODE_OK,
   _NO_LAYOUT or _BAD_RECORD (the array pointers are not looked at). */
VANTREL_API int32_t Pixorant_PlainSizes(const T_IMAGE_INF* record, PixorantArraySizes* sizes);

/* The record's arrays into image (imageCapacity bytes) and alpha
   (alphaCapacity bytes); a buffer of an array the record does not have may
   be null. written receives the bytes written to each. */
VANTREL_API int32_t Pixorant_DecodeImage(const T_IMAGE_INF* record, uint8_t* image, uint32_t imageCapacity,
                                         uint8_t* alpha, uint32_t alphaCapacity, PixorantArraySizes* written);

#ifdef __cplusplus
}
#endif

#endif /* PIXORANT_DECODE_H */
