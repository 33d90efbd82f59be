/* The SRLE and flagged-run decoders over arbitrary streams, whole and held
   to a capacity taken from the input. The whole decode has kWholeBytes of
   room, the limited one a heap block of exactly its capacity; both write
   the same bytes up to the last whole sample (1 byte, or a 4-byte value)
   the capacity holds and nothing after, and the limited result is the whole
   one when it fits, 0 otherwise.
   Input: the coding (1 byte, modulo 3: SRLE, flagged runs with 8-bit or
   16-bit counts; bit 7 the byte order of the values), the capacity (2
   bytes, little-endian), then the stream. */
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "vantrel.h"

namespace {

constexpr uint32_t kWholeBytes = uint32_t{1} << 22;
constexpr uint8_t kUntouched = 0xA5;

uint32_t decode(int coding, int32_t byteOrder, const uint8_t* stream, uint32_t length, uint8_t* out,
                uint32_t capacity) {
  if (coding == 0) return Vantrel_DecodeSrle(stream, length, out, capacity);
  return Vantrel_DecodeFlagged(stream, length, out, capacity, static_cast<uint32_t>(coding), byteOrder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> whole(kWholeBytes);
  FuzzInput input{data, size};
  const uint8_t selector = input.byte();
  const int coding = selector % 0x80 % 3;
  const int32_t byteOrder = selector >> 7;
  const uint32_t capacity = input.le16();
  const uint32_t sample = coding == 0 ? 1 : 4;
  const uint8_t* stream = input.data;
  const uint32_t length = static_cast<uint32_t>(input.size);

  /* Only the bytes compared below need the fill. */
  std::memset(whole.data(), kUntouched, capacity + 4);
  const uint32_t full = decode(coding, byteOrder, stream, length, whole.data(), kWholeBytes);
  FUZZ_CHECK(full % sample == 0);
  std::unique_ptr<uint8_t[]> limited(new uint8_t[capacity]);
  std::memset(limited.get(), kUntouched, capacity);
  const uint32_t got = decode(coding, byteOrder, stream, length, limited.get(), capacity);
  FUZZ_CHECK_EQ(got, full != 0 && full <= capacity ? full : 0);
  const uint32_t kept = capacity / sample * sample;
  FUZZ_CHECK(std::memcmp(limited.get(), whole.data(), kept) == 0);
  for (uint32_t i = kept; i < capacity; ++i) FUZZ_CHECK(limited[i] == kUntouched);
  fuzzResult = full != 0 ? 1 : 0;
  return 0;
}
