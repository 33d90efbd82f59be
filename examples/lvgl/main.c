/* SPDX-License-Identifier: MIT

   An LVGL v9 application in miniature, built without LVGL (stand_in/lvgl
   declares what the converted sources use). The build converts the images
   in images/ with pixorant_add_images(KIND lvgl) in four colour formats and
   LVGL's three codings, and once more as LVGL's .bin files (see
   CMakeLists.txt). This program reads every image descriptor as LVGL's
   image decoder would: it checks the header, decompresses the data (LVGL's
   RLE, or one LZ4 block through liblz4), takes the pixels by the stride
   (the palette first for I4, the alpha rows after the colour rows for
   RGB565A8) and compares each with the pattern the image was drawn with.
   Each .bin file must hold its descriptor's header and data byte for byte.
   Exit status 0 when every image holds. */
#include <lz4.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "lvgl/lvgl.h"

#ifndef LVGL_BIN_DIR
#error "the build names the directory of the .bin files"
#endif

/* The header is the 12 bytes at the start of a .bin file. */
typedef char header_is_12_bytes[sizeof(lv_image_header_t) == 12 ? 1 : -1];

/* The colours the images are drawn with, as 0xAARRGGBB. Every channel is 0
   or FF, so that RGB565 keeps each exactly. */
static const uint32_t kColours[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                    0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};

/* images/stripes.bmp, 37 x 16, opaque: two bands a row, their colours
   stepping every second row. */
static uint32_t stripes(unsigned x, unsigned y) { return kColours[(y / 2 + x / 19) % 8]; }

/* images/icons/badge.png, 60 x 24: red, green and blue columns of 20
   pixels, their alpha 40, 80, C0 and FF in bands of 6 rows. */
static uint32_t badge(unsigned x, unsigned y) {
  static const uint32_t kAlphas[] = {0x40u, 0x80u, 0xC0u, 0xFFu};
  return (kColours[1 + x / 20] & 0xFFFFFFu) | kAlphas[y / 6] << 24;
}

/* What the decoder knows of a colour format: the bits a pixel of its first
   plane takes, its palette's entries (4 bytes each, B G R A), whether an
   alpha plane of one byte a pixel follows (with half the stride), and
   whether it holds alpha at all. */
struct Format {
  uint8_t cf;
  const char* name;
  unsigned bits;
  unsigned paletteEntries;
  int alphaPlane;
  int alpha;
};

static const struct Format kFormats[] = {
    {LV_COLOR_FORMAT_RGB565, "RGB565", 16, 0, 0, 0},
    {LV_COLOR_FORMAT_RGB565A8, "RGB565A8", 16, 0, 1, 1},
    {LV_COLOR_FORMAT_ARGB8888, "ARGB8888", 32, 0, 0, 1},
    {LV_COLOR_FORMAT_I4, "I4", 4, 16, 0, 1},
};

LV_IMAGE_DECLARE(rgb565_stripes);
LV_IMAGE_DECLARE(rgb565_icons_badge);
LV_IMAGE_DECLARE(rgb565a8_rle_stripes);
LV_IMAGE_DECLARE(rgb565a8_rle_icons_badge);
LV_IMAGE_DECLARE(argb8888_lz4_stripes);
LV_IMAGE_DECLARE(argb8888_lz4_icons_badge);
LV_IMAGE_DECLARE(i4_rle_stripes);
LV_IMAGE_DECLARE(i4_rle_icons_badge);

/* Each image with the width, height, colour format, coding and stride its
   build rule gives it, and the .bin file of the same conversion, if any. */
struct Image {
  const char* name;
  const lv_image_dsc_t* image;
  uint8_t cf;
  lv_image_compress_t coding;
  unsigned stride;
  unsigned width;
  unsigned height;
  uint32_t (*pattern)(unsigned x, unsigned y);
  const char* bin;
};

