/* Byte patching for hand-made malformed files in the imageio tests. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* The low byte goes first. at() throws std::out_of_range when either byte lies past the end, so a
   wrong offset stops the test instead of writing outside the vector. */
inline void putLe16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

inline void putLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  putLe16(bytes, offset, value & 0xFFFF);
  putLe16(bytes, offset + 2, value >> 16);
}

/* Offsets of BMP header fields. */
enum BmpOffset : size_t {
  kOffFileSize = 2,
  kOffOffBits = 10,
  kOffInfoSize = 14,
  kOffWidth = 18,
  kOffHeight = 22,
  kOffBitCount = 28,
  kOffCompression = 30,
  kOffSizeImage = 34,
  kOffClrUsed = 46,
  kOffPixels = 54
};

/* The by-value parameter leaves the caller's bytes intact. A length above the current size would
   append zero bytes. */
inline std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}
