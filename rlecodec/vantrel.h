/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   Vantrel: run-length codec for pixel and alpha data of embedded displays,
   and decoders of the two other run-length codings Pixorant writes (SRLE
   and flagged runs, below).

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

   SRLE (Vantrel_DecodeSrle) codes bytes in blocks, each opened by a count
   byte: a literal block (N = 1 .. 255, then N bytes as they stand), then a
   repeat block (M = 0 .. 255 more copies of the last byte); a full block
   (255) is followed by another of its kind, any other by one of the other
   kind. The stream starts with a literal block and ends after any block.

   Flagged runs (Vantrel_DecodeFlagged) code 32-bit values V in records of
   four value bytes and, for a run of n >= 2 values, an n of 1 or 2 bytes,
   most significant first. One value byte holds 7 bits of V and, in its bit
   7, the flag of a single value (n = 1, no count):

       counts  value bytes                      flag in  bit of V not carried
       1 byte  V>>24, (V>>17)&7F, V>>8, V       byte 2   16
       2 bytes (V>>25)&7F, V>>16, V>>8, V       byte 1   24

   The decoder writes each V as 4 bytes in the byte order asked, the bit the
   records do not carry as 0. Neither layout has a byte order of its own.

   Every encoder and decoder returns the bytes written, or 0 when the input is
   refused (not a whole number of samples/records, fewer than two samples, an
   empty stream, a lineWidth of 0, a null source or destination, a zero count,
   an S, L or byte order out of range; for SRLE a literal block of 0 bytes or
   one that runs past the end; for flagged runs a record cut short or a run
   of fewer than 2) or the output does not fit. Nothing is ever written past
   the destination capacity; after a failure mid-stream, the records
   (encoders) or whole samples (decoders: bytes for SRLE, 4-byte values for
   flagged runs) that fitted before it stay written. A call whose arguments
   are refused (every reason above but a zero count and the SRLE and
   flagged-run faults, which lie inside the stream) reads and writes
   nothing.
   The library is C99, allocates nothing and needs only <stdint.h>,
   <stddef.h> and <string.h>. pixorant_decode.h, built into the same
   library, decodes whole images from their Pixorant records. */
#ifndef VANTREL_H
#define VANTREL_H

#include <stdint.h>

#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 2
#define VANTREL_VERSION_PATCH 0

#if defined(VANTREL_BUILDING)
#define VANTREL_API __attribute__((visibility("default")))
#else
#define VANTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Byte orders of the counts, and of the values Vantrel_DecodeFlagged writes. */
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

/* An SRLE stream of sourceLength bytes back into the bytes it codes. */
VANTREL_API uint32_t Vantrel_DecodeSrle(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                                        uint32_t capacity);

/* Flagged runs of sourceLength bytes with countBytes-byte counts (1 or 2)
   into 4-byte values in byteOrder (VANTREL_BIG_ENDIAN or
   VANTREL_LITTLE_ENDIAN). */
VANTREL_API uint32_t Vantrel_DecodeFlagged(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                                           uint32_t capacity, uint32_t countBytes, int32_t byteOrder);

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