static const struct Image kImages[] = {
    /* ALIGN 4: 37 pixels of 2 bytes take 76. */
    {"rgb565_stripes", &rgb565_stripes, LV_COLOR_FORMAT_RGB565, LV_IMAGE_COMPRESS_NONE, 76, 37, 16, stripes, NULL},
    {"rgb565_icons_badge", &rgb565_icons_badge, LV_COLOR_FORMAT_RGB565, LV_IMAGE_COMPRESS_NONE, 120, 60, 24, badge,
     NULL},
    {"rgb565a8_rle_stripes", &rgb565a8_rle_stripes, LV_COLOR_FORMAT_RGB565A8, LV_IMAGE_COMPRESS_RLE, 74, 37, 16,
     stripes, NULL},
    {"rgb565a8_rle_icons_badge", &rgb565a8_rle_icons_badge, LV_COLOR_FORMAT_RGB565A8, LV_IMAGE_COMPRESS_RLE, 120, 60,
     24, badge, NULL},
    {"argb8888_lz4_stripes", &argb8888_lz4_stripes, LV_COLOR_FORMAT_ARGB8888, LV_IMAGE_COMPRESS_LZ4, 148, 37, 16,
     stripes, "stripes.bin"},
    {"argb8888_lz4_icons_badge", &argb8888_lz4_icons_badge, LV_COLOR_FORMAT_ARGB8888, LV_IMAGE_COMPRESS_LZ4, 240, 60,
     24, badge, "icons/badge.bin"},
    {"i4_rle_stripes", &i4_rle_stripes, LV_COLOR_FORMAT_I4, LV_IMAGE_COMPRESS_RLE, 19, 37, 16, stripes, NULL},
    {"i4_rle_icons_badge", &i4_rle_icons_badge, LV_COLOR_FORMAT_I4, LV_IMAGE_COMPRESS_RLE, 30, 60, 24, badge, NULL},
};

static const char* const kCodings[] = {"uncompressed", "RLE", "LZ4"};

/* The decoded data of the largest image: 60 x 24 pixels of 4 bytes. */
static uint8_t decoded[60 * 24 * 4];

