/* SPDX-License-Identifier: MIT

   A display driver in miniature. The build converts the images in images/
   with pixorant_add_images (see CMakeLists.txt), one of every coding: plain,
   Vantrel streams (the cursor's alpha plane too), SRLE and flagged runs.
   This program takes each converted record, decodes its arrays into the
   frame buffer and the alpha plane with the one call the library offers
   (Pixorant_DecodeImage, pixorant_decode.h) as the driver would before
   handing them to the panel, and checks the decoded bytes against the
   record's checksum. Exit status 0 when every image holds. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "pixorant_decode.h"

#include "badge.h"
#include "cursor.h"
#include "dial.h"
#include "gradient.h"
#include "meter.h"
#include "ui/stripes.h"

#ifndef DISPLAY_ENDIAN_LITTLE
#error "the build names the byte order the images were converted with"
#endif

/* Each image with the layout its build rule gives it: a record that says
   how its arrays are coded (attribute layout version 1, written by every
   `pixorant convert` that knows it) must agree with the rule; one written
   before the layout existed is given it. */
struct Image {
  const char* name;
  const T_IMAGE_INF* record;
  uint32_t layout;
};

#define LAYOUT(imageCoding, imageCountBytes, alphaCoding, alphaCountBytes)                                  \
  PIXORANT_LAYOUT_ATTRIBUTES(DISPLAY_ENDIAN_LITTLE, PIXORANT_CODING_##imageCoding, imageCountBytes,        \
                             PIXORANT_CODING_##alphaCoding, alphaCountBytes)

static const struct Image kImages[] = {
    {"gradient", &img_gradient_inf, LAYOUT(VANTREL, 2, NONE, 0)},
    {"ui/stripes", &img_ui_stripes_inf, LAYOUT(VANTREL, 2, NONE, 0)},
    {"badge", &img_badge_inf, LAYOUT(PLAIN, 0, NONE, 0)},
    {"cursor", &img_cursor_inf, LAYOUT(VANTREL, 1, VANTREL, 1)},
    {"meter", &img_meter_inf, LAYOUT(SRLE, 0, NONE, 0)},
    {"dial", &img_dial_inf, LAYOUT(FLAGGED, 1, NONE, 0)},
};

static const char* const kCodings[] = {"none", "plain", "Vantrel", "SRLE", "flagged runs"};

/* Bits 1 and 2 (alpha, premultiplied) describe the image, not its layout. */
static const uint32_t kImageBits = PIXORANT_ATTR_CARRIES_ALPHA | PIXORANT_ATTR_PREMULTIPLIED;

/* The panel's frame buffer, 64 x 64 pixels of up to 4 bytes, and its alpha
   plane. */
static uint8_t frame[64 * 64 * 4];
static uint8_t alphaPlane[64 * 64];

/* Decodes one image; returns a complaint, or NULL. */
static const char* show(const struct Image* image, uint32_t* sum) {
  T_IMAGE_INF record = *image->record;
  PixorantArraySizes plain;
  PixorantArraySizes written;
  uint32_t i;
  if (PIXORANT_ATTRIBUTES_VERSION(record.attributes) != PIXORANT_ATTRIBUTES_VERSION_1) {
    record.attributes = (record.attributes & kImageBits) | image->layout;
  } else if ((record.attributes & ~kImageBits) != image->layout) {
    return "the record's layout differs from its build rule's";
  }
  if (Pixorant_PlainSizes(&record, &plain) != PIXORANT_DECODE_OK) return "a layout the decoder does not take";
  if (plain.imageBytes > sizeof frame || plain.alphaBytes > sizeof alphaPlane) return "larger than the frame buffer";
  switch (Pixorant_DecodeImage(&record, frame, sizeof frame, alphaPlane, sizeof alphaPlane, &written)) {
    case PIXORANT_DECODE_OK: break;
    case PIXORANT_DECODE_BAD_ARRAY: return "an array that does not decode";
    default: return "a record the decoder refuses";
  }
  *sum = 0;
  for (i = 0; i < written.imageBytes; ++i) *sum += frame[i];
  for (i = 0; i < written.alphaBytes; ++i) *sum += alphaPlane[i];
  /* Flagged runs do not carry one bit of each pixel: their bytes may sum to
     less than the checksum of the converted data, by at most one a pixel. */
  if (PIXORANT_IMAGE_CODING(record.attributes) == PIXORANT_CODING_FLAGGED) {
    return record.checksum - *sum <= (uint32_t)record.width * record.height ? NULL
                                                                            : "pixels differ from the record's checksum";
  }
  return *sum == record.checksum ? NULL : "pixel checksum differs from the record's";
}

int main(void) {
  size_t i;
  int failures = 0;
  for (i = 0; i < sizeof kImages / sizeof kImages[0]; ++i) {
    const struct Image* image = &kImages[i];
    uint32_t sum = 0;
    const char* complaint = show(image, &sum);
    if (complaint != NULL) {
      printf("%s: %s\n", image->name, complaint);
      ++failures;
    } else {
      printf("%s: %ux%u format %u, image %s, alpha %s, bytes sum to %08lx, checksum %08lx ok\n", image->name,
             (unsigned)image->record->width, (unsigned)image->record->height, (unsigned)image->record->format,
             kCodings[PIXORANT_IMAGE_CODING(image->layout)], kCodings[PIXORANT_ALPHA_CODING(image->layout)],
             (unsigned long)sum, (unsigned long)image->record->checksum);
    }
  }
  return failures == 0 ? 0 : 1;
}
