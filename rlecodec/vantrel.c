/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   Vantrel run-length codec: one generic encoder and one generic decoder over
   sample size S, count width L and byte order. Each (S, L) gets its own copy
   with S and L as constants; Vantrel_Encode and Vantrel_Decode pick it from a
   table, and the ten fixed functions at the end call theirs with the flag's
   byte order. The SRLE and flagged-run decoders share the count and fill
   helpers. Kept to C99 with <stdint.h>, <stddef.h> and <string.h> so that
   firmware can compile it as it is (with unused sections dropped at link
   time, a fixed function brings only its own copy). */
#include "vantrel.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__GNUC__)
#define VANTREL_SECTION(name) __attribute__((section(name)))
/* Inlined into each copy, so that sample compares and count fields compile
   to plain loads and stores. */
#define VANTREL_SPECIALISE static inline __attribute__((always_inline))
#else
#define VANTREL_SECTION(name)
#define VANTREL_SPECIALISE static
#endif

/* 0: counts big-endian, 1: little-endian; read only by the fixed functions.
   Its own writable section; every process that loads the library has a
   private copy that starts at 0. */
static int32_t endiannessFlag VANTREL_SECTION("MYDATA") = 0;

int32_t SetEndianness(int32_t endianness)
{
    if (endianness != VANTREL_BIG_ENDIAN && endianness != VANTREL_LITTLE_ENDIAN)
        return -1;
    endiannessFlag = endianness;
    return 0;
}

/* Samples are only compared for equality, so any fixed packing will do.
   Assembled from bytes rather than copied into a word, which would stall on
   store forwarding for three-byte samples. */
VANTREL_SPECIALISE uint32_t loadSample(const uint8_t* sample, uint32_t sampleSize)
{
    uint32_t value = 0;
    uint32_t k;
    for (k = 0; k < sampleSize; ++k)
        value |= (uint32_t)sample[k] << (8 * k);
    return value;
}

VANTREL_SPECIALISE void writeCount(uint8_t* field, uint32_t count, uint32_t countSize,
                                   int32_t byteOrder)
{
    uint32_t k;
    if (byteOrder == VANTREL_BIG_ENDIAN) {
        for (k = 0; k < countSize; ++k)
            field[k] = (uint8_t)(count >> (8 * (countSize - 1 - k)));
    } else {
        for (k = 0; k < countSize; ++k)
            field[k] = (uint8_t)(count >> (8 * k));
    }
}

VANTREL_SPECIALISE uint32_t readCount(const uint8_t* field, uint32_t countSize, int32_t byteOrder)
{
    uint32_t count = 0;
    uint32_t k;
    if (byteOrder == VANTREL_BIG_ENDIAN) {
        for (k = 0; k < countSize; ++k)
            count = (count << 8) | field[k];
    } else {
        for (k = countSize; k > 0; --k)
            count = (count << 8) | field[k - 1];
    }
    return count;
}

/* Appends one record if it fits; *written never passes capacity, so the
   subtraction cannot wrap. */
VANTREL_SPECIALISE int emitRecord(uint8_t* destination, uint32_t capacity, uint32_t* written,
                                  const uint8_t* sample, uint32_t count,
                                  uint32_t sampleSize, uint32_t countSize, int32_t byteOrder)
{
    uint8_t* record;
    if (capacity - *written < sampleSize + countSize)
        return 0;
    record = destination + *written;
    memcpy(record, sample, sampleSize);
    writeCount(record + sampleSize, count, countSize, byteOrder);
    *written += sampleSize + countSize;
    return 1;
}

/* A record ends at the end of a line, before a differing sample, or when it
   reaches the largest count; the next sample always opens a new record. So
   every line starts a record, no record spans two lines, and neighbouring
   records carry the same sample only across a line start or after a largest
   count. No pointer arithmetic before the arguments are checked: an offset
   applied to a null pointer is undefined. */
