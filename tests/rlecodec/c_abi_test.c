/* A plain C99 user of vantrel.h and pixorant_decode.h: built with -pedantic
   -Werror against the library alone, in the tree and against an installed
   copy, so that anything but C leaking into the headers or the link, or a
   header missing from the install, fails here. */
#include <stdio.h>
#include <string.h>

#include "pixorant_decode.h"
#include "vantrel.h"

/* SRLE, flagged runs and a whole record: an RGB565 image of two rows of two
   pixels, coded as a Vantrel stream, with its alpha plane plain. */
static int decodesTheOtherCodings(void)
{
    static const uint8_t srle[] = {0x01, 0x41, 0x02, 0x02, 0x42, 0x43};
    static const uint8_t flagged[] = {0x00, 0x7F, 0x80, 0x40, 0x02};
    static const uint8_t stream[] = {0x1F, 0x00, 0x03, 0x00, 0xE0, 0x07, 0x01, 0x00};
    static const uint8_t plane[] = {0x10, 0x20, 0x30, 0x40};
    static const uint8_t pixels[] = {0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0xE0, 0x07};
    uint8_t out[16];
    uint8_t alpha[4];
    T_IMAGE_INF record;
    PixorantArraySizes sizes;
    if (Vantrel_DecodeSrle(srle, sizeof srle, out, sizeof out) != 5 || memcmp(out, "AAABC", 5) != 0)
        return 0;
    if (Vantrel_DecodeFlagged(flagged, sizeof flagged, out, sizeof out, 1, VANTREL_LITTLE_ENDIAN) != 8 ||
        memcmp(out, "\x40\x80\xFE\x00\x40\x80\xFE\x00", 8) != 0)
        return 0;
    memset(&record, 0, sizeof record);
    record.attributes = PIXORANT_LAYOUT_ATTRIBUTES(1, PIXORANT_CODING_VANTREL, 2, PIXORANT_CODING_PLAIN, 0);
    record.image = stream;
    record.alpha = plane;
    record.width = 2;
    record.height = 2;
    record.format = PIXORANT_FORMAT_RGB565_A8;
    record.imageSize = sizeof stream;
    record.alphaSize = sizeof plane;
    return Pixorant_PlainSizes(&record, &sizes) == PIXORANT_DECODE_OK && sizes.imageBytes == 8 &&
           sizes.alphaBytes == 4 &&
           Pixorant_DecodeImage(&record, out, sizeof out, alpha, sizeof alpha, &sizes) == PIXORANT_DECODE_OK &&
           sizes.imageBytes == 8 && memcmp(out, pixels, 8) == 0 && sizes.alphaBytes == 4 &&
           memcmp(alpha, plane, 4) == 0;
}

int main(void)
{
    /* Two rows of four RGB565 pixels. */
    static const uint8_t image[16] = {0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0xE0, 0x07,
                                      0xE0, 0x07, 0xE0, 0x07, 0xE0, 0x07, 0xE0, 0x07};
    static const uint8_t expected[12] = {0x1F, 0x00, 0x03, 0x00, 0xE0, 0x07,
                                         0x01, 0x00, 0xE0, 0x07, 0x04, 0x00};
    uint8_t stream[32];
    uint8_t explicitStream[32];
    uint8_t restored[16];
    uint32_t streamLength;

    if (SetEndianness(1) != 0 || SetEndianness(2) != -1) {
        fputs("SetEndianness: unexpected result\n", stderr);
        return 1;
    }
    streamLength = Encode_RLE16_L16(image, sizeof image, 4, stream, sizeof stream);
    if (streamLength != sizeof expected || memcmp(stream, expected, sizeof expected) != 0) {
        fprintf(stderr, "Encode_RLE16_L16: unexpected stream of %u bytes\n", (unsigned)streamLength);
        return 1;
    }
    if (Decode_RLE16_L16(stream, streamLength, restored, sizeof restored) != sizeof image ||
        memcmp(restored, image, sizeof image) != 0) {
        fputs("Decode_RLE16_L16: round trip differs\n", stderr);
        return 1;
    }
    /* The explicit functions give the same stream in the same order, with the
       flag set the other way. */
    if (SetEndianness(VANTREL_BIG_ENDIAN) != 0 ||
        Vantrel_Encode(image, sizeof image, 4, explicitStream, sizeof explicitStream, 2, 2,
                       VANTREL_LITTLE_ENDIAN) != sizeof expected ||
        memcmp(explicitStream, expected, sizeof expected) != 0) {
        fputs("Vantrel_Encode: unexpected stream\n", stderr);
        return 1;
    }
    memset(restored, 0, sizeof restored);
    if (Vantrel_Decode(explicitStream, sizeof expected, restored, sizeof restored, 2, 2,
                       VANTREL_LITTLE_ENDIAN) != sizeof image ||
        memcmp(restored, image, sizeof image) != 0 ||
        Vantrel_Decode(explicitStream, sizeof expected, restored, sizeof restored, 5, 2,
                       VANTREL_LITTLE_ENDIAN) != 0) {
        fputs("Vantrel_Decode: unexpected result\n", stderr);
        return 1;
    }
    if (!decodesTheOtherCodings()) {
        fputs("SRLE, flagged runs or the record: unexpected result\n", stderr);
        return 1;
    }
    printf("Vantrel %d.%d.%d round trip and decoders ok\n", VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR,
           VANTREL_VERSION_PATCH);
    return 0;
}
