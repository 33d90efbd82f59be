/* A firmware-side reader of `pixorant convert -k bin` outputs, built twice by
   tests/packaging: linked against libvantrel, and with the codec's sources
   compiled in. Each line of the case file names a converted image (its raw
   data and its 40-byte record), the plain conversion of the same image,
   format and byte order (the reference), the byte order, the layout fields
   the conversion's code gives (bits 0, 3-27 of the attributes) and the bits
   of each 32-bit value the coding does not carry:

       <raw> <record> <reference raw> <reference record> <0|1> <layout hex> <lost hex>

   A record whose attributes carry layout version 1 must carry that layout;
   one without (written before the layout existed) is given it. Then the
   plain sizes must be the reference's, Pixorant_DecodeImage must decode the
   arrays into buffers of exactly those sizes (and refuse one a byte short)
   bit for bit into the reference's arrays but the bits not carried, and the
   decoded bytes must sum to the record's checksum (less by at most one a
   pixel where bits are not carried). Exit status 0 when every case holds. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pixorant_decode.h"

enum { kRecordBytes = 40, kPathBytes = 1024 };

/* Bits 1 and 2 (alpha, premultiplied) are the image's, not the layout's. */
static const uint32_t kImageBits = PIXORANT_ATTR_CARRIES_ALPHA | PIXORANT_ATTR_PREMULTIPLIED;

struct File {
  uint8_t* bytes;
  long size;
};

static int failures = 0;

static void fail(const char* name, const char* what) {
  printf("%s: %s\n", name, what);
  ++failures;
}

static struct File readFile(const char* path) {
  struct File file = {NULL, -1};
  FILE* in = fopen(path, "rb");
  if (in == NULL) return file;
  if (fseek(in, 0, SEEK_END) == 0) file.size = ftell(in);
  /* One spare byte: a file of 0 bytes still gets a buffer. */
  if (file.size >= 0 && fseek(in, 0, SEEK_SET) == 0) file.bytes = (uint8_t*)malloc((size_t)file.size + 1);
  if (file.bytes == NULL || fread(file.bytes, 1, (size_t)file.size, in) != (size_t)file.size) file.size = -1;
  fclose(in);
  return file;
}

static uint32_t field(const uint8_t* at, int bytes, int littleEndian) {
  uint32_t value = 0;
  int i;
  for (i = 0; i < bytes; ++i) value |= (uint32_t)at[i] << (8 * (littleEndian ? i : bytes - 1 - i));
  return value;
}

/* The record of a raw output, its arrays in raw; 0 when they disagree. */
static int readRecord(const struct File* record, const struct File* raw, int littleEndian, T_IMAGE_INF* out) {
  const uint8_t* r = record->bytes;
  if (record->size != kRecordBytes || raw->size < 0) return 0;
  memset(out, 0, sizeof *out);
  out->attributes = field(r, 4, littleEndian);
  out->width = (uint16_t)field(r + 12, 2, littleEndian);
  out->height = (uint16_t)field(r + 14, 2, littleEndian);
  out->format = r[16];
  out->countBytes = r[17];
  out->colour = field(r + 20, 4, littleEndian);
  out->imageSize = field(r + 24, 4, littleEndian);
  out->alphaSize = field(r + 28, 4, littleEndian);
  out->totalSize = field(r + 32, 4, littleEndian);
  out->checksum = field(r + 36, 4, littleEndian);
  out->image = out->imageSize != 0 ? raw->bytes : NULL;
  out->alpha = out->alphaSize != 0 ? raw->bytes + out->imageSize : NULL;
  return (long)out->imageSize + (long)out->alphaSize == raw->size && out->totalSize == (long)raw->size;
}

/* Byte i of a 32-bit unit in the byte order without the bits not carried. */
static uint8_t carried(uint8_t byte, uint32_t i, uint32_t lost, int littleEndian) {
  const uint32_t shift = 8 * (littleEndian ? i % 4 : 3 - i % 4);
  return (uint8_t)(byte & ~(lost >> shift));
}

