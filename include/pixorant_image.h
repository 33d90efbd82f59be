/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   pixorant_image.h: the record type of every C file Pixorant generates,
   installed with the program (include/pixorant/) so that firmware builds
   find it on their include path. A target that needs other field types puts
   its own copy ahead of it on the include path; the order of the fields is
   the order of the initialisers Pixorant prints, and must stay.

   Each generated C file defines the image and alpha arrays of one image
   (unsigned char; char for a run-length coded alpha plane; absent when not
   written) and one const T_IMAGE_INF record pointing at them; its header
   declares the record. The byte layouts of the arrays are described in
   docs/formats.md. */
#ifndef PIXORANT_IMAGE_H
#define PIXORANT_IMAGE_H

#include <stddef.h>
#include <stdint.h>

/* Defined: the record carries the four versioned fields below. The records
   Pixorant prints on one line (compressed planes) always list them, so this
   macro must stay defined for those. */
#define T_IMAGE_INF_VERSION 1

typedef struct {
  uint32_t attributes;     /* printed as 0 */
  const void* image;       /* the image array, or NULL */
  const void* alpha;       /* the alpha array (unsigned char or char), or NULL */
  uint16_t width;          /* pixels per row */
  uint16_t height;         /* rows */
  uint8_t format;          /* output format code, 0 ("-565") to 22 ("-A1") */
  uint8_t countBytes;      /* count width of a Vantrel stream, 0 when none */
  uint32_t colour;         /* the run colour of "-8" and "-888_C" */
#ifdef T_IMAGE_INF_VERSION
  uint32_t imageSize;      /* bytes in the image array */
  uint32_t alphaSize;      /* bytes in the alpha array */
  uint32_t totalSize;      /* imageSize + alphaSize */
  uint32_t checksum;       /* byte sum of the converted data, wrapping */
#endif
} T_IMAGE_INF;

#endif /* PIXORANT_IMAGE_H */
