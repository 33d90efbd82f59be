/* Vantrel decoders over arbitrary streams: every variant, both byte orders,
   a destination capacity taken from the input. The destination is a heap
   block of exactly that capacity, and each result and every destination byte
   must equal what the reference decoder gives, and what the variant's fixed
   function gives with the flag set to the byte order, where it has one.
   Input: capacity (2 bytes, little-endian, taken modulo 16384), then the stream. */
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vantrel_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const uint32_t capacity = input.le16() % 16384;
  const uint8_t* stream = input.data;
  const uint32_t length = static_cast<uint32_t>(input.size);

  std::unique_ptr<uint8_t[]> got(new uint8_t[capacity]);
  std::unique_ptr<uint8_t[]> want(new uint8_t[capacity]);
  fuzzResult = 0;
  for (const VantrelVariant& variant : kVantrelVariants) {
    for (int32_t flag = 0; flag <= 1; ++flag) {
      std::memset(got.get(), 0xA5, capacity);
      std::memset(want.get(), 0xA5, capacity);
      const uint32_t written = variant.decode(stream, length, got.get(), capacity, flag);
      const uint32_t expected = referenceDecode(variant, flag == 1, stream, length, want.get(), capacity);
      FUZZ_CHECK_EQ(written, expected);
      FUZZ_CHECK(written <= capacity && written % variant.sampleBytes == 0);
      FUZZ_CHECK(std::memcmp(got.get(), want.get(), capacity) == 0);
      fuzzResult += written != 0 ? 1 : 0;
      if (variant.fixedDecode == nullptr) continue;
      FUZZ_CHECK_EQ(SetEndianness(flag), 0);
      std::memset(want.get(), 0xA5, capacity);
      FUZZ_CHECK_EQ(variant.fixedDecode(stream, length, want.get(), capacity), written);
      FUZZ_CHECK(std::memcmp(got.get(), want.get(), capacity) == 0);
    }
  }
  SetEndianness(0);
  return 0;
}
