/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   pixorant_image.h: the record type of every C file Pixorant generates,
   installed with the program (include/pixorant/) so that firmware builds
   find it on their include path, and the named values its fields hold. A
   target that needs other field types puts its own copy ahead of it on the
   include path; the order of the fields is the order of the initialisers
   Pixorant prints, and must stay.

   Each generated C file defines the image and alpha arrays of one image
   (unsigned char; char for a run-length coded alpha plane; absent when not
   written) and one const T_IMAGE_INF record pointing at them; its header
   declares the record. The byte layouts of the arrays are described in
   docs/formats.md; pixorant_decode.h (Vantrel) decodes them from the record.

   The attributes of the records `pixorant convert` writes say how the arrays
   are coded (attribute layout version 1, below); the batch command's records
   carry no layout (their version field is 0). The format and coding values
   are those of the project's format and compression tables, which a test
   checks them against. C99; only constants, macros and the record type. */
#ifndef PIXORANT_IMAGE_H
#define PIXORANT_IMAGE_H

#include <stddef.h>
#include <stdint.h>

/* This header's own version: 1 names the constants below. */
#define PIXORANT_IMAGE_H_VERSION 1

/* Defined: the record carries the four versioned fields below. The records
   Pixorant prints on one line (compressed planes) always list them, so this
   macro must stay defined for those. */
#define T_IMAGE_INF_VERSION 1

typedef struct {
  uint32_t attributes;     /* the PIXORANT_ATTR_ bits below; 0 in the batch command's C records */
  const void* image;       /* the image array, or NULL */
  const void* alpha;       /* the alpha array (unsigned char or char), or NULL */
  uint16_t width;          /* pixels per row */
  uint16_t height;         /* rows */
  uint8_t format;          /* output format code, PIXORANT_FORMAT_RGB565 (0) to PIXORANT_FORMAT_ARGB8332 (34) */
  uint8_t countBytes;      /* count width of a Vantrel stream or of flagged runs (2 for 16-bit counts), else 0 */
  uint32_t colour;         /* the run colour of "-8" and "-888_C" */
#ifdef T_IMAGE_INF_VERSION
  uint32_t imageSize;      /* bytes in the image array */
  uint32_t alphaSize;      /* bytes in the alpha array */
  uint32_t totalSize;      /* imageSize + alphaSize */
  uint32_t checksum;       /* byte sum of the converted data, wrapping */
#endif
} T_IMAGE_INF;

/* Output format codes (the record's format field), by the plain names of
   `pixorant convert --format`. */
#define PIXORANT_FORMAT_RGB565 0
#define PIXORANT_FORMAT_RGB555 1
#define PIXORANT_FORMAT_ARGB1555 2
#define PIXORANT_FORMAT_ARGB4444 3
#define PIXORANT_FORMAT_RGB565_A8 4
#define PIXORANT_FORMAT_RGB565COLOUR_A8 5
#define PIXORANT_FORMAT_PAL256_32 6
#define PIXORANT_FORMAT_PAL16_32 7
#define PIXORANT_FORMAT_PAL2_32 8
#define PIXORANT_FORMAT_RGB888 9
#define PIXORANT_FORMAT_ARGB8888 10
#define PIXORANT_FORMAT_YUV422 11
#define PIXORANT_FORMAT_PAL256_16 12
#define PIXORANT_FORMAT_RGBA5551 13
#define PIXORANT_FORMAT_RGBA4444 14
#define PIXORANT_FORMAT_RGB666 15
#define PIXORANT_FORMAT_ARGB6666 16
#define PIXORANT_FORMAT_RGBA8888 17
#define PIXORANT_FORMAT_RGB888_A8 18
#define PIXORANT_FORMAT_RGB888COLOUR_A8 19
#define PIXORANT_FORMAT_A8 20
#define PIXORANT_FORMAT_A4 21
#define PIXORANT_FORMAT_A1 22
#define PIXORANT_FORMAT_RGB888_PACKED 23
#define PIXORANT_FORMAT_ARGB8565 24
#define PIXORANT_FORMAT_XRGB8888 25
#define PIXORANT_FORMAT_L8 26
#define PIXORANT_FORMAT_AL88 27
#define PIXORANT_FORMAT_A2 28
#define PIXORANT_FORMAT_PAL256_8888 29
#define PIXORANT_FORMAT_PAL16_8888 30
#define PIXORANT_FORMAT_PAL4_8888 31
#define PIXORANT_FORMAT_PAL2_8888 32
#define PIXORANT_FORMAT_RGB332 33
#define PIXORANT_FORMAT_ARGB8332 34
#define PIXORANT_FORMAT_COUNT 35

/* How an array is coded (attribute bits 4-7 for the image array, 8-11 for
   the alpha array); 5-15 are reserved for codings to come. */
#define PIXORANT_CODING_NONE 0    /* no such array */
#define PIXORANT_CODING_PLAIN 1   /* the units as they stand */
#define PIXORANT_CODING_VANTREL 2 /* a Vantrel run-length stream (--compress rle) */
#define PIXORANT_CODING_SRLE 3    /* SRLE of the plane as stored */
#define PIXORANT_CODING_FLAGGED 4 /* flagged runs of 32-bit values */

