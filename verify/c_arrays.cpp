/* One pass over the C text: comments and literals skipped, identifiers
   matched against the requested names, array bodies read item by item.
   Every token is read whole or not at all: one that runs into the end of a
   piece is kept and read again once the next piece joins it. */
#include "c_arrays.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

/* The common item the writers print, "0xhh, " (either case of digits), or
   a line break, at at with 8 bytes readable: one 8-byte word looked at;
   moves past it (an item's byte stored at to), false when neither is there.
   The positions are the caller's locals: the stores through to may alias
   anything a reference to a member reaches. */
inline bool readItemOrBreak(const char*& at, uint8_t*& to) {
  if (*at == '\n') {
    ++at;
    return true;
  }
  static constexpr uint8_t kPattern[8] = {'0', 'x', 0, 0, ',', ' ', 0, 0};
  static constexpr uint8_t kMask[8] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  uint64_t pattern = 0;
  uint64_t mask = 0;
  uint64_t word = 0;
  std::memcpy(&pattern, kPattern, 8);
  std::memcpy(&mask, kMask, 8);
  std::memcpy(&word, at, 8);
  const uint8_t high = kHexValue[static_cast<unsigned char>(at[2])];
  const uint8_t low = kHexValue[static_cast<unsigned char>(at[3])];
  if ((word & mask) != pattern || (high | low) >= 16) return false;
  *to++ = static_cast<uint8_t>(high << 4 | low);
  at += 6;
  return true;
}

/* Common items and the line breaks between them from position, while at
   least 8 bytes remain; position moves past them; returns the items stored
   at to. */
size_t readItems(const char*& position, const char* end, uint8_t* to) {
  const char* at = position;
  uint8_t* const first = to;
  while (end - at >= 8 && readItemOrBreak(at, to)) {
  }
  position = at;
  return static_cast<size_t>(to - first);
}

#if defined(__x86_64__)
bool hasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}

/* readItems four items (24 bytes, lowercase digits) at a time: the two
   16-byte words at 0 and 8 are checked against the item where it is fixed,
   the eight digits gathered into one vector, turned into nibbles and
   paired. Items of other forms and the last ones go one by one. */
__attribute__((target("ssse3"))) size_t readItemsSsse3(const char*& position, const char* end, uint8_t* to) {
  static constexpr auto kLayout = [] {
    struct {
      uint8_t pattern[2][16]; /* the words at 0 and 8 */
      uint8_t mask[2][16];
      int8_t gather[2][16];   /* where each digit goes, -1 nowhere */
    } layout{};
    constexpr char kItem[] = "0x00, ";
    for (int word = 0; word < 2; ++word) {
      for (int i = 0; i < 16; ++i) {
        const int p = 8 * word + i;
        const int r = p % 6;
        const bool fixed = r != 2 && r != 3 && (word == 0 || p >= 16);
        layout.pattern[word][i] = static_cast<uint8_t>(fixed ? kItem[r] : 0);
        layout.mask[word][i] = fixed ? 0xFF : 0;
        layout.gather[word][i] = -1;
      }
    }
    for (int item = 0; item < 4; ++item) {
      for (int d = 0; d < 2; ++d) {
        const int p = 6 * item + 2 + d;
        const int word = p < 16 ? 0 : 1;
        layout.gather[word][2 * item + d] = static_cast<int8_t>(p - 8 * word);
      }
    }
    return layout;
  }();
  const auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  const __m128i pattern0 = load(kLayout.pattern[0]), pattern1 = load(kLayout.pattern[1]);
  const __m128i mask0 = load(kLayout.mask[0]), mask1 = load(kLayout.mask[1]);
  const __m128i gather0 = load(kLayout.gather[0]), gather1 = load(kLayout.gather[1]);
  const __m128i zero = _mm_set1_epi8('0'), a = _mm_set1_epi8('a');
  const __m128i nine = _mm_set1_epi8(9), five = _mm_set1_epi8(5), ten = _mm_set1_epi8(10);
  const __m128i weights = _mm_set1_epi16(0x0110); /* high digit x16, low digit x1 */
  const char* at = position;
  uint8_t* const first = to;
  for (;;) {
    while (end - at >= 24) {
      const __m128i word0 = load(at), word1 = load(at + 8);
      const int fixed = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(word0, mask0), pattern0)) &
                        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(word1, mask1), pattern1));
      const __m128i digits = _mm_or_si128(_mm_shuffle_epi8(word0, gather0), _mm_shuffle_epi8(word1, gather1));
      const __m128i decimal = _mm_sub_epi8(digits, zero);
      const __m128i letter = _mm_sub_epi8(digits, a);
      const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, nine), decimal);
      const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
      if (fixed != 0xFFFF || (_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)) & 0xFF) != 0xFF) break;
      const __m128i nibbles = _mm_or_si128(_mm_and_si128(decimal, isDecimal),
                                           _mm_and_si128(_mm_add_epi8(letter, ten), isLetter));
      const __m128i pairs = _mm_maddubs_epi16(nibbles, weights);
      const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(pairs, pairs));
      std::memcpy(to, &bytes, 4);
      at += 24;
      to += 4;
    }
    if (end - at < 8 || !readItemOrBreak(at, to)) break;
  }
  position = at;
  return static_cast<size_t>(to - first);
}
#endif

