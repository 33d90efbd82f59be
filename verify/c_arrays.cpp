/* One pass over the C text: comments and literals skipped, identifiers
   matched against the requested names, array bodies read item by item. */
#include "c_arrays.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t kNotHex = 0xFF;

constexpr std::array<uint8_t, 256> kHexValue = [] {
  std::array<uint8_t, 256> table{};
  table.fill(kNotHex);
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table['a' + c] = static_cast<uint8_t>(10 + c);
    table['A' + c] = static_cast<uint8_t>(10 + c);
  }
  return table;
}();

constexpr bool isIdentifierStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool isIdentifierPart(unsigned char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }
constexpr bool isBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

class Scanner {
 public:
  Scanner(std::string_view text, int32_t byteOrder)
      : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()), byteOrder_(byteOrder) {}

  bool done() const { return at_ == end_; }
  size_t offset() const { return static_cast<size_t>(at_ - begin_); }

  /* Skips one comment, literal, identifier, number or other character; an
     identifier is returned, anything else gives an empty view. */
  std::string_view next() {
    const unsigned char c = static_cast<unsigned char>(*at_);
    if (skipComment()) return {};
    if (c == '"' || c == '\'') {
      skipLiteral(static_cast<char>(c));
    } else if (isIdentifierStart(c)) {
      const char* start = at_;
      while (at_ < end_ && isIdentifierPart(static_cast<unsigned char>(*at_))) ++at_;
      return {start, static_cast<size_t>(at_ - start)};
    } else if (c >= '0' && c <= '9') {
      while (at_ < end_ && (isIdentifierPart(static_cast<unsigned char>(*at_)) || *at_ == '.')) ++at_;
    } else {
      ++at_;
    }
    return {};
  }

  /* After an array's name: "[", anything up to "]", an attribute (any text
     up to "="), "=" and "{", with blanks and comments between; consumes it
     and returns true, or leaves the position and returns false (a
     declaration without a definition ends at ";" first). */
  bool declarationFollows() {
    const char* saved = at_;
    const auto refuse = [&] {
      at_ = saved;
      return false;
    };
    skipBlanks();
    if (at_ == end_ || *at_ != '[') return refuse();
    const void* close = std::memchr(at_, ']', static_cast<size_t>(end_ - at_));
    if (close == nullptr) return refuse();
    at_ = static_cast<const char*>(close) + 1;
    for (int depth = 0;;) {
      skipBlanks();
      if (at_ == end_) return refuse();
      const char c = *at_;
      if (depth == 0 && c == '=') break;
      if ((depth == 0 && (c == ';' || c == ',')) || c == '{' || c == '}') return refuse();
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      if (c == '"' || c == '\'') {
        skipLiteral(c);
      } else {
        ++at_;
      }
    }
    ++at_;
    skipBlanks();
    if (at_ == end_ || *at_ != '{') return refuse();
    ++at_;
    return true;
  }

  /* The items up to the closing brace into out; false with cause. */
  bool readBody(std::string_view name, ScratchBuffer& buffer, size_t& size, std::string& cause) {
    /* Every item takes at least two characters per byte it gives. */
    uint8_t* out = buffer.reserve(static_cast<size_t>(end_ - at_) / 2 + 8);
    size_t n = 0;
    bool expectItem = true;
    while (at_ < end_) {
      if (expectItem) n = readCommonItems(out, n);
      if (at_ == end_) break;
      const char c = *at_;
      if (c == '0' && expectItem && end_ - at_ >= 2 && (at_[1] | 0x20) == 'x') {
        if (!readLiteral(out, n)) return malformed(name, cause);
        expectItem = false;
      } else if (c == ',' && !expectItem) {
        expectItem = true;
        ++at_;
      } else if (c == '}') {
        ++at_;
        size = n;
        return true;
      } else if (isBlank(static_cast<unsigned char>(c))) {
        ++at_;
      } else if (!skipComment()) {
        return malformed(name, cause);
      }
    }
    cause = std::string(name) + " is not closed";
    return false;
  }

 private:
  bool malformed(std::string_view name, std::string& cause) const {
    cause = std::string(name) + " lists something other than a hexadecimal item at byte " +
            std::to_string(offset()) + " of the C source";
    return false;
  }

  /* The items the writers print, "0xhh, ", eight bytes looked at a time
     while they come one after the other; returns the new item count. */
  size_t readCommonItems(uint8_t* out, size_t n) {
    static constexpr uint8_t kPattern[8] = {'0', 'x', 0, 0, ',', ' ', 0, 0};
    static constexpr uint8_t kMask[8] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    uint64_t pattern = 0;
    uint64_t mask = 0;
    std::memcpy(&pattern, kPattern, 8);
    std::memcpy(&mask, kMask, 8);
    /* Locals: the stores through out may alias any member. */
    const char* at = at_;
    const char* const last = end_ - 8;
    uint8_t* to = out + n;
    while (at <= last) {
      uint64_t word = 0;
      std::memcpy(&word, at, 8);
      const uint8_t high = kHexValue[static_cast<unsigned char>(at[2])];
      const uint8_t low = kHexValue[static_cast<unsigned char>(at[3])];
      if ((word & mask) != pattern || (high | low) >= 16) break;
      *to++ = static_cast<uint8_t>(high << 4 | low);
      at += 6;
    }
    at_ = at;
    return static_cast<size_t>(to - out);
  }

  /* "0x" and 1 to 8 digits, optional u/l suffixes, laid out in the byte order. */
  bool readLiteral(uint8_t* out, size_t& n) {
    const char* digits = at_ + 2;
    const char* p = digits;
    uint32_t value = 0;
    while (p < end_ && kHexValue[static_cast<unsigned char>(*p)] != kNotHex) {
      value = value << 4 | kHexValue[static_cast<unsigned char>(*p)];
      ++p;
    }
    const size_t count = static_cast<size_t>(p - digits);
    while (p < end_ && (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L')) ++p;
    if (count == 0 || count > 8 || (p < end_ && isIdentifierPart(static_cast<unsigned char>(*p)))) return false;
    const size_t width = (count + 1) / 2;
    for (size_t i = 0; i < width; ++i) {
      const size_t significance = byteOrder_ == 0 ? width - 1 - i : i;
      out[n++] = static_cast<uint8_t>(value >> (8 * significance));
    }
    at_ = p;
    return true;
  }

  bool skipComment() {
    if (end_ - at_ < 2 || at_[0] != '/') return false;
    if (at_[1] == '*') {
      const char* close = static_cast<const char*>(memmem(at_ + 2, static_cast<size_t>(end_ - at_ - 2), "*/", 2));
      at_ = close != nullptr ? close + 2 : end_;
      return true;
    }
    if (at_[1] == '/') {
      const void* newline = std::memchr(at_, '\n', static_cast<size_t>(end_ - at_));
      at_ = newline != nullptr ? static_cast<const char*>(newline) + 1 : end_;
      return true;
    }
    return false;
  }

  void skipLiteral(char quote) {
    for (++at_; at_ < end_ && *at_ != quote && *at_ != '\n'; ++at_) {
      if (*at_ == '\\' && end_ - at_ > 1) ++at_;
    }
    if (at_ < end_) ++at_;
  }

  void skipBlanks() {
    for (;;) {
      if (at_ < end_ && isBlank(static_cast<unsigned char>(*at_))) {
        ++at_;
      } else if (!skipComment()) {
        return;
      }
    }
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  int32_t byteOrder_;
};

}  // namespace

bool readCArrays(std::string_view source, std::span<CArrayRequest> requests, int32_t byteOrder,
                 std::string& cause) {
  for (CArrayRequest& request : requests) {
    request.found = false;
    request.size = 0;
  }
  Scanner scanner(source, byteOrder);
  while (!scanner.done()) {
    const std::string_view identifier = scanner.next();
    if (identifier.empty()) continue;
    for (CArrayRequest& request : requests) {
      if (identifier != request.name || !scanner.declarationFollows()) continue;
      if (request.found) {
        cause = std::string(request.name) + " is defined twice in the C source";
        return false;
      }
      if (!scanner.readBody(request.name, *request.bytes, request.size, cause)) return false;
      request.found = true;
      break;
    }
  }
  return true;
}
