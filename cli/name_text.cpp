/* Names as UTF-8 text and as hex. */
#include "name_text.h"

#include <cstdint>

#include "utf8.h"

namespace cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Callers read 0 as "no valid sequence starts here" and otherwise advance by the result, so they
// also test for empty text first.
size_t sequenceLength(std::string_view text) {
  char32_t code = 0;
  return bytes::utf8CharacterAt(text, 0, code);
}

}  // namespace

bool isUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t length = sequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string readableName(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t length = sequenceLength(bytes);
    if (length == 0) {
      // Plain char may be signed; without the cast a byte such as 0xFF could give a negative index
      // into kHexDigits.
      const auto byte = static_cast<uint8_t>(bytes[0]);
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xF];
      // Only one byte is dropped, so decoding resumes at the very next one: 61 FF 62 becomes
      // "a\xffb".
      bytes.remove_prefix(1);
    } else {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

std::string hexBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0xF];
  }
  return text;
}

}  // namespace cli