/* Joins a carried token with this much of the next piece at least, so that
   short tokens cost one small copy and long ones a doubling. */
constexpr size_t kJoinedBytes = 256;

}  // namespace

/* A position in one text. A token that reaches the end of a text that is
   not the last gives kMore with the position at the token's start. */
class CArrayReader::Cursor {
 public:
  Cursor(std::string_view text, bool last)
      : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()), last_(last) {}

  bool atEnd() const { return at_ == end_; }
  size_t offset() const { return static_cast<size_t>(at_ - begin_); }
  size_t remaining() const { return static_cast<size_t>(end_ - at_); }
  char peek() const { return *at_; }
  void advance() { ++at_; }
  const char* at() const { return at_; }
  void rewind(const char* to) { at_ = to; }
  /* A token from start that runs to the end: read to the end of the last
     text, kept for the next piece otherwise. */
  Step reachEnd(const char* start) {
    if (!last_) {
      at_ = start;
      return Step::kMore;
    }
    at_ = end_;
    return Step::kDone;
  }

  /* Identifiers are returned (empty: not one); anything else is one token
     skipped. */
  Step next(std::string_view& identifier) {
    identifier = {};
    const char* start = at_;
    const unsigned char c = static_cast<unsigned char>(*at_);
    if (c == '/') {
      const Step step = skipComment();
      if (step != Step::kMalformed) return step;
      ++at_;
    } else if (c == '"' || c == '\'') {
      return skipLiteral();
    } else if (isIdentifierStart(c)) {
      while (at_ < end_ && isIdentifierPart(static_cast<unsigned char>(*at_))) ++at_;
      if (at_ == end_ && !last_) return reachEnd(start);
      identifier = {start, static_cast<size_t>(at_ - start)};
    } else if (c >= '0' && c <= '9') {
      while (at_ < end_ && (isIdentifierPart(static_cast<unsigned char>(*at_)) || *at_ == '.')) ++at_;
      if (at_ == end_) return reachEnd(start);
    } else {
      ++at_;
    }
    return Step::kDone;
  }

  /* After an array's name: "[", anything up to "]", an attribute (any text
     up to "="), "=" and "{", with blanks and comments between; consumes it
     (kDone) or leaves the position: kMalformed when it is not one (a
     declaration without a definition ends at ";" first). */
  Step declarationFollows() {
    const char* saved = at_;
    const auto stop = [&](Step step) {
      at_ = saved;
      return step;
    };
    const auto endReached = [&] { return stop(last_ ? Step::kMalformed : Step::kMore); };
    if (skipBlanks() == Step::kMore) return stop(Step::kMore);
    if (at_ == end_) return endReached();
    if (*at_ != '[') return stop(Step::kMalformed);
    const void* close = std::memchr(at_, ']', remaining());
    if (close == nullptr) return endReached();
    at_ = static_cast<const char*>(close) + 1;
    for (int depth = 0;;) {
      if (skipBlanks() == Step::kMore) return stop(Step::kMore);
      if (at_ == end_) return endReached();
      const char c = *at_;
      if (depth == 0 && c == '=') break;
      if ((depth == 0 && (c == ';' || c == ',')) || c == '{' || c == '}') return stop(Step::kMalformed);
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      if (c != '"' && c != '\'') {
        ++at_;
      } else if (skipLiteral() == Step::kMore) {
        return stop(Step::kMore);
      }
    }
    ++at_;
    if (skipBlanks() == Step::kMore) return stop(Step::kMore);
    if (at_ == end_) return endReached();
    if (*at_ != '{') return stop(Step::kMalformed);
    ++at_;
    return Step::kDone;
  }

  /* The items the writers print, "0xhh, ", and the line breaks between
     them, with vector instructions where the machine has them; returns the
     new item count. */
  size_t readCommonItems(uint8_t* out, size_t n) {
#if defined(__x86_64__)
    if (hasSsse3()) return n + readItemsSsse3(at_, end_, out + n);
#endif
    return n + readItems(at_, end_, out + n);
  }

  /* "0x" and 1 to 8 digits, optional u/l suffixes, laid out in the byte
     order; kMalformed leaves the position at the literal. */
  Step readLiteral(uint8_t* out, size_t& n, int32_t byteOrder) {
    const char* digits = at_ + 2;
    const char* p = digits;
    uint32_t value = 0;
    while (p < end_ && kHexValue[static_cast<unsigned char>(*p)] != kNotHex) {
      value = value << 4 | kHexValue[static_cast<unsigned char>(*p)];
      ++p;
    }
    const size_t count = static_cast<size_t>(p - digits);
    while (p < end_ && (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L')) ++p;
    if (p == end_ && !last_) return Step::kMore;
    if (count == 0 || count > 8 || (p < end_ && isIdentifierPart(static_cast<unsigned char>(*p)))) {
      return Step::kMalformed;
    }
    const size_t width = (count + 1) / 2;
    for (size_t i = 0; i < width; ++i) {
      const size_t significance = byteOrder == 0 ? width - 1 - i : i;
      out[n++] = static_cast<uint8_t>(value >> (8 * significance));
    }
    at_ = p;
    return Step::kDone;
  }

  /* kDone when "0x" or "0X" starts here. */
  Step hexPrefix() const {
    if (end_ - at_ < 2) return last_ ? Step::kMalformed : Step::kMore;
    return (at_[1] | 0x20) == 'x' ? Step::kDone : Step::kMalformed;
  }

  /* kDone past a comment, kMalformed when none starts here. */
  Step skipComment() {
    if (at_ == end_ || at_[0] != '/') return Step::kMalformed;
    if (end_ - at_ < 2) return last_ ? Step::kMalformed : Step::kMore;
    const char* start = at_;
    if (at_[1] == '*') {
      const char* close = static_cast<const char*>(memmem(at_ + 2, remaining() - 2, "*/", 2));
      if (close == nullptr) return reachEnd(start);
      at_ = close + 2;
      return Step::kDone;
    }
    if (at_[1] == '/') {
      const void* newline = std::memchr(at_, '\n', remaining());
      if (newline == nullptr) return reachEnd(start);
      at_ = static_cast<const char*>(newline) + 1;
      return Step::kDone;
    }
    return Step::kMalformed;
  }

 private:
  /* A string or character literal, to its closing quote or the line's end. */
  Step skipLiteral() {
    const char* start = at_;
    const char quote = *at_;
    for (++at_; at_ < end_ && *at_ != quote && *at_ != '\n'; ++at_) {
      if (*at_ == '\\' && end_ - at_ > 1) ++at_;
    }
    if (at_ == end_) return reachEnd(start);
    ++at_;
    return Step::kDone;
  }

  Step skipBlanks() {
    for (;;) {
      if (at_ < end_ && isBlank(static_cast<unsigned char>(*at_))) {
        ++at_;
        continue;
      }
      const Step step = skipComment();
      if (step != Step::kDone) return step == Step::kMore ? Step::kMore : Step::kDone;
    }
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  bool last_;
};

CArrayReader::CArrayReader(std::span<CArrayRequest> requests, int32_t byteOrder)
    : requests_(requests), byteOrder_(byteOrder) {
  for (CArrayRequest& request : requests_) {
    request.found = false;
    request.size = 0;
  }
}

void CArrayReader::malformed(const Cursor& in) {
  malformedName_ = body_->name;
  cause_ = std::string(body_->name) + " lists something other than a hexadecimal item at byte " +
           std::to_string(offset_ + in.offset()) + " of the C source";
}

CArrayReader::Step CArrayReader::outsideStep(Cursor& in) {
  std::string_view identifier;
  const char* start = in.at();
  const Step step = in.next(identifier);
  if (step != Step::kDone || identifier.empty()) return step;
  for (CArrayRequest& request : requests_) {
    if (identifier != request.name) continue;
    const Step declaration = in.declarationFollows();
    if (declaration == Step::kMore) {
      in.rewind(start); /* the name is read again with what follows */
      return Step::kMore;
    }
    if (declaration == Step::kMalformed) continue;
    if (request.found) {
      malformedName_ = request.name;
      cause_ = std::string(request.name) + " is defined twice in the C source";
      return Step::kMalformed;
    }
    body_ = &request;
    body_->size = 0;
    /* Every item takes at least two characters per byte it gives. */
    out_ = body_->bytes->grow(0, in.remaining() / 2 + 8);
    expectItem_ = true;
    break;
  }
  return Step::kDone;
}

CArrayReader::Step CArrayReader::bodyStep(Cursor& in) {
  if (expectItem_) body_->size = in.readCommonItems(out_, body_->size);
  if (in.atEnd()) return Step::kDone;
  const char c = in.peek();
  if (c == '0' && expectItem_) {
    const Step prefix = in.hexPrefix();
    if (prefix == Step::kMore) return Step::kMore;
    if (prefix == Step::kDone) {
      const Step literal = in.readLiteral(out_, body_->size, byteOrder_);
      if (literal == Step::kMalformed) malformed(in);
      if (literal == Step::kDone) expectItem_ = false;
      return literal;
    }
  }
  if (c == ',' && !expectItem_) {
    expectItem_ = true;
    in.advance();
  } else if (c == '}') {
    in.advance();
    body_->found = true;
    body_ = nullptr;
  } else if (isBlank(static_cast<unsigned char>(c))) {
    in.advance();
  } else {
    const Step comment = in.skipComment();
    if (comment == Step::kMalformed) malformed(in);
    return comment;
  }
  return Step::kDone;
}

size_t CArrayReader::parse(std::string_view text, bool last) {
  Cursor in(text, last);
  if (body_ != nullptr) out_ = body_->bytes->grow(body_->size, body_->size + text.size() / 2 + 8);
  while (!in.atEnd()) {
    const Step step = body_ != nullptr ? bodyStep(in) : outsideStep(in);
    if (step == Step::kMore) break;
    if (step == Step::kMalformed) {
      failed_ = true;
      break;
    }
  }
  return in.offset();
}

bool CArrayReader::take(std::string_view piece) {
  while (!failed_ && !piece.empty()) {
    if (carry_.empty()) {
      const size_t used = parse(piece, false);
      offset_ += used;
      if (!failed_) carry_.assign(piece.substr(used));
      break;
    }
    const size_t held = carry_.size();
    const size_t joined = std::min(piece.size(), std::max(held, kJoinedBytes));
    carry_.append(piece.data(), joined);
    const size_t used = parse(carry_, false);
    offset_ += used;
    if (used >= held) {
      /* The carried token is read: go on in the piece itself. */
      carry_.clear();
      piece.remove_prefix(used - held);
    } else {
      carry_.erase(0, used);
      piece.remove_prefix(joined);
    }
  }
  return !failed_;
}

Result CArrayReader::finish() {
  if (!failed_ && !carry_.empty()) {
    offset_ += parse(carry_, true);
    carry_.clear();
  }
  if (!failed_ && body_ != nullptr) {
    malformedName_ = body_->name;
    cause_ = std::string(body_->name) + " is not closed";
    failed_ = true;
  }
  return failed_ ? failure(kResultRefused, malformedName_, cause_) : Result{};
}

Result readCArrays(std::string_view source, std::span<CArrayRequest> requests, int32_t byteOrder) {
  CArrayReader reader(requests, byteOrder);
  reader.take(source);
  return reader.finish();
}