VANTREL_SPECIALISE uint32_t encodeRuns(const uint8_t* source, uint32_t sourceLength,
                                       uint32_t lineWidth, uint8_t* destination,
                                       uint32_t capacity, uint32_t sampleSize,
                                       uint32_t countSize, int32_t byteOrder)
{
    const uint32_t largestCount = 0xFFFFFFFFu >> (32 - 8 * countSize);
    const uint8_t* end;
    const uint8_t* lineStart;
    const uint8_t* lineEnd;
    uint32_t written = 0;

    if (source == NULL || destination == NULL || lineWidth == 0 ||
        sourceLength % sampleSize != 0 || sourceLength / sampleSize < 2)
        return 0;
    end = source + sourceLength;
    for (lineStart = source; lineStart != end; lineStart = lineEnd) {
        const uint32_t samplesLeft = (uint32_t)(end - lineStart) / sampleSize;
        const uint8_t* run = lineStart;
        lineEnd = samplesLeft > lineWidth ? lineStart + (size_t)lineWidth * sampleSize : end;
        while (run != lineEnd) {
            const uint32_t value = loadSample(run, sampleSize);
            const uint32_t available = (uint32_t)(lineEnd - run) / sampleSize;
            const uint8_t* const limit =
                run + (size_t)(available < largestCount ? available : largestCount) * sampleSize;
            const uint8_t* next = run + sampleSize;
            while (next != limit && loadSample(next, sampleSize) == value)
                next += sampleSize;
            if (!emitRecord(destination, capacity, &written, run,
                            (uint32_t)(next - run) / sampleSize, sampleSize, countSize,
                            byteOrder))
                return 0;
            run = next;
        }
    }
    return written;
}

/* Repeats one sample count times; the caller made sure count * sampleSize
   bytes fit. Runs are written in 24-byte blocks (whole samples of every size)
   of a pattern built once per record. */
VANTREL_SPECIALISE void fillSamples(uint8_t* target, const uint8_t* sample, uint32_t count,
                                    uint32_t sampleSize)
{
    enum { blockBytes = 24 };
    const uint32_t total = count * sampleSize;
    uint8_t block[blockBytes];
    uint32_t filled = 0;
    if (sampleSize == 1) {
        memset(target, sample[0], count);
        return;
    }
    if (total >= blockBytes) {
        for (filled = 0; filled < blockBytes; filled += sampleSize)
            memcpy(block + filled, sample, sampleSize);
        for (filled = 0; total - filled >= blockBytes; filled += blockBytes)
            memcpy(target + filled, block, blockBytes);
    }
    for (; filled < total; filled += sampleSize)
        memcpy(target + filled, sample, sampleSize);
}

/* A record whose samples do not all fit is written up to the last whole
   sample that fits, and the stream is refused. */
VANTREL_SPECIALISE uint32_t decodeRuns(const uint8_t* source, uint32_t sourceLength,
                                       uint8_t* destination, uint32_t capacity,
                                       uint32_t sampleSize, uint32_t countSize,
                                       int32_t byteOrder)
{
    const uint32_t recordSize = sampleSize + countSize;
    const uint8_t* record;
    const uint8_t* end;
    uint32_t written = 0;

    if (source == NULL || destination == NULL || sourceLength == 0 ||
        sourceLength % recordSize != 0)
        return 0;
    end = source + sourceLength;
    for (record = source; record != end; record += recordSize) {
        const uint32_t count = readCount(record + sampleSize, countSize, byteOrder);
        /* Compared in samples, never as count * sampleSize, which could wrap. */
        const uint32_t room = (capacity - written) / sampleSize;
        const uint32_t fitting = count < room ? count : room;
        if (count == 0)
            return 0;
        fillSamples(destination + written, record, fitting, sampleSize);
        written += fitting * sampleSize;
        if (fitting < count)
            return 0;
    }
    return written;
}

/* A literal block is copied, a repeat block filled with the last byte
   copied; a block that does not fit is written up to the capacity. */
