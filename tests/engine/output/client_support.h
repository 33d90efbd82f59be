/* What both real-client tests (the batch command's and convert's) share:
   the test images (runs, gradients, noise, varying alpha; "b" has runs
   longer than 255), the input file each format reads them from, and the
   shell helpers that run the program and the C compiler. */
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures.h"

namespace client_support {

inline uint32_t noise(int x, int y) {
  uint32_t v = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663);
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

struct TestImage {
  const char* name;
  int width;
  int height;
  std::function<uint32_t(int, int)> colourAt; /* 0xAARRGGBB */
};

/* Runs, gradients, noise and varying alpha; "b" has runs longer than 255. */
inline const std::vector<TestImage> kImages = {
    {"a", 10, 4,
     [](int x, int y) -> uint32_t {
       switch (y) {
         case 0: return x < 5 ? 0xFF102030u : noise(x, y);
         case 1: return (0x80u + x) << 24 | (x * 25u) << 16 | (y * 40u) << 8 | (200u - x * 10u);
         case 2: return (x / 2) % 2 ? 0xC0F0E0D0u : 0x40010203u;
         default: return noise(x, y);
       }
     }},
    {"b", 262, 2,
     [](int x, int y) -> uint32_t {
       if (y == 0) return 0xFF4080C0u;
       return (x / 2) % 2 ? 0x80FFFFFFu : 0x20000000u;
     }},
};

/* The input file for a format: indexed with the format's palette size for
   the palette formats, 32-bit otherwise. */
inline std::vector<uint8_t> inputFor(int code, const TestImage& image) {
  const int paletteBits = code == 6 || code == 12 ? 8 : code == 7 ? 4 : code == 8 ? 1 : 0;
  if (paletteBits == 0) return makeTrueColourBmp(image.width, image.height, 32, image.colourAt);
  std::vector<uint32_t> palette;
  for (int k = 0; k < (1 << paletteBits); ++k) {
    palette.push_back(static_cast<uint32_t>(k * 37 % 256) << 16 |
                      static_cast<uint32_t>(255 - k) << 8 | static_cast<uint32_t>(k * 11 % 256));
  }
  const int mask = (1 << paletteBits) - 1;
  return makeIndexedBmp(image.width, image.height, paletteBits, palette, [&](int x, int y) {
    return static_cast<uint8_t>((image.colourAt(x, y) >> 3) & static_cast<uint32_t>(mask));
  });
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

inline int runShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace client_support
