/* A firmware-side reader of Pixorant's generated C files, compiled by the
   real-client test together with them and examples/include_c.h. Every case
   pairs a file ("subject") with the uncompressed file of the same image,
   format and byte order ("reference") and checks, through the T_IMAGE_INF
   records alone, that each compressed array decodes to what the reference
   lists: Vantrel streams to exactly the reference bytes, SRLE to the
   converter's buffer as stored, flagged runs to the reference pixel values
   but the bit they do not carry. A case of pixorant convert ("described")
   also has its attributes checked against the bit fields the same document
   gives; the batch command's records carry 0 there. It is written from
   docs/formats.md, not from the converter's code. Exit status 0 when every
   case holds. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "include_c.h"
#include "vantrel.h"

struct ClientCase {
  const char* name;
  const T_IMAGE_INF* subject;
  const T_IMAGE_INF* reference;
  int format;
  int code;
  int byteOrder;
  uint32_t colour;
  int described; /* attributes carry the coding fields */
};

#include "client_cases.h"

enum Coding { kAbsent, kPlain, kStream, kSimpleRle, kFlagged8, kFlagged16 };

/* Takes input, input length, output and output capacity, and returns the number of bytes decoded. */
typedef uint32_t (*Decoder)(const uint8_t*, uint32_t, uint8_t*, uint32_t);

struct PlaneCoding {
  enum Coding coding;
  Decoder decoder;
  int countBytes; /* the record's countBytes this plane implies */
  int countWidth; /* bytes of a run's count: Vantrel streams and flagged runs */
};

static int failures = 0;

/* Counts and returns instead of stopping, so one run lists the mismatches of all cases. */
static void fail(const struct ClientCase* c, const char* what) {
  printf("%s (format %d, code %d, byte order %d): %s\n", c->name, c->format, c->code,
         c->byteOrder, what);
  ++failures;
}

/* Bytes of a Vantrel sample of the image array: 1 for l8 and rgb332, 2 for
   the 16-bit units, 3 for rgb888_a8, rgb888_packed and argb8565, else 4. */
static int sampleBytes(int f) {
  if (f == 26 || f == 33) return 1;
  if (f <= 4 || f == 13 || f == 14 || f == 27 || f == 34) return 2;
  if (f == 18 || f == 23 || f == 24) return 3;
  return 4;
}
static int isPalette32(int f) { return (f >= 6 && f <= 8) || (f >= 29 && f <= 32); }
static uint32_t paletteEntries(int f) {
  switch (f) {
    case 6: case 29: return 256;
    case 7: case 30: return 16;
    case 31: return 4;
    default: return 2;
  }
}
static int isValue32(int f) { return f == 9 || f == 10 || f == 25; }
static int hasImage(int f) { return f != 5 && f != 19; }

static struct PlaneCoding imageCoding(int format, int code) {
  struct PlaneCoding plain = {kPlain, NULL, 0, 0};
  struct PlaneCoding none = {kAbsent, NULL, 0, 0};
  const int compressed = (code >= 11 && code <= 17) || code == 32 || code == 52;
  if (!hasImage(format) || (format == 20 && code != 1 && code != 3)) return none;
  if (code == 2 || code == 22 || code == 24) return none;
  if (!compressed) return plain;
  if (isPalette32(format) || code == 11) {
    struct PlaneCoding r = {kSimpleRle, NULL, 0, 0};
    return r;
  }
  if (code == 16) {
    struct PlaneCoding r = {kFlagged8, NULL, 0, 1};
    return r;
  }
  if (code == 17) {
    struct PlaneCoding r = {kFlagged16, NULL, 2, 2};
    return r;
  }
  if (code == 12 || code == 32 || code == 52) {
    static const Decoder decoders[] = {Decode_RLE8_L8, Decode_RLE16_L8, Decode_RLE24_L8, Decode_RLE32_L8};
    struct PlaneCoding r = {kStream, NULL, 1, 1};
    r.decoder = decoders[sampleBytes(format) - 1];
    return r;
  }
  if (code == 13) {
    struct PlaneCoding r = {kStream, NULL, 2, 2};
    r.decoder = sampleBytes(format) == 2 ? Decode_RLE16_L16 : Decode_RLE32_L16;
    return r;
  }
  if (code == 14) {
    struct PlaneCoding r = {kStream, NULL, 3, 3};
    r.decoder = sampleBytes(format) == 1 ? Decode_RLE8_L24 : sampleBytes(format) == 3 ? Decode_RLE24_L24
                                                                                       : Decode_RLE32_L24;
    return r;
  }
  {
    struct PlaneCoding r = {kStream, Decode_RLE32_L32, 4, 4};
    return r;
  }
}

