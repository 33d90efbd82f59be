/* SPDX-License-Identifier: MIT

   A stand-in for LVGL v9's lvgl.h, so that this example builds without
   LVGL: the few declarations that the C source of `pixorant convert -k
   lvgl` uses, in the layout LVGL v9 gives them (little-endian targets; see
   docs/lvgl.md). A real firmware includes LVGL's own header instead. The
   numbers are those of the image format: the header's magic, the colour
   format codes of lv_color_format_t, the flag bits and the compression
   methods. */
#ifndef PIXORANT_EXAMPLE_LVGL_STAND_IN_H
#define PIXORANT_EXAMPLE_LVGL_STAND_IN_H

#include <stddef.h>
#include <stdint.h>

/* lv_conf.h may place large constants in a section of their own. */
#ifndef LV_ATTRIBUTE_LARGE_CONST
#define LV_ATTRIBUTE_LARGE_CONST
#endif

#define LV_IMAGE_HEADER_MAGIC 0x19

/* The colour formats pixorant convert writes for LVGL. */
typedef enum {
  LV_COLOR_FORMAT_L8 = 0x06,
  LV_COLOR_FORMAT_I1 = 0x07,
  LV_COLOR_FORMAT_I2 = 0x08,
  LV_COLOR_FORMAT_I4 = 0x09,
  LV_COLOR_FORMAT_I8 = 0x0A,
  LV_COLOR_FORMAT_A1 = 0x0B,
  LV_COLOR_FORMAT_A2 = 0x0C,
  LV_COLOR_FORMAT_A4 = 0x0D,
  LV_COLOR_FORMAT_A8 = 0x0E,
  LV_COLOR_FORMAT_RGB888 = 0x0F,
  LV_COLOR_FORMAT_ARGB8888 = 0x10,
  LV_COLOR_FORMAT_XRGB8888 = 0x11,
  LV_COLOR_FORMAT_RGB565 = 0x12,
  LV_COLOR_FORMAT_ARGB8565 = 0x13,
  LV_COLOR_FORMAT_RGB565A8 = 0x14,
  LV_COLOR_FORMAT_AL88 = 0x15,
  LV_COLOR_FORMAT_ARGB8888_PREMULTIPLIED = 0x1A,
  LV_COLOR_FORMAT_RGB565_SWAPPED = 0x1B
} lv_color_format_t;

typedef enum { LV_IMAGE_FLAGS_PREMULTIPLIED = 0x0001, LV_IMAGE_FLAGS_COMPRESSED = 0x0008 } lv_image_flags_t;

/* The method at the start of compressed data. */
typedef enum { LV_IMAGE_COMPRESS_NONE = 0, LV_IMAGE_COMPRESS_RLE = 1, LV_IMAGE_COMPRESS_LZ4 = 2 } lv_image_compress_t;

/* 12 bytes, as at the start of a .bin file: the magic, the colour format,
   16 bits of flags, then width, height, the bytes of a row and 16 reserved
   bits. */
typedef struct {
  uint32_t magic : 8;
  uint32_t cf : 8;
  uint32_t flags : 16;
  uint32_t w : 16;
  uint32_t h : 16;
  uint32_t stride : 16;
  uint32_t reserved_2 : 16;
} lv_image_header_t;

/* An image in memory: its header, then the bytes that follow the header in
   the .bin file (the pixels, or the compressed data). */
typedef struct {
  lv_image_header_t header;
  uint32_t data_size;
  const uint8_t* data;
  const void* reserved;
  const void* reserved_2;
} lv_image_dsc_t;

/* How another file names an image that a converted .c defines. */
#define LV_IMAGE_DECLARE(name) extern const lv_image_dsc_t name

#endif
