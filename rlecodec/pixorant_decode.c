/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   Whole images from their records: the record's fields are checked against
   one row per format (how its image plane is laid out and which codings can
   hold it), then each array is decoded straight into the caller's buffer by
   the Vantrel decoder of its coding, and SRLE's bytes are put in the plain
   layout's order where the plane as stored differs from it. */
#include "pixorant_decode.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "vantrel.h"

/* What the units of a format's image plane are. */
enum Unit {
    noImage,   /* no image plane (the one-colour formats) */
    units,     /* bits / 8 bytes a unit, in the byte order; a Vantrel sample */
    values32,  /* 32-bit values V in the byte order; stored V16-23, V24-31, V0-7, V8-15 */
    yuvPairs,  /* U Y1 V Y2, the same as stored */
    palette32, /* a table of 0xAARRGGBB entries in the byte order, stored big-endian; index rows */
    palette16, /* a table of 16-bit entries; index rows */
    packed     /* rows of packed alpha values */
};

struct FormatLayout {
    uint8_t unit;        /* enum Unit */
    uint8_t bits;        /* bits per pixel of the image rows */
    uint16_t tableBytes; /* colour table in front of the rows */
    uint8_t alphaPlane;  /* 1: an alpha array of one byte per pixel */
};

/* Indexed by format code (pixorant_image.h); a test checks the rows against
   the format table of the converter. */
static const struct FormatLayout formatLayouts[PIXORANT_FORMAT_COUNT] = {
    {units, 16, 0, 0},        /* rgb565 */
    {units, 16, 0, 0},        /* rgb555 */
    {units, 16, 0, 0},        /* argb1555 */
    {units, 16, 0, 0},        /* argb4444 */
    {units, 16, 0, 1},        /* rgb565_a8 */
    {noImage, 0, 0, 1},       /* rgb565colour_a8 */
    {palette32, 8, 1024, 0},  /* pal256_32 */
    {palette32, 4, 64, 0},    /* pal16_32 */
    {palette32, 1, 8, 0},     /* pal2_32 */
    {values32, 32, 0, 0},     /* rgb888 */
    {values32, 32, 0, 0},     /* argb8888 */
    {yuvPairs, 16, 0, 0},     /* yuv422 */
    {palette16, 8, 512, 0},   /* pal256_16 */
    {units, 16, 0, 0},        /* rgba5551 */
    {units, 16, 0, 0},        /* rgba4444 */
    {values32, 32, 0, 0},     /* rgb666 */
    {values32, 32, 0, 0},     /* argb6666 */
    {values32, 32, 0, 0},     /* rgba8888 */
    {units, 24, 0, 1},        /* rgb888_a8 */
    {noImage, 0, 0, 1},       /* rgb888colour_a8 */
    {units, 8, 0, 1},         /* a8: its plane is the alpha array */
    {packed, 4, 0, 0},        /* a4 */
    {packed, 1, 0, 0},        /* a1 */
    {units, 24, 0, 0},        /* rgb888_packed */
    {units, 24, 0, 0},        /* argb8565 */
    {values32, 32, 0, 0},     /* xrgb8888 */
    {units, 8, 0, 0},         /* l8 */
    {units, 16, 0, 0},        /* al88 */
    {packed, 2, 0, 0},        /* a2 */
    {palette32, 8, 1024, 0},  /* pal256_8888 */
    {palette32, 4, 64, 0},    /* pal16_8888 */
    {palette32, 2, 16, 0},    /* pal4_8888 */
    {palette32, 1, 8, 0},     /* pal2_8888 */
    {units, 8, 0, 0},         /* rgb332 */
    {units, 16, 0, 0},        /* argb8332 */
};

/* One array as the record describes it. */
struct Array {
    uint32_t coding;     /* PIXORANT_CODING_* */
    uint32_t countBytes;
    uint32_t sampleBytes; /* of a Vantrel stream, and of the units rows hold a whole number of */
    uint32_t tableBytes;
    uint32_t rowBytes;   /* the plain row */
    uint64_t plainBytes;
};

/* The record's layout, checked. */
struct Layout {
    const struct FormatLayout* format;
    int32_t byteOrder;
    struct Array image;
    struct Array alpha;
};

/* Whether a coding with that count width can hold a plane of those units
   (an alpha plane's are units of one byte). */