static struct PlaneCoding alphaCoding(int code) {
  struct PlaneCoding r = {kAbsent, NULL, 0, 0};
  if (code == 2 || code == 3 || code == 32) r.coding = kPlain;
  if (code == 22 || code == 42 || code == 52) {
    r.coding = kStream;
    r.decoder = Decode_RLE8_L8;
    r.countBytes = 1;
    r.countWidth = 1;
  }
  if (code == 24) {
    r.coding = kStream;
    r.decoder = Decode_RLE8_L24;
    r.countBytes = 3;
    r.countWidth = 3;
  }
  return r;
}

/* A plane's coding as the attributes name it: 0 absent, 1 plain, 2 Vantrel
   stream, 3 SRLE, 4 flagged runs. */
static uint32_t codingField(struct PlaneCoding p) {
  switch (p.coding) {
    case kAbsent: return 0;
    case kPlain: return 1;
    case kStream: return 2;
    case kSimpleRle: return 3;
    default: return 4;
  }
}

/* The attributes a described record carries but bit 1 (whether the image
   has alpha, which these cases do not fix): present, byte order (bit 3),
   image coding (bits 4-7) and alpha coding (8-11), their count widths
   (12-14, 16-18), the alpha array (19) and version 1 (24-27). */
static uint32_t describedAttributes(const struct ClientCase* c, struct PlaneCoding image,
                                    struct PlaneCoding alpha) {
  return 1u | (uint32_t)c->byteOrder << 3 | codingField(image) << 4 | codingField(alpha) << 8 |
         (uint32_t)image.countWidth << 12 | (uint32_t)alpha.countWidth << 16 |
         (alpha.coding != kAbsent ? 1u << 19 : 0u) | 1u << 24;
}

/* SRLE: a literal block (count, bytes), then repeat counts of the last byte;
   a full block (255) is followed by a block of the same kind. */
static uint32_t decodeSimpleRle(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity) {
  /* The bytes 3 A B C 2 decode to A B C C C: three literals, then two more of the last one, after
     which a literal block is due again. A return of 0 also stands for malformed input. */
  uint32_t at = 0;
  uint32_t written = 0;
  int literal = 1;
  uint8_t last = 0;
  while (at < length) {
    const uint32_t n = in[at++];
    if (literal) {
      /* An empty literal block is refused because the next step takes the last byte written. The
         other two tests keep the copy inside both buffers. */
      if (n == 0 || n > length - at || n > capacity - written) return 0;
      memcpy(out + written, in + at, n);
      written += n;
      at += n;
      last = out[written - 1];
      literal = n == 255;
    } else {
      /* A repeat count of 0 is valid and adds nothing; it lets one literal block follow another
         that is shorter than 255. */
      if (n > capacity - written) return 0;
      memset(out + written, last, n);
      written += n;
      literal = n != 255;
    }
  }
  return written;
}

