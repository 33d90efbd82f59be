/* Vantrel run-length codec: one generic encoder and one generic decoder over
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

/* Samples are only compared for equality, so the host byte order of the
   loaded value does not matter. */
VANTREL_SPECIALISE uint32_t loadSample(const uint8_t* sample, uint32_t sampleSize)
{
    uint32_t value = 0;
    memcpy(&value, sample, sampleSize);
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

VANTREL_SPECIALISE uint32_t nextColumn(uint32_t column, uint32_t lineWidth)
{
    return column + 1 == lineWidth ? 0 : column + 1;
}

/* Records restart at every line start and after a record with the largest
   count. column is the sample index modulo lineWidth, kept without a division
   per sample. */
VANTREL_SPECIALISE uint32_t encodeRuns(const uint8_t* source, uint32_t sourceLength,
                                       uint32_t lineWidth, uint8_t* destination,
                                       uint32_t capacity, uint32_t sampleSize,
                                       uint32_t countSize)
{
    const uint32_t largestCount = 0xFFFFFFFFu >> (32 - 8 * countSize);
    const uint8_t* current = source;
    const uint8_t* sample;
    uint32_t sampleCount;
    uint32_t written = 0;
    uint32_t count = 1;
    uint32_t column = 0;
    uint32_t k;

    if (source == NULL || destination == NULL || lineWidth == 0 ||
        sourceLength % sampleSize != 0 || sourceLength / sampleSize < 2)
        return 0;
    sampleCount = sourceLength / sampleSize;

    for (k = 1, sample = source + sampleSize; k < sampleCount; ++k, sample += sampleSize) {
        column = nextColumn(column, lineWidth);
        if (loadSample(sample, sampleSize) != loadSample(current, sampleSize)) {
            if (!emitRecord(destination, capacity, &written, current, count, sampleSize, countSize))
                return 0;
            current = sample;
            count = 1;
            continue;
        }
        if (column == 0) {
            if (!emitRecord(destination, capacity, &written, current, count, sampleSize, countSize))
                return 0;
            count = 0;
        }
        if (++count == largestCount) {
            if (!emitRecord(destination, capacity, &written, current, count, sampleSize, countSize))
                return 0;
            if (k + 1 >= sampleCount)
                return written;
            /* The next sample opens a new run unconditionally; testing it for
               a line start would emit a record with count 0. */
            ++k;
            sample += sampleSize;
            column = nextColumn(column, lineWidth);
            current = sample;
            count = 1;
        }
    }
    if (!emitRecord(destination, capacity, &written, current, count, sampleSize, countSize))
        return 0;
    return written;
}

/* Repeats one sample count times; the caller made sure count * sampleSize
   bytes fit. Long runs copy doubling blocks of what is already written. */
VANTREL_SPECIALISE void fillSamples(uint8_t* target, const uint8_t* sample, uint32_t count,
                                    uint32_t sampleSize)
{
    const uint32_t total = count * sampleSize;
    uint32_t filled;
    if (sampleSize == 1) {
        memset(target, sample[0], count);
        return;
    }
    for (filled = 0; filled < total && filled < 8 * sampleSize; filled += sampleSize)
        memcpy(target + filled, sample, sampleSize);
    while (filled < total) {
        const uint32_t chunk = filled < total - filled ? filled : total - filled;
        memcpy(target + filled, target, chunk);
        filled += chunk;
    }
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
