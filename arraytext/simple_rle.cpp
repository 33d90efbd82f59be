/* SRLE: literal blocks and repeat counts, printed as they are coded. */
#include "simple_rle.h"

namespace {

constexpr uint32_t kLargestBlock = 255;
constexpr uint8_t kItemsPerLine = 100;

void emitArrayItem(uint8_t byte, SimpleRleState& state, TextOut& out) {
  out.item(byte);
  if (++state.arrayItemCounter == kItemsPerLine) {
    out.text("\r\n\t");
    state.arrayItemCounter = 0;
  }
}

/* Yields the data bytes one by one and then the end; an end flag of its own
   keeps real 0xFF bytes apart from the end of the data. */
class ByteSource {
 public:
  ByteSource(const uint8_t* data, uint32_t length) : data_(data), length_(length) {}
  struct Next {
    uint8_t byte;
    bool end;
  };
  Next fetch() {
    if (position_ == length_) return {0xFF, true};
    return {data_[position_++], false};
  }

 private:
  const uint8_t* data_;
  uint32_t length_;
  uint32_t position_ = 0;
};

}  // namespace

uint32_t writeSimpleRle(const uint8_t* data, uint32_t length, SimpleRleState& state, TextOut& out) {
  if (data == nullptr) return 0;
  ByteSource source(data, length);
  uint8_t block[kLargestBlock];
  uint32_t items = 0;
  bool literal = true;
  uint32_t repeats = 0;
  ByteSource::Next current = source.fetch();
  while (!current.end) {
    if (literal) {
      block[0] = current.byte;
      uint32_t n = 1;
      ByteSource::Next next{};
      while (n < kLargestBlock) {
        next = source.fetch();
        if (next.end || next.byte == current.byte) break;
        block[n++] = next.byte;
        current = next;
      }
      emitArrayItem(static_cast<uint8_t>(n), state, out);
      for (uint32_t i = 0; i < n; ++i) emitArrayItem(block[i], state, out);
      items += 1 + n;
      if (n == kLargestBlock) {
        current = source.fetch();
      } else {
        /* The byte that stopped the block repeats the last literal: it is
           the first of the repeats. */
        current = next;
        literal = false;
        repeats = 1;
      }
    } else {
      uint32_t k = repeats;
      ByteSource::Next next{};
      while (k < kLargestBlock) {
        next = source.fetch();
        if (next.end || next.byte != current.byte) break;
        ++k;
      }
      emitArrayItem(static_cast<uint8_t>(k), state, out);
      ++items;
      if (k == kLargestBlock) {
        repeats = 0;
      } else {
        current = next;
        literal = true;
      }
    }
  }
  return items;
}