uint32_t Vantrel_DecodeSrle(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                            uint32_t capacity)
{
    uint32_t at = 0;
    uint32_t written = 0;
    int literal = 1;
    uint8_t last = 0;

    if (source == NULL || destination == NULL || sourceLength == 0)
        return 0;
    while (at < sourceLength) {
        const uint32_t count = source[at++];
        const uint32_t room = capacity - written;
        const uint32_t fitting = count < room ? count : room;
        if (literal) {
            if (count == 0 || count > sourceLength - at)
                return 0;
            memcpy(destination + written, source + at, fitting);
            at += count;
            last = source[at - 1];
            literal = count == 255;
        } else {
            memset(destination + written, last, fitting);
            literal = count != 255;
        }
        written += fitting;
        if (fitting < count)
            return 0;
    }
    return written;
}

/* Rebuilds V from the four value bytes (the flag bit and the bit not
   carried as 0) and writes it count times. */
uint32_t Vantrel_DecodeFlagged(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                               uint32_t capacity, uint32_t countBytes, int32_t byteOrder)
{
    enum { valueBytes = 4 };
    uint32_t at = 0;
    uint32_t written = 0;

    if (source == NULL || destination == NULL || sourceLength == 0 ||
        (countBytes != 1 && countBytes != 2) ||
        (byteOrder != VANTREL_BIG_ENDIAN && byteOrder != VANTREL_LITTLE_ENDIAN))
        return 0;
    while (at < sourceLength) {
        const uint8_t* const v = source + at;
        const uint32_t left = sourceLength - at;
        uint8_t unit[valueBytes];
        uint32_t value;
        uint32_t count = 1;
        uint32_t room;
        uint32_t fitting;
        int single;
        if (left < valueBytes)
            return 0;
        if (countBytes == 2) {
            single = (v[0] & 0x80u) != 0;
            value = (uint32_t)(v[0] & 0x7Fu) << 25 | (uint32_t)v[1] << 16 | (uint32_t)v[2] << 8 | v[3];
        } else {
            single = (v[1] & 0x80u) != 0;
            value = (uint32_t)v[0] << 24 | (uint32_t)(v[1] & 0x7Fu) << 17 | (uint32_t)v[2] << 8 | v[3];
        }
        at += valueBytes;
        if (!single) {
            if (left - valueBytes < countBytes)
                return 0;
            count = readCount(v + valueBytes, countBytes, VANTREL_BIG_ENDIAN);
            if (count < 2)
                return 0;
            at += countBytes;
        }
        writeCount(unit, value, valueBytes, byteOrder);
        /* Compared in values, never as count * 4, which could wrap. */
        room = (capacity - written) / valueBytes;
        fitting = count < room ? count : room;
        fillSamples(destination + written, unit, fitting, valueBytes);
        written += fitting * valueBytes;
        if (fitting < count)
            return 0;
    }
    return written;
}

/* The copy of one (S, L), named by their bits: encode16_8 codes 2-byte samples
   with 1-byte counts. */
#define VANTREL_CODERS(sampleBits, countBits)                                                    \
    static uint32_t encode##sampleBits##_##countBits(const uint8_t* source,                     \
                                                     uint32_t sourceLength, uint32_t lineWidth, \
                                                     uint8_t* destination, uint32_t capacity,   \
                                                     int32_t byteOrder)                         \
    {                                                                                            \
        return encodeRuns(source, sourceLength, lineWidth, destination, capacity,               \
                          (sampleBits) / 8, (countBits) / 8, byteOrder);                        \
    }                                                                                            \
    static uint32_t decode##sampleBits##_##countBits(const uint8_t* source,                     \
                                                     uint32_t sourceLength,                     \
                                                     uint8_t* destination, uint32_t capacity,   \
                                                     int32_t byteOrder)                         \
    {                                                                                            \
        return decodeRuns(source, sourceLength, destination, capacity, (sampleBits) / 8,        \
                          (countBits) / 8, byteOrder);                                          \
    }