/* Flagged runs into 32-bit values (the lost bit reads 0). */
static uint32_t decodeFlagged(const uint8_t* in, uint32_t length, int sixteen, uint32_t* out,
                              uint32_t capacity) {
  uint32_t at = 0;
  uint32_t written = 0;
  while (at < length) {
    uint32_t value;
    uint32_t count = 1;
    int single;
    if (length - at < 4) return 0;
    if (sixteen) {
      /* The flag takes the top bit of the first byte, and the seven bits below it become bits 25
         to 31, so bit 24 is the one lost. */
      single = (in[at] & 0x80) != 0;
      value = (uint32_t)(in[at] & 0x7F) << 25 | (uint32_t)in[at + 1] << 16 |
              (uint32_t)in[at + 2] << 8 | in[at + 3];
    } else {
      /* The flag sits in the second byte here, which costs bit 16. The bytes FF 08 20 30 05 have
         it clear and give 0xFF102030 five times. */
      single = (in[at + 1] & 0x80) != 0;
      value = (uint32_t)in[at] << 24 | (uint32_t)(in[at + 1] & 0x7F) << 17 |
              (uint32_t)in[at + 2] << 8 | in[at + 3];
    }
    at += 4;
    if (!single) {
      if (sixteen) {
        if (length - at < 2) return 0;
        count = (uint32_t)in[at] << 8 | in[at + 1];
        at += 2;
      } else {
        if (length - at < 1) return 0;
        count = in[at++];
      }
      /* A lone value is written with the flag set and no count, so a run shorter than 2 is
         malformed. */
      if (count < 2) return 0;
    }
    if (count > capacity - written) return 0;
    while (count-- > 0) out[written++] = value;
  }
  return written;
}

/* The reference's 32-bit values, read in its byte order. */
static uint32_t referenceValue(const uint8_t* unit, int byteOrder) {
  /* Order 0 has the most significant byte first; any other value is read with the least
     significant byte first. */
  if (byteOrder == 0) {
    return (uint32_t)unit[0] << 24 | (uint32_t)unit[1] << 16 | (uint32_t)unit[2] << 8 | unit[3];
  }
  return (uint32_t)unit[3] << 24 | (uint32_t)unit[2] << 16 | (uint32_t)unit[1] << 8 | unit[0];
}

/* The converter's buffer as stored, rebuilt from the listed bytes: 32-bit
   units are stored V16-23, V24-31, V0-7, V8-15; palette entries A R G B. */
static void storedFromListed(const uint8_t* listed, uint32_t length, int format, int byteOrder,
                             uint8_t* stored) {
  uint32_t i;
  memcpy(stored, listed, length);
  if (isValue32(format)) {
    for (i = 0; i + 4 <= length; i += 4) {
      const uint32_t v = referenceValue(listed + i, byteOrder);
      stored[i] = (uint8_t)(v >> 16);
      stored[i + 1] = (uint8_t)(v >> 24);
      stored[i + 2] = (uint8_t)v;
      stored[i + 3] = (uint8_t)(v >> 8);
    }
  } else if (isPalette32(format) && byteOrder == 1) {
    const uint32_t entries = paletteEntries(format);
    for (i = 0; i < entries * 4 && i + 4 <= length; i += 4) {
      stored[i] = listed[i + 3];
      stored[i + 1] = listed[i + 2];
      stored[i + 2] = listed[i + 1];
      stored[i + 3] = listed[i];
    }
  }
}

