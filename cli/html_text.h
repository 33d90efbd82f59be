/* Pieces of the self-contained HTML pages Pixorant writes (the convert
   report, the quantiser benchmark's page): text made safe inside elements
   and quoted attributes, and PNG bytes as a data: URI. Pure functions. */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/* & < > " as character references; every other byte as it is. */
std::string htmlEscaped(std::string_view text);

/* "data:image/png;base64,..." */
std::string pngDataUri(const std::vector<uint8_t>& png);

}  // namespace cli
