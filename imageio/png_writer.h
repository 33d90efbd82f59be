/* PNG output with libpng: 8-bit RGBA pixels (R, G, B, A per pixel, rows
   top-down, width x 4 bytes each) encoded into a byte vector, or written as a
   whole file through an OutputFile (a temporary file renamed into place).
   The libpng handles are released on every path. Failures are false with a
   cause for the caller to report; nothing here prints. */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/* png receives the whole file; false with cause for a size of 0 or over
   libpng's limits, pixels shorter than width x height x 4, or a libpng error. */
bool encodePng(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png,
               std::string& cause);

/* encodePng, then writeWholeFile(target, ...). */
bool writePngFile(const std::string& target, std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                  std::string& cause);