static void checkCase(const char* name, const T_IMAGE_INF* given, const T_IMAGE_INF* reference, int littleEndian,
                      uint32_t layout, uint32_t lost) {
  T_IMAGE_INF record = *given;
  PixorantArraySizes plain;
  PixorantArraySizes written;
  uint8_t* image;
  uint8_t* alpha;
  uint32_t sum = 0;
  uint32_t i;
  char what[200];
  if (PIXORANT_ATTRIBUTES_VERSION(record.attributes) == PIXORANT_ATTRIBUTES_VERSION_1) {
    if ((record.attributes & ~kImageBits) != layout) {
      snprintf(what, sizeof what, "attributes %08lx, expected the layout %08lx", (unsigned long)record.attributes,
               (unsigned long)layout);
      fail(name, what);
      return;
    }
  } else {
    record.attributes = (record.attributes & kImageBits) | layout;
  }
  if (record.width != reference->width || record.height != reference->height ||
      record.format != reference->format || record.checksum != reference->checksum) {
    fail(name, "width, height, format or checksum differ from the plain conversion's");
    return;
  }
  if (Pixorant_PlainSizes(&record, &plain) != PIXORANT_DECODE_OK || plain.imageBytes != reference->imageSize ||
      plain.alphaBytes != reference->alphaSize) {
    snprintf(what, sizeof what, "plain sizes %lu + %lu, the plain conversion's %lu + %lu",
             (unsigned long)plain.imageBytes, (unsigned long)plain.alphaBytes, (unsigned long)reference->imageSize,
             (unsigned long)reference->alphaSize);
    fail(name, what);
    return;
  }
  /* Exactly the plain sizes, so that the sanitizer sees any byte past them. */
  image = (uint8_t*)malloc(plain.imageBytes + 1);
  alpha = (uint8_t*)malloc(plain.alphaBytes + 1);
  if (image == NULL || alpha == NULL) {
    fail(name, "out of memory");
  } else if ((plain.imageBytes != 0 &&
              Pixorant_DecodeImage(&record, image, plain.imageBytes - 1, alpha, plain.alphaBytes, &written) !=
                  PIXORANT_DECODE_NO_ROOM) ||
             (plain.alphaBytes != 0 &&
              Pixorant_DecodeImage(&record, image, plain.imageBytes, alpha, plain.alphaBytes - 1, &written) !=
                  PIXORANT_DECODE_NO_ROOM)) {
    fail(name, "a buffer a byte short of its plain size is not refused");
  } else if (Pixorant_DecodeImage(&record, plain.imageBytes != 0 ? image : NULL, plain.imageBytes,
                                  plain.alphaBytes != 0 ? alpha : NULL, plain.alphaBytes,
                                  &written) != PIXORANT_DECODE_OK ||
             written.imageBytes != plain.imageBytes || written.alphaBytes != plain.alphaBytes) {
    fail(name, "does not decode into its plain sizes");
  } else {
    const uint8_t* expectedImage = (const uint8_t*)reference->image;
    const uint8_t* expectedAlpha = (const uint8_t*)reference->alpha;
    for (i = 0; i < plain.imageBytes; ++i) {
      if (image[i] != carried(expectedImage[i], i, lost, littleEndian)) {
        snprintf(what, sizeof what, "image byte %lu is %02x, the plain conversion's %02x", (unsigned long)i,
                 image[i], expectedImage[i]);
        fail(name, what);
        break;
      }
      sum += image[i];
    }
    for (i = 0; i < plain.alphaBytes; ++i) {
      if (alpha[i] != expectedAlpha[i]) {
        snprintf(what, sizeof what, "alpha byte %lu is %02x, the plain conversion's %02x", (unsigned long)i,
                 alpha[i], expectedAlpha[i]);
        fail(name, what);
        break;
      }
      sum += alpha[i];
    }
    if (lost == 0 ? sum != record.checksum
                  : record.checksum - sum > (uint32_t)record.width * record.height) {
      snprintf(what, sizeof what, "decoded bytes sum to %08lx, the record's checksum is %08lx", (unsigned long)sum,
               (unsigned long)record.checksum);
      fail(name, what);
    }
  }
  free(image);
  free(alpha);
}

int main(int argc, char** argv) {
  char paths[4][kPathBytes];
  int littleEndian;
  unsigned long layout;
  unsigned long lost;
  unsigned cases = 0;
  FILE* list;
  if (argc != 2 || (list = fopen(argv[1], "r")) == NULL) {
    fprintf(stderr, "usage: %s <case file>\n", argv[0]);
    return 2;
  }
  while (fscanf(list, "%1023s %1023s %1023s %1023s %d %lx %lx", paths[0], paths[1], paths[2], paths[3],
                &littleEndian, &layout, &lost) == 7) {
    struct File files[4];
    T_IMAGE_INF record;
    T_IMAGE_INF reference;
    int i;
    for (i = 0; i < 4; ++i) files[i] = readFile(paths[i]);
    if (!readRecord(&files[1], &files[0], littleEndian, &record) ||
        !readRecord(&files[3], &files[2], littleEndian, &reference)) {
      fail(paths[0], "its record or its plain conversion's is missing or disagrees with the raw data");
    } else {
      checkCase(paths[0], &record, &reference, littleEndian, (uint32_t)layout, (uint32_t)lost);
    }
    for (i = 0; i < 4; ++i) free(files[i].bytes);
    ++cases;
  }
  fclose(list);
  printf("%u cases, %d failures\n", cases, failures);
  return failures == 0 && cases > 0 ? 0 : 1;
}
