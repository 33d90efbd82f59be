/* SPDX-License-Identifier: MIT

   A display driver in miniature. The build converts the images in images/
   with pixorant_add_images (see CMakeLists.txt); this program takes each
   converted record, unpacks the image into the frame buffer as the driver
   would before handing it to the panel (a Vantrel stream through the decoder
   the record names, a plain array as it is) and checks the unpacked bytes
   against the record's size and checksum. Exit status 0 when every image
   holds. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vantrel.h"

#include "badge.h"
#include "gradient.h"
#include "ui/stripes.h"

#ifndef DISPLAY_ENDIAN_LITTLE
#error "the build names the byte order the images were converted with"
#endif

struct Image {
  const char* name;
  const T_IMAGE_INF* record;
};

static const struct Image kImages[] = {
    {"gradient", &img_gradient_inf},
    {"ui/stripes", &img_ui_stripes_inf},
    {"badge", &img_badge_inf},
};

/* The formats this panel shows: the record's format code, the bytes of one
   stored pixel. */
struct PanelFormat {
  uint8_t format;
  uint32_t pixelBytes;
  const char* name;
};

static const struct PanelFormat kPanelFormats[] = {
    {0, 2, "rgb565"},
    {10, 4, "argb8888"},
};

typedef uint32_t (*Decoder)(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity);

/* The Vantrel decoder for a sample size and count width. */
struct StreamDecoder {
  uint32_t sampleBytes;
  uint8_t countBytes;
  Decoder decode;
};

static const struct StreamDecoder kDecoders[] = {
    {2, 1, Decode_RLE16_L8},  {2, 2, Decode_RLE16_L16}, {4, 1, Decode_RLE32_L8},
    {4, 2, Decode_RLE32_L16}, {4, 3, Decode_RLE32_L24}, {4, 4, Decode_RLE32_L32},
};

/* The panel's frame buffer: 64 x 64 pixels of up to 4 bytes. */
static uint8_t frame[64 * 64 * 4];

static const struct PanelFormat* panelFormat(uint8_t format) {
  size_t i;
  for (i = 0; i < sizeof kPanelFormats / sizeof kPanelFormats[0]; ++i) {
    if (kPanelFormats[i].format == format) return &kPanelFormats[i];
  }
  return NULL;
}

static Decoder decoderFor(uint32_t sampleBytes, uint8_t countBytes) {
  size_t i;
  for (i = 0; i < sizeof kDecoders / sizeof kDecoders[0]; ++i) {
    if (kDecoders[i].sampleBytes == sampleBytes && kDecoders[i].countBytes == countBytes) {
      return kDecoders[i].decode;
    }
  }
  return NULL;
}

/* Unpacks one image into the frame buffer; returns a complaint, or NULL. */
static const char* show(const T_IMAGE_INF* record, const struct PanelFormat* format, uint32_t* sum) {
  const uint32_t size = (uint32_t)record->width * record->height * format->pixelBytes;
  uint32_t i;
  if (record->image == NULL) return "no image array";
  if (size > sizeof frame) return "larger than the frame buffer";
  if (record->countBytes == 0) {
    if (record->imageSize != size) return "plain array of the wrong size";
    memcpy(frame, record->image, size);
  } else {
    const Decoder decode = decoderFor(format->pixelBytes, record->countBytes);
    if (decode == NULL) return "no decoder for this stream";
    if (decode((const uint8_t*)record->image, record->imageSize, frame, sizeof frame) != size) {
      return "stream does not decode to width x height pixels";
    }
  }
  *sum = 0;
  for (i = 0; i < size; ++i) *sum += frame[i];
  return *sum == record->checksum ? NULL : "pixel checksum differs from the record's";
}

int main(void) {
  size_t i;
  int failures = 0;
  if (SetEndianness(DISPLAY_ENDIAN_LITTLE ? 1 : 0) != 0) {
    printf("display_demo: the codec refuses the byte order\n");
    return 1;
  }
  for (i = 0; i < sizeof kImages / sizeof kImages[0]; ++i) {
    const T_IMAGE_INF* record = kImages[i].record;
    const struct PanelFormat* format = panelFormat(record->format);
    uint32_t sum = 0;
    const char* complaint = format == NULL ? "format the panel does not show" : show(record, format, &sum);
    if (complaint != NULL) {
      printf("%s: %s\n", kImages[i].name, complaint);
      ++failures;
    } else {
      printf("%s: %ux%u %s%s, checksum %08lx ok\n", kImages[i].name, (unsigned)record->width,
             (unsigned)record->height, format->name, record->countBytes != 0 ? " stream" : "",
             (unsigned long)sum);
    }
  }
  return failures == 0 ? 0 : 1;
}
