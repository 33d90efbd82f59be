/* A plain C99 user of vantrel.h: built with -pedantic -Werror against the
   library alone, in the tree and against an installed copy, so that anything
   but C leaking into the header or the link fails here. */
#include <stdio.h>
#include <string.h>

#include "vantrel.h"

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
    printf("Vantrel %d.%d.%d round trip ok\n", VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR,
           VANTREL_VERSION_PATCH);
    return 0;
}
