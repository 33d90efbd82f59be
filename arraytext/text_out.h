/* Buffered writer for generated C text. Array items ("0x%02x, ") come from a
   precomputed table and go through one large buffer, so printing a byte costs
   one 8-byte copy instead of a stdio format call. In binary mode an item is
   the byte itself and all other text is dropped, so the same array writers
   produce the raw data file. The stream stays owned by the caller; the first
   write error sticks and is reported by flush(). Without a stream (null) the
   output goes only to the tee, if any: the writers' sizes without a file. A tee, when given, is
   handed every piece of the output just before it is written, in order
   (the caller owns it; it must outlive the TextOut). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace text_out_detail {
/* "0x00, " ... "0xff, ", six characters each in an 8-byte slot: an item is
   stored with one 8-byte copy and the next item overwrites the two spare
   bytes. Built at compile time. */
struct ItemTable {
  char text[256][8];
  constexpr ItemTable() : text() {
    constexpr char hex[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      char* at = text[b];
      at[0] = '0';
      at[1] = 'x';
      at[2] = hex[b >> 4];
      at[3] = hex[b & 15];
      at[4] = ',';
      at[5] = ' ';
    }
  }
};
inline constexpr ItemTable kItems{};
}  // namespace text_out_detail

/* Receives the pieces of an output as they are written. */
class TextTee {
 public:
  virtual void take(std::string_view piece) = 0;

 protected:
  ~TextTee() = default;
};

class TextOut {
 public:
  enum class Mode { kText, kBinary };
  explicit TextOut(FILE* stream, Mode mode = Mode::kText, TextTee* tee = nullptr);
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  /* "0x%02x, " */
  void item(uint8_t byte) {
    if (used_ + kItemSlot > kCapacity) drain();
    if (mode_ == Mode::kBinary) {
      buffer_[used_++] = static_cast<char>(byte);
      return;
    }
    std::memcpy(buffer_ + used_, text_out_detail::kItems.text[byte], kItemSlot);
    used_ += kItemWidth;
  }
  /* Units of an array: `stride` stored bytes each, of which the bytes at
     offsets order[0] .. order[printed - 1] are printed (printed 1 to 4). */
  struct UnitLayout {
    size_t stride;
    const uint8_t* order;
    size_t printed;
  };
  /* The items of `count` units from data. With perLine > 0, "\n" follows
     each unit that completes a line of perLine units, of which onLine are
     already printed. Returns the units on the unfinished line. */
  size_t units(const uint8_t* data, size_t count, const UnitLayout& layout, size_t perLine = 0,
               size_t onLine = 0);
  void text(std::string_view text) {
    if (mode_ == Mode::kBinary) return;
    if (text.size() <= kCapacity - used_) {
      std::memcpy(buffer_ + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      textInPieces(text);
    }
  }
  /* printf-style, for the few lines with numbers; C locale. */
  void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  /* Writes everything buffered; false when any write so far failed. */
  bool flush();
  bool failed() const { return failed_; }

  static constexpr size_t kItemWidth = 6;
  static constexpr size_t kItemSlot = 8;

 private:
  void drain();
  void textInPieces(std::string_view text);

  /* Large writes: each write call costs far more than copying a few
     kilobytes, so the array text of a large image goes out in few of them. */
  static constexpr size_t kCapacity = 1 << 20;
  FILE* stream_;
  Mode mode_;
  TextTee* tee_;
  size_t used_ = 0;
  bool failed_ = false;
  std::unique_ptr<char[]> storage_;
  char* buffer_;
};
