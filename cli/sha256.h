/* SHA-256 of a byte range as 64 lowercase hexadecimal digits, with nettle. */
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace cli {

std::string sha256Hex(std::span<const uint8_t> bytes);

}  // namespace cli