/* Attribute bits. The count widths are those of the image array's Vantrel
   stream (1-4) or flagged runs (1 or 2), and of the alpha array's Vantrel
   stream (1-4); 0 for every other coding. Bits 15, 20-23 and 28-31 are 0. */
#define PIXORANT_ATTR_PRESENT 0x00000001u          /* always set */
#define PIXORANT_ATTR_CARRIES_ALPHA 0x00000002u    /* the image has alpha */
#define PIXORANT_ATTR_PREMULTIPLIED 0x00000004u    /* colours premultiplied by alpha */
#define PIXORANT_ATTR_LITTLE_ENDIAN 0x00000008u    /* units, stream counts and the record; else big-endian */
#define PIXORANT_ATTR_IMAGE_CODING_SHIFT 4
#define PIXORANT_ATTR_IMAGE_CODING_MASK 0x000000F0u
#define PIXORANT_ATTR_ALPHA_CODING_SHIFT 8
#define PIXORANT_ATTR_ALPHA_CODING_MASK 0x00000F00u
#define PIXORANT_ATTR_IMAGE_COUNT_BYTES_SHIFT 12
#define PIXORANT_ATTR_IMAGE_COUNT_BYTES_MASK 0x00007000u
#define PIXORANT_ATTR_ALPHA_COUNT_BYTES_SHIFT 16
#define PIXORANT_ATTR_ALPHA_COUNT_BYTES_MASK 0x00070000u
#define PIXORANT_ATTR_ALPHA_ARRAY 0x00080000u      /* an alpha array is written */
#define PIXORANT_ATTR_VERSION_SHIFT 24
#define PIXORANT_ATTR_VERSION_MASK 0x0F000000u

/* The attribute layout above. */
#define PIXORANT_ATTRIBUTES_VERSION_1 1

/* The fields of attributes a (any unsigned value). */
#define PIXORANT_PRESENT(a) (((uint32_t)(a) & PIXORANT_ATTR_PRESENT) != 0)
#define PIXORANT_CARRIES_ALPHA(a) (((uint32_t)(a) & PIXORANT_ATTR_CARRIES_ALPHA) != 0)
#define PIXORANT_PREMULTIPLIED(a) (((uint32_t)(a) & PIXORANT_ATTR_PREMULTIPLIED) != 0)
#define PIXORANT_LITTLE_ENDIAN(a) (((uint32_t)(a) & PIXORANT_ATTR_LITTLE_ENDIAN) != 0)
#define PIXORANT_IMAGE_CODING(a) \
  (((uint32_t)(a) & PIXORANT_ATTR_IMAGE_CODING_MASK) >> PIXORANT_ATTR_IMAGE_CODING_SHIFT)
#define PIXORANT_ALPHA_CODING(a) \
  (((uint32_t)(a) & PIXORANT_ATTR_ALPHA_CODING_MASK) >> PIXORANT_ATTR_ALPHA_CODING_SHIFT)
#define PIXORANT_IMAGE_COUNT_BYTES(a) \
  (((uint32_t)(a) & PIXORANT_ATTR_IMAGE_COUNT_BYTES_MASK) >> PIXORANT_ATTR_IMAGE_COUNT_BYTES_SHIFT)
#define PIXORANT_ALPHA_COUNT_BYTES(a) \
  (((uint32_t)(a) & PIXORANT_ATTR_ALPHA_COUNT_BYTES_MASK) >> PIXORANT_ATTR_ALPHA_COUNT_BYTES_SHIFT)
#define PIXORANT_ALPHA_ARRAY_PRESENT(a) (((uint32_t)(a) & PIXORANT_ATTR_ALPHA_ARRAY) != 0)
#define PIXORANT_ATTRIBUTES_VERSION(a) \
  (((uint32_t)(a) & PIXORANT_ATTR_VERSION_MASK) >> PIXORANT_ATTR_VERSION_SHIFT)

/* The layout fields of version 1 (bits 0, 3-27) for a record whose arrays
   are coded so: littleEndian 0 or 1, codings PIXORANT_CODING_*, count widths
   as above. The alpha-array bit follows from alphaCoding; bits 1 and 2 are
   the image's and not set here. For firmware that supplies the layout of
   records written without one. */
#define PIXORANT_LAYOUT_ATTRIBUTES(littleEndian, imageCoding, imageCountBytes, alphaCoding, alphaCountBytes) \
  (PIXORANT_ATTR_PRESENT | ((littleEndian) ? PIXORANT_ATTR_LITTLE_ENDIAN : 0u) |                            \
   ((uint32_t)(imageCoding) << PIXORANT_ATTR_IMAGE_CODING_SHIFT) |                                           \
   ((uint32_t)(alphaCoding) << PIXORANT_ATTR_ALPHA_CODING_SHIFT) |                                           \
   ((uint32_t)(imageCountBytes) << PIXORANT_ATTR_IMAGE_COUNT_BYTES_SHIFT) |                                  \
   ((uint32_t)(alphaCountBytes) << PIXORANT_ATTR_ALPHA_COUNT_BYTES_SHIFT) |                                  \
   ((alphaCoding) != PIXORANT_CODING_NONE ? PIXORANT_ATTR_ALPHA_ARRAY : 0u) |                               \
   ((uint32_t)PIXORANT_ATTRIBUTES_VERSION_1 << PIXORANT_ATTR_VERSION_SHIFT))

#endif /* PIXORANT_IMAGE_H */