static uint32_t read32(const uint8_t* bytes) {
  return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

static const struct Format* findFormat(unsigned cf) {
  size_t i;
  for (i = 0; i < sizeof kFormats / sizeof kFormats[0]; ++i) {
    if (kFormats[i].cf == cf) return &kFormats[i];
  }
  return NULL;
}

/* LVGL's RLE: a control byte with bit 7 set is followed by (byte & 7F)
   blocks taken as they are, any other control byte n by one block repeated
   n times. The data was padded with zeros to whole blocks: a literal may
   reach past out's end by less than a block (LVGL cuts it there), a repeat
   not. Returns 0 unless the stream fills out exactly. */
static int decodeRle(const uint8_t* stream, size_t streamBytes, size_t block, uint8_t* out, size_t outBytes) {
  size_t in = 0;
  size_t at = 0;
  while (in < streamBytes) {
    const unsigned control = stream[in++];
    const int literal = (control & 0x80u) != 0;
    const size_t blocks = control & 0x7Fu;
    const size_t taken = literal ? blocks * block : block;
    const size_t room = outBytes - at + (literal ? block - 1 : 0);
    size_t i;
    if (blocks == 0 || taken > streamBytes - in || blocks * block > room) return 0;
    for (i = 0; i < blocks; ++i) {
      const size_t bytes = outBytes - at < block ? outBytes - at : block;
      memcpy(out + at, stream + in + (literal ? i * block : 0), bytes);
      at += bytes;
    }
    in += taken;
  }
  return at == outBytes;
}

/* The pixel at x, y of decoded data as 0xAARRGGBB (RGB565 widened by
   repeating its high bits). */
static uint32_t pixelAt(const struct Format* format, const lv_image_header_t* header, unsigned x, unsigned y) {
  const uint8_t* rows = decoded + format->paletteEntries * 4;
  const uint8_t* pixel;
  uint32_t colour;
  if (format->paletteEntries > 0) {
    const unsigned perByte = 8 / format->bits;
    const unsigned byte = rows[y * header->stride + x / perByte];
    const unsigned shift = 8 - format->bits * (x % perByte + 1);
    pixel = decoded + ((byte >> shift) & ((1u << format->bits) - 1)) * 4;
    return read32(pixel);
  }
  pixel = rows + y * header->stride + x * (format->bits / 8);
  if (format->bits == 32) return read32(pixel);
  colour = (uint32_t)pixel[0] | (uint32_t)pixel[1] << 8;
  colour = ((colour >> 11) << 3 | (colour >> 13)) << 16 | ((colour >> 5 & 0x3F) << 2 | (colour >> 9 & 0x3)) << 8 |
           ((colour & 0x1F) << 3 | (colour >> 2 & 0x7));
  if (!format->alphaPlane) return 0xFF000000u | colour;
  return colour | (uint32_t)rows[header->h * header->stride + y * (header->stride / 2) + x] << 24;
}

/* Decodes one image into decoded and compares it with its pattern; returns
   a complaint, or NULL. */
static const char* check(const struct Image* entry) {
  const lv_image_dsc_t* image = entry->image;
  const lv_image_header_t* header = &image->header;
  const struct Format* format = findFormat(header->cf);
  size_t size;
  unsigned x;
  unsigned y;
  if (header->magic != LV_IMAGE_HEADER_MAGIC) return "no LVGL v9 image header";
  if (format == NULL || header->cf != entry->cf) return "a colour format other than its build rule's";
  if (header->w != entry->width || header->h != entry->height) return "a size other than its image's";
  if (header->stride != entry->stride || header->stride < (header->w * format->bits + 7) / 8) {
    return "a stride other than its build rule's";
  }
  if ((header->flags & LV_IMAGE_FLAGS_PREMULTIPLIED) != 0) return "premultiplied, which its build rule is not";
  size = format->paletteEntries * 4 + (size_t)header->h * header->stride;
  if (format->alphaPlane) size += (size_t)header->h * (header->stride / 2);
  if (size > sizeof decoded) return "larger than the buffer";
  if ((header->flags & LV_IMAGE_FLAGS_COMPRESSED) == 0) {
    if (entry->coding != LV_IMAGE_COMPRESS_NONE) return "uncompressed, where its build rule compresses it";
    if (image->data_size != size) return "data of a size other than its header's";
    memcpy(decoded, image->data, size);
  } else {
    const uint8_t* stream = image->data + 12;
    uint32_t streamBytes;
    if (image->data_size < 12 || read32(image->data) != (uint32_t)entry->coding) {
      return "compressed, but not as its build rule says";
    }
    streamBytes = read32(image->data + 4);
    if (streamBytes != image->data_size - 12 || read32(image->data + 8) != size) {
      return "compressed sizes that do not fit its data";
    }
    if (entry->coding == LV_IMAGE_COMPRESS_RLE) {
      if (!decodeRle(stream, streamBytes, (format->bits + 7) / 8, decoded, size)) return "RLE that does not decode";
    } else if (LZ4_decompress_safe((const char*)stream, (char*)decoded, (int)streamBytes, (int)size) != (int)size) {
      return "an LZ4 block that does not decode";
    }
  }
  for (y = 0; y < header->h; ++y) {
    for (x = 0; x < header->w; ++x) {
      uint32_t expected = entry->pattern(x, y);
      if (!format->alpha) expected |= 0xFF000000u;
      if (pixelAt(format, header, x, y) != expected) {
        printf("%s: pixel %u,%u is %08lx, not %08lx\n", entry->name, x, y, (unsigned long)pixelAt(format, header, x, y),
               (unsigned long)expected);
        return "pixels other than its image's";
      }
    }
  }
  return NULL;
}

/* The .bin file of the same conversion: the header, then the data. */
static const char* checkBin(const struct Image* entry) {
  static uint8_t file[12 + 2 * sizeof decoded];
  char path[512];
  FILE* stream;
  size_t bytes;
  if (entry->bin == NULL) return NULL;
  snprintf(path, sizeof path, "%s/%s", LVGL_BIN_DIR, entry->bin);
  stream = fopen(path, "rb");
  if (stream == NULL) return "its .bin file does not open";
  bytes = fread(file, 1, sizeof file, stream);
  fclose(stream);
  if (bytes == sizeof file || bytes != 12 + entry->image->data_size || memcmp(file, &entry->image->header, 12) != 0 ||
      memcmp(file + 12, entry->image->data, entry->image->data_size) != 0) {
    return "its .bin file holds other bytes than its C source";
  }
  return NULL;
}

int main(void) {
  size_t i;
  int failures = 0;
  for (i = 0; i < sizeof kImages / sizeof kImages[0]; ++i) {
    const struct Image* entry = &kImages[i];
    const char* complaint = check(entry);
    if (complaint == NULL) complaint = checkBin(entry);
    if (complaint != NULL) {
      printf("%s: %s\n", entry->name, complaint);
      ++failures;
    } else {
      printf("%s: %ux%u %s, stride %u, %s, %lu bytes of data, every pixel as drawn%s\n", entry->name,
             (unsigned)entry->image->header.w, (unsigned)entry->image->header.h, findFormat(entry->cf)->name,
             entry->stride, kCodings[entry->coding], (unsigned long)entry->image->data_size,
             entry->bin != NULL ? ", its .bin the same bytes" : "");
    }
  }
  return failures == 0 ? 0 : 1;
}
