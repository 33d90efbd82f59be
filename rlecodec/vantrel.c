/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The Pixorant developers

   Vantrel run-length codec: one generic encoder and one generic decoder over
   sample size S and count width L; the exported functions at the end only pick
   S and L. Kept to C99 with <stdint.h>, <stddef.h> and <string.h> so that
   firmware can compile it as it is. */
#include "vantrel.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__GNUC__)
#define VANTREL_SECTION(name) __attribute__((section(name)))
/* Each wrapper gets its own copy with S and L as constants, so that sample
   compares and count fields compile to plain loads and stores. */
#define VANTREL_SPECIALISE static inline __attribute__((always_inline))
#else
#define VANTREL_SECTION(name)
#define VANTREL_SPECIALISE static
#endif

/* 0: counts big-endian, 1: little-endian. Its own writable section; every
   process that loads the library has a private copy that starts at 0. */
static int32_t endiannessFlag VANTREL_SECTION("MYDATA") = 0;

int32_t SetEndianness(int32_t endianness)
{
    if (endianness != 0 && endianness != 1)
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

/* The flag is read anew for every record. */
VANTREL_SPECIALISE void writeCount(uint8_t* field, uint32_t count, uint32_t countSize)
{
    uint32_t k;
    if (endiannessFlag == 0) {
        for (k = 0; k < countSize; ++k)
            field[k] = (uint8_t)(count >> (8 * (countSize - 1 - k)));
    } else {
        for (k = 0; k < countSize; ++k)
            field[k] = (uint8_t)(count >> (8 * k));
    }
}

VANTREL_SPECIALISE uint32_t readCount(const uint8_t* field, uint32_t countSize)
{
    uint32_t count = 0;
    uint32_t k;
    if (endiannessFlag == 0) {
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
                                  uint32_t sampleSize, uint32_t countSize)
{
    uint8_t* record;
    if (capacity - *written < sampleSize + countSize)
        return 0;
    record = destination + *written;
    memcpy(record, sample, sampleSize);
    writeCount(record + sampleSize, count, countSize);
    *written += sampleSize + countSize;
    return 1;
}

/* A record ends at the end of a line, before a differing sample, or when it
   reaches the largest count; the next sample always opens a new record. So
   every line starts a record, no record spans two lines, and neighbouring
   records carry the same sample only across a line start or after a largest
   count. */
VANTREL_SPECIALISE uint32_t encodeRuns(const uint8_t* source, uint32_t sourceLength,
                                       uint32_t lineWidth, uint8_t* destination,
                                       uint32_t capacity, uint32_t sampleSize,
                                       uint32_t countSize)
{
    const uint32_t largestCount = 0xFFFFFFFFu >> (32 - 8 * countSize);
    const uint8_t* const end = source + sourceLength;
    const uint8_t* lineStart;
    const uint8_t* lineEnd;
    uint32_t written = 0;

    if (source == NULL || destination == NULL || lineWidth == 0 ||
        sourceLength % sampleSize != 0 || sourceLength / sampleSize < 2)
        return 0;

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
                            (uint32_t)(next - run) / sampleSize, sampleSize, countSize))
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
                                       uint32_t sampleSize, uint32_t countSize)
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
        const uint32_t count = readCount(record + sampleSize, countSize);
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

#define VANTREL_VARIANT(sampleBits, countBits)                                                  \
    uint32_t Encode_RLE##sampleBits##_L##countBits(const uint8_t* source,                     \
                                                   uint32_t sourceLength, uint32_t lineWidth, \
                                                   uint8_t* destination, uint32_t capacity)   \
    {                                                                                          \
        return encodeRuns(source, sourceLength, lineWidth, destination, capacity,             \
                          (sampleBits) / 8, (countBits) / 8);                                 \
    }                                                                                          \
    uint32_t Decode_RLE##sampleBits##_L##countBits(const uint8_t* source,                     \
                                                   uint32_t sourceLength,                     \
                                                   uint8_t* destination, uint32_t capacity)   \
    {                                                                                          \
        return decodeRuns(source, sourceLength, destination, capacity, (sampleBits) / 8,      \
                          (countBits) / 8);                                                    \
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