#define VANTREL_CODERS_OF_SAMPLE(sampleBits)                                                     \
    VANTREL_CODERS(sampleBits, 8)                                                                \
    VANTREL_CODERS(sampleBits, 16)                                                               \
    VANTREL_CODERS(sampleBits, 24)                                                               \
    VANTREL_CODERS(sampleBits, 32)

VANTREL_CODERS_OF_SAMPLE(8)
VANTREL_CODERS_OF_SAMPLE(16)
VANTREL_CODERS_OF_SAMPLE(24)
VANTREL_CODERS_OF_SAMPLE(32)

typedef uint32_t (*Encoder)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t, int32_t);
typedef uint32_t (*Decoder)(const uint8_t*, uint32_t, uint8_t*, uint32_t, int32_t);

/* Indexed [S - 1][L - 1]. */
#define VANTREL_ROW(coder, sampleBits)                                                           \
    {coder##sampleBits##_8, coder##sampleBits##_16, coder##sampleBits##_24,                     \
     coder##sampleBits##_32}
static const Encoder encoders[4][4] = {VANTREL_ROW(encode, 8), VANTREL_ROW(encode, 16),
                                       VANTREL_ROW(encode, 24), VANTREL_ROW(encode, 32)};
static const Decoder decoders[4][4] = {VANTREL_ROW(decode, 8), VANTREL_ROW(decode, 16),
                                       VANTREL_ROW(decode, 24), VANTREL_ROW(decode, 32)};

static int shapeKnown(uint32_t sampleBytes, uint32_t countBytes, int32_t byteOrder)
{
    return sampleBytes >= 1 && sampleBytes <= 4 && countBytes >= 1 && countBytes <= 4 &&
           (byteOrder == VANTREL_BIG_ENDIAN || byteOrder == VANTREL_LITTLE_ENDIAN);
}

uint32_t Vantrel_Encode(const uint8_t* source, uint32_t sourceLength, uint32_t lineWidth,
                        uint8_t* destination, uint32_t capacity, uint32_t sampleBytes,
                        uint32_t countBytes, int32_t byteOrder)
{
    if (!shapeKnown(sampleBytes, countBytes, byteOrder))
        return 0;
    return encoders[sampleBytes - 1][countBytes - 1](source, sourceLength, lineWidth, destination,
                                                     capacity, byteOrder);
}

uint32_t Vantrel_Decode(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                        uint32_t capacity, uint32_t sampleBytes, uint32_t countBytes,
                        int32_t byteOrder)
{
    if (!shapeKnown(sampleBytes, countBytes, byteOrder))
        return 0;
    return decoders[sampleBytes - 1][countBytes - 1](source, sourceLength, destination, capacity,
                                                     byteOrder);
}

#define VANTREL_VARIANT(sampleBits, countBits)                                                  \
    uint32_t Encode_RLE##sampleBits##_L##countBits(const uint8_t* source,                     \
                                                   uint32_t sourceLength, uint32_t lineWidth, \
                                                   uint8_t* destination, uint32_t capacity)   \
    {                                                                                          \
        return encode##sampleBits##_##countBits(source, sourceLength, lineWidth, destination, \
                                                capacity, endiannessFlag);                     \
    }                                                                                          \
    uint32_t Decode_RLE##sampleBits##_L##countBits(const uint8_t* source,                     \
                                                   uint32_t sourceLength,                     \
                                                   uint8_t* destination, uint32_t capacity)   \
    {                                                                                          \
        return decode##sampleBits##_##countBits(source, sourceLength, destination, capacity,  \
                                                endiannessFlag);                               \
    }

VANTREL_VARIANT(8, 8)
VANTREL_VARIANT(8, 24)
VANTREL_VARIANT(16, 8)
VANTREL_VARIANT(16, 16)
VANTREL_VARIANT(24, 8)
VANTREL_VARIANT(24, 24)
VANTREL_VARIANT(32, 8)
VANTREL_VARIANT(32, 16)
VANTREL_VARIANT(32, 24)
VANTREL_VARIANT(32, 32)
