/* Test helpers shared by the array text and output writer tests: what a
   writer prints through a TextOut, the items of an array text, and 32-bit
   samples in the converters' stored layout. */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "text_out.h"

namespace text_capture {

using Bytes = std::vector<uint8_t>;

inline std::string readStream(FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

/* Everything `write` prints through a TextOut, read back from a temporary file. */
inline std::string capture(const std::function<void(TextOut&)>& write,
                           TextOut::Mode mode = TextOut::Mode::kText) {
  FILE* file = std::tmpfile();
  {
    TextOut out(file, mode);
    write(out);
    EXPECT_TRUE(out.flush());
  }
  std::string text = readStream(file);
  std::fclose(file);
  return text;
}

/* "0x%02x, " for every byte. */
inline std::string items(const Bytes& bytes) {
  std::string text;
  char item[8];
  for (uint8_t b : bytes) {
    std::snprintf(item, sizeof item, "0x%02x, ", b);
    text += item;
  }
  return text;
}

/* 32-bit values as the converters store them: two little-endian halves,
   the upper half first. */
inline Bytes samples32(const std::vector<uint32_t>& values) {
  Bytes bytes;
  for (uint32_t v : values) {
    bytes.push_back(static_cast<uint8_t>(v >> 16));
    bytes.push_back(static_cast<uint8_t>(v >> 24));
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

}  // namespace text_capture
