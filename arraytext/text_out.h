/* Buffered writer for generated C text. Array items ("0x%02x, ") come from a
   precomputed table and go through one large buffer, so printing a byte costs
   a 6-byte copy instead of a stdio format call. In binary mode an item is the
   byte itself and all other text is dropped, so the same array writers
   produce the raw data file. The stream stays owned by the caller; the first
   write error sticks and is reported by flush(). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace text_out_detail {
/* "0x00, " ... "0xff, ", six characters each, built at compile time. */
struct ItemTable {
  char text[256 * 6];
  constexpr ItemTable() : text() {
    constexpr char hex[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      char* at = text + b * 6;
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

class TextOut {
 public:
  enum class Mode { kText, kBinary };
  explicit TextOut(FILE* stream, Mode mode = Mode::kText);
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  /* "0x%02x, " */
  void item(uint8_t byte) {
    if (used_ + kItemWidth > kCapacity) drain();
    if (mode_ == Mode::kBinary) {
      buffer_[used_++] = static_cast<char>(byte);
      return;
    }
    const char* text = text_out_detail::kItems.text + byte * kItemWidth;
    char* at = buffer_ + used_;
    for (size_t i = 0; i < kItemWidth; ++i) at[i] = text[i];
    used_ += kItemWidth;
  }
  void text(std::string_view text);
  /* printf-style, for the few lines with numbers; C locale. */
  void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  /* Writes everything buffered; false when any write so far failed. */
  bool flush();
  bool failed() const { return failed_; }

  static constexpr size_t kItemWidth = 6;

 private:
  void drain();

  static constexpr size_t kCapacity = 1 << 16;
  FILE* stream_;
  Mode mode_;
  size_t used_ = 0;
  bool failed_ = false;
  char buffer_[kCapacity];
};
