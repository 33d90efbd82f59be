/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   Vantrel: run-length codec for pixel and alpha data of embedded displays.

   A stream is a plain sequence of records, no header and no terminator:

       +-------------------+------------------+
       | sample (S bytes)  | count (L bytes)  |   S = 1, 2, 3, 4   L = 1, 2, 3, 4
       +-------------------+------------------+

   The sample is copied verbatim from the input. The count (1 .. 2^(8L) - 1)
   is big-endian when the process-wide byte-order flag is 0 (the default) and
   little-endian when it is 1; SetEndianness switches it (one plain value per
   process, read for every record: set it before a call, never during one,
   and decode with the value the stream was written with). Encoders start a new
   record at every multiple of lineWidth samples and after a record with the
   largest count. The caller owns every buffer; (length / S) * (S + L) bytes
   always suffice for an encoder's destination. Source and destination must
   not overlap (no function codes in place); with overlapping buffers the
   result is undefined.

   Every encoder and decoder returns the bytes written, or 0 when the input is
   refused (not a whole number of samples/records, fewer than two samples, an
   empty stream, a lineWidth of 0, a null source or destination, a zero count)
   or the output does not fit. Nothing is ever written past the destination
   capacity; after a failure mid-stream, the records (encoders) or whole
   samples (decoders) that fitted before it stay written.
   The library is C99, allocates nothing and needs only <stdint.h>,
   <stddef.h> and <string.h>. */
#ifndef VANTREL_H
#define VANTREL_H

#include <stdint.h>

#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 0
#define VANTREL_VERSION_PATCH 0

#if defined(VANTREL_BUILDING)
#define VANTREL_API __attribute__((visibility("default")))
#else
#define VANTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 0: counts big-endian, 1: little-endian. Returns 0, or -1 (flag unchanged)
   for any other value. */
VANTREL_API int32_t SetEndianness(int32_t endianness);

/* Encoders: sourceLength bytes of S-byte samples into a stream; source and
   destination must not overlap. */
VANTREL_API uint32_t Encode_RLE8_L8(const uint8_t* source, uint32_t sourceLength,
                                    uint32_t lineWidth, uint8_t* destination,
                                    uint32_t capacity);
VANTREL_API uint32_t Encode_RLE8_L24(const uint8_t* source, uint32_t sourceLength,
                                     uint32_t lineWidth, uint8_t* destination,
                                     uint32_t capacity);
VANTREL_API uint32_t Encode_RLE16_L8(const uint8_t* source, uint32_t sourceLength,
                                     uint32_t lineWidth, uint8_t* destination,
                                     uint32_t capacity);
VANTREL_API uint32_t Encode_RLE16_L16(const uint8_t* source, uint32_t sourceLength,
                                      uint32_t lineWidth, uint8_t* destination,
                                      uint32_t capacity);
VANTREL_API uint32_t Encode_RLE24_L8(const uint8_t* source, uint32_t sourceLength,
                                     uint32_t lineWidth, uint8_t* destination,
                                     uint32_t capacity);
VANTREL_API uint32_t Encode_RLE24_L24(const uint8_t* source, uint32_t sourceLength,
                                      uint32_t lineWidth, uint8_t* destination,
                                      uint32_t capacity);
VANTREL_API uint32_t Encode_RLE32_L8(const uint8_t* source, uint32_t sourceLength,
                                     uint32_t lineWidth, uint8_t* destination,
                                     uint32_t capacity);
VANTREL_API uint32_t Encode_RLE32_L16(const uint8_t* source, uint32_t sourceLength,
                                      uint32_t lineWidth, uint8_t* destination,
                                      uint32_t capacity);
VANTREL_API uint32_t Encode_RLE32_L24(const uint8_t* source, uint32_t sourceLength,
                                      uint32_t lineWidth, uint8_t* destination,
                                      uint32_t capacity);
VANTREL_API uint32_t Encode_RLE32_L32(const uint8_t* source, uint32_t sourceLength,
                                      uint32_t lineWidth, uint8_t* destination,
                                      uint32_t capacity);

/* Decoders: a stream of sourceLength bytes back into samples; source and
   destination must not overlap. */
VANTREL_API uint32_t Decode_RLE8_L8(const uint8_t* source, uint32_t sourceLength,
                                    uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE8_L24(const uint8_t* source, uint32_t sourceLength,
                                     uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE16_L8(const uint8_t* source, uint32_t sourceLength,
                                     uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE16_L16(const uint8_t* source, uint32_t sourceLength,
                                      uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE24_L8(const uint8_t* source, uint32_t sourceLength,
                                     uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE24_L24(const uint8_t* source, uint32_t sourceLength,
                                      uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE32_L8(const uint8_t* source, uint32_t sourceLength,
                                     uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE32_L16(const uint8_t* source, uint32_t sourceLength,
                                      uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE32_L24(const uint8_t* source, uint32_t sourceLength,
                                      uint8_t* destination, uint32_t capacity);
VANTREL_API uint32_t Decode_RLE32_L32(const uint8_t* source, uint32_t sourceLength,
                                      uint8_t* destination, uint32_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_H */
