/* Vantrel encode -> decode round trips: every variant in turn, a line width
   and byte order from the input, samples from the rest. Each stream must be
   byte-for-byte the reference encoder's (also when the capacity is cut short),
   and the fixed function's with the flag set to the byte order, where the
   variant has one; a stream that fits must decode to the samples it was made
   from.
   Input: line width (2 bytes, 0 allowed: refused), byte order (1 byte), capacity
   shortfall (1 byte, 0 = the documented worst case), then the samples. */
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vantrel_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const uint32_t lineWidth = input.le16();
  const int32_t flag = input.byte() & 1;
  const uint32_t shortfall = input.byte();
  FUZZ_CHECK_EQ(SetEndianness(flag), 0);
  fuzzResult = 0;
  for (const VantrelVariant& variant : kVantrelVariants) {
    const uint32_t S = variant.sampleBytes;
    const uint32_t length = static_cast<uint32_t>(input.size / S * S);
    const uint32_t worstCase = length / S * (S + variant.countBytes);
    const uint32_t capacity = worstCase > shortfall ? worstCase - shortfall : 0;

    std::unique_ptr<uint8_t[]> got(new uint8_t[capacity]);
    std::unique_ptr<uint8_t[]> want(new uint8_t[capacity]);
    std::memset(got.get(), 0x5A, capacity);
    std::memset(want.get(), 0x5A, capacity);
    const uint32_t written = variant.encode(input.data, length, lineWidth, got.get(), capacity, flag);
    const uint32_t expected =
        referenceEncode(variant, flag == 1, input.data, length, lineWidth, want.get(), capacity);
    FUZZ_CHECK_EQ(written, expected);
    FUZZ_CHECK(std::memcmp(got.get(), want.get(), capacity) == 0);
    if (variant.fixedEncode != nullptr) {
      std::memset(want.get(), 0x5A, capacity);
      FUZZ_CHECK_EQ(variant.fixedEncode(input.data, length, lineWidth, want.get(), capacity), written);
      FUZZ_CHECK(std::memcmp(got.get(), want.get(), capacity) == 0);
    }
    if (shortfall == 0 && lineWidth != 0 && length >= 2 * S) FUZZ_CHECK(written != 0);
    if (written == 0) continue;
    ++fuzzResult;

    std::unique_ptr<uint8_t[]> decoded(new uint8_t[length]);
    FUZZ_CHECK_EQ(variant.decode(got.get(), written, decoded.get(), length, flag), length);
    FUZZ_CHECK(std::memcmp(decoded.get(), input.data, length) == 0);
    /* One sample short: the decoder stops at the capacity and reports 0. */
    FUZZ_CHECK_EQ(variant.decode(got.get(), written, decoded.get(), length - S, flag), 0);
  }
  SetEndianness(0);
  return 0;
}
