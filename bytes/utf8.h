/* UTF-8 as RFC 3629 defines it: one character at a time, for texts (file
   names are bytes) that must be told valid or not and escaped where not.
   Header-only and constexpr; owns nothing. */
#pragma once

#include <cstddef>
#include <string_view>

namespace bytes {

/* The bytes of the UTF-8 character at text[at] with its code point; 0 for
   a byte that begins none (a stray continuation byte, an overlong form, a
   surrogate, a code point above U+10FFFF or a sequence cut short). */
constexpr size_t utf8CharacterAt(std::string_view text, size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? length : 0;
}

}  // namespace bytes