static void checkPlane(const struct ClientCase* c, struct PlaneCoding coding, const void* data,
                       uint32_t size, const void* referenceData, uint32_t referenceSize,
                       const char* plane) {
  const uint8_t* in = (const uint8_t*)data;
  const uint8_t* expected = (const uint8_t*)referenceData;
  char what[160];
  if (coding.coding == kAbsent) {
    /* An unselected plane needs both a null pointer and size 0. */
    if (data != NULL || size != 0) {
      snprintf(what, sizeof what, "%s array present although not selected", plane);
      fail(c, what);
    }
    return;
  }
  if (data == NULL || expected == NULL || size == 0) {
    snprintf(what, sizeof what, "%s array or its reference missing", plane);
    fail(c, what);
    return;
  }
  if (coding.coding == kPlain) {
    /* The sizes are compared first, so memcmp never reads past the shorter array. */
    if (size != referenceSize || memcmp(in, expected, size) != 0) {
      snprintf(what, sizeof what, "plain %s array differs from the reference", plane);
      fail(c, what);
    }
    return;
  }
  if (coding.coding == kFlagged8 || coding.coding == kFlagged16) {
    const uint32_t units = referenceSize / 4;
    /* The bit that gave way to the flag is masked out of the reference, as decodeFlagged returns
       it as 0. */
    const uint32_t lost = coding.coding == kFlagged8 ? 0x00010000u : 0x01000000u;
    /* One spare value lets a stream that is one too long show up as units + 1; anything longer
       makes decodeFlagged return 0. */
    uint32_t* values = (uint32_t*)malloc((units + 1) * sizeof *values);
    uint32_t i;
    const uint32_t decoded =
        decodeFlagged(in, size, coding.coding == kFlagged16, values, units + 1);
    if (decoded != units) {
      snprintf(what, sizeof what, "%s flagged runs decode to %u values, expected %u", plane,
               decoded, units);
      fail(c, what);
    } else {
      for (i = 0; i < units; ++i) {
        if (values[i] != (referenceValue(expected + 4 * i, c->byteOrder) & ~lost)) {
          snprintf(what, sizeof what, "%s flagged value %u differs", plane, i);
          fail(c, what);
          /* One report per plane is enough, as a single slip can shift all the values after it. */
          break;
        }
      }
    }
    free(values);
    return;
  }
  {
    /* The extra room lets output somewhat longer than the reference be decoded and then fail on
       its length. */
    uint8_t* decoded = (uint8_t*)malloc(referenceSize + 16);
    uint8_t* wanted = (uint8_t*)malloc(referenceSize + 1);
    uint32_t length;
    if (coding.coding == kSimpleRle) {
      length = decodeSimpleRle(in, size, decoded, referenceSize + 16);
      /* SRLE packs the buffer as stored, so the listed reference is rearranged before comparing,
         while streams are compared with the listed bytes directly. */
      storedFromListed(expected, referenceSize, c->format, c->byteOrder, wanted);
    } else {
      length = coding.decoder(in, size, decoded, referenceSize + 16);
      memcpy(wanted, expected, referenceSize);
    }
    if (length != referenceSize || memcmp(decoded, wanted, referenceSize) != 0) {
      snprintf(what, sizeof what, "%s %s decodes to %u bytes unlike the reference's %u", plane,
               coding.coding == kSimpleRle ? "SRLE array" : "stream", length, referenceSize);
      fail(c, what);
    }
    free(decoded);
    free(wanted);
  }
}

int main(void) {
  size_t i;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    const struct ClientCase* c = &kCases[i];
    const T_IMAGE_INF* s = c->subject;
    const T_IMAGE_INF* r = c->reference;
    const struct PlaneCoding image = imageCoding(c->format, c->code);
    const struct PlaneCoding alpha = alphaCoding(c->code);
    const int countBytes = image.countBytes != 0 ? image.countBytes : alpha.countBytes;
    if (SetEndianness(c->byteOrder) != 0) fail(c, "SetEndianness refused");
    if (!c->described && s->attributes != 0) fail(c, "attributes not 0");
    if (c->described && (s->attributes & ~2u) != describedAttributes(c, image, alpha)) {
      char what[80];
      snprintf(what, sizeof what, "attributes 0x%08x, expected 0x%08x (bit 1 aside)",
               (unsigned)s->attributes, (unsigned)describedAttributes(c, image, alpha));
      fail(c, what);
    }
    if (s->width != r->width || s->height != r->height || s->format != c->format ||
        r->format != c->format) {
      fail(c, "width, height or format differ from the reference");
    }
    if (s->checksum != r->checksum) fail(c, "checksum differs from the reference");
    if (s->colour != c->colour) fail(c, "colour field");
    if (s->countBytes != countBytes) fail(c, "countBytes field");
    if (s->totalSize != s->imageSize + s->alphaSize) fail(c, "total size");
    checkPlane(c, image, s->image, s->imageSize, r->image, r->imageSize, "image");
    checkPlane(c, alpha, s->alpha, s->alphaSize, r->alpha, r->alphaSize, "alpha");
  }
  printf("%u cases, %d failures\n", (unsigned)(sizeof kCases / sizeof kCases[0]), failures);
  return failures == 0 ? 0 : 1;
}
