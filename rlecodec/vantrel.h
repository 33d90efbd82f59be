/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   Vantrel: run-length codec for pixel and alpha data of embedded displays.

   A stream is a plain sequence of records, no header and no terminator:

       +-------------------+------------------+
       | sample (S bytes)  | count (L bytes)  |   S = 1, 2, 3, 4   L = 1, 2, 3, 4
       +-------------------+------------------+

   The sample is copied verbatim from the input. The count (1 .. 2^(8L) - 1)
   is big-endian for byte order 0 and little-endian for byte order 1.
   Encoders start a new record at every multiple of lineWidth samples and
   after a record with the largest count. The caller owns every buffer;
   (length / S) * (S + L) bytes always suffice for an encoder's destination.
   Source and destination must not overlap (no function codes in place); with
   overlapping buffers the result is undefined.

   Vantrel_Encode and Vantrel_Decode take S, L and the byte order as
   arguments and keep no state: any number of threads may call them at once.
   The ten fixed encoders and decoders (Encode_RLE16_L8, ...) are the same
   functions for one S and L, with the byte order of a process-wide flag that
   SetEndianness switches (one plain value per process, read as each call
   starts: never set it while another thread calls them, and decode with the
   value the stream was written with).

   Every encoder and decoder returns the bytes written, or 0 when the input is
   refused (not a whole number of samples/records, fewer than two samples, an
   empty stream, a lineWidth of 0, a null source or destination, a zero count,
   an S, L or byte order out of range) or the output does not fit. Nothing is
   ever written past the destination capacity; after a failure mid-stream, the
   records (encoders) or whole samples (decoders) that fitted before it stay
   written. A call whose arguments are refused (every reason above but a
   zero count) reads and writes nothing.
   The library is C99, allocates nothing and needs only <stdint.h>,
   <stddef.h> and <string.h>. */
#ifndef VANTREL_H
#define VANTREL_H

#include <stdint.h>

#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 1
#define VANTREL_VERSION_PATCH 0

#if defined(VANTREL_BUILDING)
#define VANTREL_API __attribute__((visibility("default")))
#else
#define VANTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Byte orders of the counts. */
#define VANTREL_BIG_ENDIAN 0
#define VANTREL_LITTLE_ENDIAN 1

/* sourceLength bytes of sampleBytes-byte samples (1..4) into a stream of
   records with countBytes-byte counts (1..4) in byteOrder
   (VANTREL_BIG_ENDIAN or VANTREL_LITTLE_ENDIAN). */
VANTREL_API uint32_t Vantrel_Encode(const uint8_t* source, uint32_t sourceLength, uint32_t lineWidth,
                                    uint8_t* destination, uint32_t capacity, uint32_t sampleBytes,
                                    uint32_t countBytes, int32_t byteOrder);

/* A stream of sourceLength bytes of such records back into samples. */
VANTREL_API uint32_t Vantrel_Decode(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                                    uint32_t capacity, uint32_t sampleBytes, uint32_t countBytes,
                                    int32_t byteOrder);

/* The flag the fixed functions below read: 0 (the start value) counts
   big-endian, 1 little-endian. Returns 0, or -1 (flag unchanged) for any
   other value. */
VANTREL_API int32_t SetEndianness(int32_t endianness);

/* Vantrel_Encode for one S and L, in the flag's byte order. */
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

/* Vantrel_Decode for one S and L, in the flag's byte order. */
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
