/* File names are bytes; the manifest (JSON) and the report (HTML) hold
   UTF-8. readableName gives a name as UTF-8: valid UTF-8 sequences as they
   are, every other byte as the four characters "\xHH" (lowercase hex);
   hexBytes gives the raw bytes, two lowercase hex digits each, which the
   manifest adds beside a name that is not UTF-8 so nothing is lost. Pure
   functions; nothing here prints. */
#pragma once

#include <string>
#include <string_view>

namespace cli {

bool isUtf8(std::string_view bytes);
std::string readableName(std::string_view bytes);
std::string hexBytes(std::string_view bytes);

}  // namespace cli