static int codingFits(uint32_t coding, uint32_t countBytes, uint8_t unit)
{
    switch (coding) {
    case PIXORANT_CODING_NONE:
    case PIXORANT_CODING_PLAIN:
        return countBytes == 0;
    case PIXORANT_CODING_VANTREL:
        return countBytes >= 1 && countBytes <= 4 && (unit == units || unit == values32);
    case PIXORANT_CODING_SRLE:
        return countBytes == 0 && (unit == values32 || unit == yuvPairs || unit == palette32);
    case PIXORANT_CODING_FLAGGED:
        return (countBytes == 1 || countBytes == 2) && unit == values32;
    default:
        return 0;
    }
}

static int32_t readLayout(const T_IMAGE_INF* record, struct Layout* layout)
{
    uint32_t attributes;
    const struct FormatLayout* format;
    uint32_t width;
    uint32_t height;
    if (record == NULL)
        return PIXORANT_DECODE_BAD_RECORD;
    attributes = record->attributes;
    if (PIXORANT_ATTRIBUTES_VERSION(attributes) != PIXORANT_ATTRIBUTES_VERSION_1)
        return PIXORANT_DECODE_NO_LAYOUT;
    if (record->format >= PIXORANT_FORMAT_COUNT || record->width == 0 || record->height == 0)
        return PIXORANT_DECODE_BAD_RECORD;
    format = &formatLayouts[record->format];
    width = record->width;
    height = record->height;
    layout->format = format;
    layout->byteOrder = PIXORANT_LITTLE_ENDIAN(attributes) ? VANTREL_LITTLE_ENDIAN : VANTREL_BIG_ENDIAN;
    layout->image.coding = PIXORANT_IMAGE_CODING(attributes);
    layout->image.countBytes = PIXORANT_IMAGE_COUNT_BYTES(attributes);
    layout->alpha.coding = PIXORANT_ALPHA_CODING(attributes);
    layout->alpha.countBytes = PIXORANT_ALPHA_COUNT_BYTES(attributes);
    if ((layout->image.coding != PIXORANT_CODING_NONE && format->unit == noImage) ||
        !codingFits(layout->image.coding, layout->image.countBytes, format->unit) ||
        (layout->alpha.coding != PIXORANT_CODING_NONE && !format->alphaPlane) ||
        !codingFits(layout->alpha.coding, layout->alpha.countBytes, units) ||
        PIXORANT_ALPHA_ARRAY_PRESENT(attributes) != (layout->alpha.coding != PIXORANT_CODING_NONE))
        return PIXORANT_DECODE_BAD_RECORD;
    layout->image.sampleBytes = format->unit == values32 || format->unit == yuvPairs ? 4
                                : format->unit == units                            ? format->bits / 8u
                                                                                   : 1;
    layout->image.tableBytes = format->tableBytes;
    layout->image.rowBytes = (width * format->bits + 7) / 8;
    layout->image.plainBytes = layout->image.coding == PIXORANT_CODING_NONE
                                   ? 0
                                   : format->tableBytes + (uint64_t)height * layout->image.rowBytes;
    layout->alpha.sampleBytes = 1;
    layout->alpha.tableBytes = 0;
    layout->alpha.rowBytes = width;
    layout->alpha.plainBytes = layout->alpha.coding == PIXORANT_CODING_NONE ? 0 : (uint64_t)height * width;
    /* 65535 rows of 65535 32-bit pixels do not fit the 32-bit sizes. */
    if (layout->image.plainBytes > UINT32_MAX)
        return PIXORANT_DECODE_BAD_RECORD;
    return PIXORANT_DECODE_OK;
}

/* One array into its buffer, in the plane's stored or listed order; returns
   the bytes written, 0 when it does not decode. */
static uint32_t decodeArray(const struct Array* array, const void* data, uint32_t size, uint8_t* out,
                            uint32_t capacity, int32_t byteOrder)
{
    const uint8_t* const bytes = (const uint8_t*)data;
    switch (array->coding) {
    case PIXORANT_CODING_PLAIN:
        if (size > capacity)
            return 0;
        memcpy(out, bytes, size);
        return size;
    case PIXORANT_CODING_VANTREL:
        return Vantrel_Decode(bytes, size, out, capacity, array->sampleBytes, array->countBytes, byteOrder);
    case PIXORANT_CODING_SRLE:
        return Vantrel_DecodeSrle(bytes, size, out, capacity);
    default:
        return Vantrel_DecodeFlagged(bytes, size, out, capacity, array->countBytes, byteOrder);
    }
}

