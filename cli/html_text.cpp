/* HTML text and data URIs; base64 by nettle. */
#include "html_text.h"

#include <nettle/base64.h>

namespace cli {

std::string htmlEscaped(std::string_view text) {
  std::string out;
  // The source length is only a lower bound, since an escaped character grows to four to six
  // bytes.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string pngDataUri(const std::vector<uint8_t>& png) {
  // Raw encoding writes four characters per started group of three bytes, padding included: 4
  // bytes give 8.
  std::string text(BASE64_ENCODE_RAW_LENGTH(png.size()), '\0');
  base64_encode_raw(text.data(), png.size(), png.data());
  return "data:image/png;base64," + text;
}

}  // namespace cli
