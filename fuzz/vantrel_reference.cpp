/* Reference run-length coder: the record rules spelt out step by step, slow
   and plain, so that the library's optimised loops have something to match. */
#include <cstring>

#include "vantrel_reference.h"

namespace {

// Reads and writes run-length records, each made of one sample followed by its repeat count. The
// encoder closes a run when the sample changes, a line starts or the count reaches the largest its
// field can hold; the decoder repeats each record's sample and gives up on a zero count or a full
// destination. Both return the number of bytes written, with 0 for refused input or too little
// room, and share the same count byte order.
uint64_t largestCount(const VantrelVariant& variant) {
  return (uint64_t{1} << (8 * variant.countBytes)) - 1;
}

void putCount(uint8_t* out, uint32_t countBytes, uint64_t count, bool littleEndian) {
  for (uint32_t i = 0; i < countBytes; ++i) {
    // With two count bytes, 0x0102 is stored as 01 02 in big-endian order (shifts 8, then 0) and
    // as 02 01 in little-endian order.
    const uint32_t shift = 8 * (littleEndian ? i : countBytes - 1 - i);
    out[i] = static_cast<uint8_t>(count >> shift);
  }
}

uint64_t getCount(const uint8_t* in, uint32_t countBytes, bool littleEndian) {
  uint64_t count = 0;
  for (uint32_t i = 0; i < countBytes; ++i) {
    const uint32_t shift = 8 * (littleEndian ? i : countBytes - 1 - i);
    count |= uint64_t{in[i]} << shift;
  }
  return count;
}

}  // namespace

uint32_t referenceEncode(const VantrelVariant& variant, bool littleEndian, const uint8_t* source,
                         uint32_t length, uint32_t lineWidth, uint8_t* destination, uint32_t capacity) {
  const uint32_t S = variant.sampleBytes;
  const uint32_t R = S + variant.countBytes;
  const uint64_t M = largestCount(variant);
  if (lineWidth == 0 || length % S != 0 || length < 2 * S) return 0;
  const uint32_t N = length / S;
  uint64_t out = 0;
  const uint8_t* current = source;
  uint64_t count = 1;
  auto emit = [&](const uint8_t* sample, uint64_t c) {
    // The sum is taken in 64 bits, so it cannot wrap past a large capacity.
    if (out + R > capacity) return false;
    std::memcpy(destination + out, sample, S);
    putCount(destination + out + S, variant.countBytes, c, littleEndian);
    out += R;
    return true;
  };
  for (uint32_t k = 1; k < N; ++k) {
    const uint8_t* sample = source + uint64_t{k} * S;
    if (std::memcmp(sample, current, S) == 0) {
      // A run does not cross a line start: with lineWidth 4, eight equal samples give two records
      // of 4. The zeroed count becomes 1 in the increment below.
      if (k % lineWidth == 0) {
        if (!emit(current, count)) return 0;
        count = 0;
      }
      ++count;
      // A full run is written at once. The next sample then opens a new run, so the extra ++k
      // skips comparing it with itself, and the return keeps current inside the source.
      if (count == M) {
        if (!emit(current, M)) return 0;
        if (k + 1 >= N) return static_cast<uint32_t>(out);
        current = source + uint64_t{k + 1} * S;
        count = 1;
        ++k;
      }
    } else {
      if (!emit(current, count)) return 0;
      current = sample;
      count = 1;
    }
  }
  if (!emit(current, count)) return 0;
  return static_cast<uint32_t>(out);
}

uint32_t referenceDecode(const VantrelVariant& variant, bool littleEndian, const uint8_t* source,
                         uint32_t length, uint8_t* destination, uint32_t capacity) {
  const uint32_t S = variant.sampleBytes;
  const uint32_t R = S + variant.countBytes;
  if (length % R != 0) return 0;
  uint64_t written = 0;
  for (uint32_t record = 0; record < length; record += R) {
    const uint64_t count = getCount(source + record + S, variant.countBytes, littleEndian);
    if (count == 0) return 0;
    for (uint64_t i = 0; i < count; ++i) {
      // Tested for each sample, so a refused stream may leave earlier samples in the destination.
      if (written + S > capacity) return 0;
      std::memcpy(destination + written, source + record, S);
      written += S;
    }
  }
  return static_cast<uint32_t>(written);
}
