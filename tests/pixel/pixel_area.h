/* Test fixtures: the pixel area of a BMP file in memory, laid out bottom-up
   with padded rows behind a dummy header, and the stdout of a call. */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"
#include "source_header.h"

/* Pixels as 0xAARRGGBB; an 8-bit source stores only the alpha byte. */
using PixelRows = std::vector<std::vector<uint32_t>>;

struct PixelArea {
  SourceBitmapInfo source;
  std::vector<uint8_t> file;  /* header filler, then the rows, last row first */

  const uint8_t* pixels() const { return file.data() + source.pixelOffset; }
  const uint8_t* end() const { return file.data() + file.size(); }
};

inline constexpr uint32_t kHeaderFiller = 54;
inline constexpr uint8_t kRowPadding = 0xCD;  /* never a pixel value the tests expect */

/* rowsTopDown[0] is the top row of the picture. */
inline PixelArea makePixelArea(int16_t bitCount, const PixelRows& rowsTopDown) {
  PixelArea area = {};
  const int32_t height = static_cast<int32_t>(rowsTopDown.size());
  const int32_t width = height > 0 ? static_cast<int32_t>(rowsTopDown[0].size()) : 0;
  const int32_t bytesPerPixel = bitCount / 8;
  area.source.valid = 1;
  area.source.width = width;
  area.source.height = height;
  area.source.stride = (bitCount * width / 8 + 3) / 4 * 4;
  area.source.bottomUp = 1;
  area.source.bitCount = bitCount;
  area.source.pixelOffset = kHeaderFiller;
  area.file.assign(kHeaderFiller, 0);
  for (int32_t r = height - 1; r >= 0; --r) {
    std::vector<uint8_t> row(static_cast<size_t>(area.source.stride), kRowPadding);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = rowsTopDown[static_cast<size_t>(r)][static_cast<size_t>(x)];
      uint8_t* at = row.data() + x * bytesPerPixel;
      if (bytesPerPixel == 1) {
        at[0] = static_cast<uint8_t>(p >> 24);
        continue;
      }
      at[0] = static_cast<uint8_t>(p);
      at[1] = static_cast<uint8_t>(p >> 8);
      at[2] = static_cast<uint8_t>(p >> 16);
      if (bytesPerPixel == 4) at[3] = static_cast<uint8_t>(p >> 24);
    }
    area.file.insert(area.file.end(), row.begin(), row.end());
  }
  area.source.fileSize = static_cast<uint32_t>(area.file.size());
  return area;
}

/* The area's rows as the converters read them (as its source describes
   them), the file cut short by cut bytes. */
inline Raster rasterOf(const PixelArea& area, size_t cut = 0) {
  Raster raster;
  const size_t offset = std::min<size_t>(area.source.pixelOffset, area.file.size());
  const size_t end = area.file.size() - std::min(cut, area.file.size());
  viewBottomUp(raster, area.file.data() + offset, end > offset ? end - offset : 0, area.source.width,
               area.source.height, area.source.bitCount, area.source.stride);
  return raster;
}

/* One row of `width` copies of a pixel, `height` times. */
inline PixelRows uniformRows(int32_t width, int32_t height, uint32_t pixel) {
  return PixelRows(static_cast<size_t>(height), std::vector<uint32_t>(static_cast<size_t>(width), pixel));
}

template <typename Call>
std::string stdoutOf(Call&& call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}