/* Rows after the table: as many as the record says, whole, of whole units,
   none shorter than the plain row. */
static int wholeRows(const struct Array* array, uint32_t bytes, uint32_t height)
{
    uint32_t rowBytes;
    if (bytes < array->tableBytes || (bytes - array->tableBytes) % height != 0)
        return 0;
    rowBytes = (bytes - array->tableBytes) / height;
    return rowBytes >= array->rowBytes && rowBytes % array->sampleBytes == 0;
}

/* SRLE holds 32-bit values and palette entries as stored, the plain layout
   lists them in the byte order: listed byte i of a unit is stored byte
   order[byte order][i]. Unit by unit, in place; YUV pairs are listed as
   stored. */
static void listStored(const struct FormatLayout* format, uint8_t* plane, uint32_t bytes, int32_t byteOrder)
{
    static const uint8_t valueOrder[2][4] = {{1, 0, 3, 2}, {2, 3, 0, 1}};
    static const uint8_t entryOrder[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
    const uint8_t* const order = format->unit == values32 ? valueOrder[byteOrder] : entryOrder[byteOrder];
    const uint32_t end = format->unit == palette32 ? format->tableBytes : bytes;
    uint32_t at;
    if (format->unit != values32 && format->unit != palette32)
        return;
    for (at = 0; at + 4 <= end; at += 4) {
        uint8_t stored[4];
        uint32_t i;
        memcpy(stored, plane + at, 4);
        for (i = 0; i < 4; ++i)
            plane[at + i] = stored[order[i]];
    }
}

int32_t Pixorant_PlainSizes(const T_IMAGE_INF* record, PixorantArraySizes* sizes)
{
    struct Layout layout;
    int32_t result;
    if (sizes == NULL)
        return PIXORANT_DECODE_BAD_RECORD;
    sizes->imageBytes = 0;
    sizes->alphaBytes = 0;
    result = readLayout(record, &layout);
    if (result != PIXORANT_DECODE_OK)
        return result;
    sizes->imageBytes = (uint32_t)layout.image.plainBytes;
    sizes->alphaBytes = (uint32_t)layout.alpha.plainBytes;
    return PIXORANT_DECODE_OK;
}

int32_t Pixorant_DecodeImage(const T_IMAGE_INF* record, uint8_t* image, uint32_t imageCapacity,
                             uint8_t* alpha, uint32_t alphaCapacity, PixorantArraySizes* written)
{
    struct Layout layout;
    uint32_t imageBytes = 0;
    uint32_t alphaBytes = 0;
    int32_t result;
    if (written == NULL)
        return PIXORANT_DECODE_BAD_RECORD;
    written->imageBytes = 0;
    written->alphaBytes = 0;
    result = readLayout(record, &layout);
    if (result != PIXORANT_DECODE_OK)
        return result;
    if ((layout.image.coding != PIXORANT_CODING_NONE && record->image == NULL) ||
        (layout.alpha.coding != PIXORANT_CODING_NONE && record->alpha == NULL))
        return PIXORANT_DECODE_BAD_RECORD;
    if ((layout.image.coding != PIXORANT_CODING_NONE && (image == NULL || imageCapacity < layout.image.plainBytes)) ||
        (layout.alpha.coding != PIXORANT_CODING_NONE && (alpha == NULL || alphaCapacity < layout.alpha.plainBytes)))
        return PIXORANT_DECODE_NO_ROOM;
    if (layout.image.coding != PIXORANT_CODING_NONE) {
        imageBytes = decodeArray(&layout.image, record->image, record->imageSize, image, imageCapacity,
                                 layout.byteOrder);
        if (imageBytes == 0 || !wholeRows(&layout.image, imageBytes, record->height))
            return PIXORANT_DECODE_BAD_ARRAY;
        if (layout.image.coding == PIXORANT_CODING_SRLE)
            listStored(layout.format, image, imageBytes, layout.byteOrder);
    }
    if (layout.alpha.coding != PIXORANT_CODING_NONE) {
        alphaBytes = decodeArray(&layout.alpha, record->alpha, record->alphaSize, alpha, alphaCapacity,
                                 layout.byteOrder);
        if (alphaBytes == 0 || !wholeRows(&layout.alpha, alphaBytes, record->height))
            return PIXORANT_DECODE_BAD_ARRAY;
    }
    written->imageBytes = imageBytes;
    written->alphaBytes = alphaBytes;
    return PIXORANT_DECODE_OK;
}
