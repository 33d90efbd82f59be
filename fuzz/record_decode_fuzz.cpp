/* Pixorant_DecodeImage over arbitrary records and arrays: buffers of
   exactly the plain sizes and of more room. Every result is a named one;
   the sizes refuse what the decoder refuses before it decodes, and then
   nothing is written; nothing is ever written past a capacity; and a record
   that decodes within the plain sizes with room to spare decodes alike
   into buffers of exactly those sizes, and the other way round.
   Input: attributes (4 bytes, little-endian), width, height, format (1 byte
   each), the image array's length (2 bytes, little-endian), then the image
   array and the alpha array. */
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "pixorant_decode.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr uint32_t kSpare = 64;

/* Two heap blocks of exactly their capacities. */
struct Buffers {
  Buffers(uint32_t imageCapacity, uint32_t alphaCapacity)
      : imageCapacity(imageCapacity), alphaCapacity(alphaCapacity), image(new uint8_t[imageCapacity + 1]),
        alpha(new uint8_t[alphaCapacity + 1]) {
    std::memset(image.get(), kUntouched, imageCapacity + 1);
    std::memset(alpha.get(), kUntouched, alphaCapacity + 1);
  }
  int32_t decode(const T_IMAGE_INF& record) {
    return Pixorant_DecodeImage(&record, image.get(), imageCapacity, alpha.get(), alphaCapacity, &written);
  }
  bool untouched(uint32_t imageFrom, uint32_t alphaFrom) const {
    return std::all_of(image.get() + imageFrom, image.get() + imageCapacity + 1, [](uint8_t b) { return b == kUntouched; }) &&
           std::all_of(alpha.get() + alphaFrom, alpha.get() + alphaCapacity + 1, [](uint8_t b) { return b == kUntouched; });
  }
  uint32_t imageCapacity;
  uint32_t alphaCapacity;
  std::unique_ptr<uint8_t[]> image;
  std::unique_ptr<uint8_t[]> alpha;
  PixorantArraySizes written{1, 1};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  T_IMAGE_INF record{};
  record.attributes = input.le32();
  record.width = input.byte();
  record.height = input.byte();
  record.format = input.byte();
  const uint32_t imageLength = std::min<uint32_t>(input.le16(), static_cast<uint32_t>(input.size));
  record.imageSize = imageLength;
  record.alphaSize = static_cast<uint32_t>(input.size) - imageLength;
  record.image = record.imageSize != 0 ? input.data : nullptr;
  record.alpha = record.alphaSize != 0 ? input.data + imageLength : nullptr;

  PixorantArraySizes plain{1, 1};
  const int32_t sized = Pixorant_PlainSizes(&record, &plain);
  FUZZ_CHECK(sized == PIXORANT_DECODE_OK || sized == PIXORANT_DECODE_NO_LAYOUT || sized == PIXORANT_DECODE_BAD_RECORD);
  if (sized != PIXORANT_DECODE_OK) FUZZ_CHECK(plain.imageBytes == 0 && plain.alphaBytes == 0);

  Buffers exact(sized == PIXORANT_DECODE_OK ? plain.imageBytes : kSpare, sized == PIXORANT_DECODE_OK ? plain.alphaBytes : kSpare);
  const int32_t result = exact.decode(record);
  FUZZ_CHECK(result >= PIXORANT_DECODE_OK && result <= PIXORANT_DECODE_BAD_ARRAY);
  if (sized != PIXORANT_DECODE_OK) FUZZ_CHECK_EQ(result, sized);
  if (result != PIXORANT_DECODE_OK) {
    FUZZ_CHECK(exact.written.imageBytes == 0 && exact.written.alphaBytes == 0);
  } else {
    FUZZ_CHECK(exact.written.imageBytes == plain.imageBytes && exact.written.alphaBytes == plain.alphaBytes);
  }
  if (result != PIXORANT_DECODE_OK && result != PIXORANT_DECODE_BAD_ARRAY) FUZZ_CHECK(exact.untouched(0, 0));
  FUZZ_CHECK(exact.untouched(exact.imageCapacity, exact.alphaCapacity));
  fuzzResult = result;
  if (sized != PIXORANT_DECODE_OK) return 0;

  Buffers roomy(plain.imageBytes + kSpare, plain.alphaBytes + kSpare);
  const int32_t spared = roomy.decode(record);
  const bool withinPlain = spared == PIXORANT_DECODE_OK && roomy.written.imageBytes <= plain.imageBytes &&
                           roomy.written.alphaBytes <= plain.alphaBytes;
  FUZZ_CHECK_EQ(withinPlain, result == PIXORANT_DECODE_OK);
  if (withinPlain) {
    FUZZ_CHECK(std::memcmp(roomy.image.get(), exact.image.get(), plain.imageBytes) == 0);
    FUZZ_CHECK(std::memcmp(roomy.alpha.get(), exact.alpha.get(), plain.alphaBytes) == 0);
  }
  FUZZ_CHECK(roomy.untouched(roomy.imageCapacity, roomy.alphaCapacity));
  return 0;
}
