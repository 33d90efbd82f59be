/* Palette index conversion: nearest-entry search behind a memo of exact
   colours, indices packed most significant bits first. */
#include "palette_index.h"

#include <climits>

#include "format_table.h"
#include "messages.h"
#include "nearest_memo.h"
#include "pixel_support.h"

namespace {

// Bytes per source pixel; 0 marks a bit depth that convertPalettePixels turns away.
int32_t sourcePixelSize(int32_t bitCount) {
  return bitCount == 32 ? 4 : bitCount == 24 ? 3 : 0;
}

}  // namespace

int32_t findNearestPaletteEntry(RasterColor color, int32_t bitCount, const RasterColor* entries,
                                int32_t count) {
  /* 64-bit distances: entries are plain integers, not necessarily 8-bit. */
  auto square = [](int64_t d) { return d * d; };
  // Only a distance strictly below this start can win, and if none does the result stays entry 0.
  // With 8-bit channels the largest possible distance is 4 x 255 x 255 = 260100, so there every
  // entry competes.
  int64_t best = INT32_MAX;
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    const RasterColor& entry = entries[i];
    int64_t d = square(int64_t{color.red} - entry.red) + square(int64_t{color.green} - entry.green) +
                square(int64_t{color.blue} - entry.blue);
    if (bitCount != 24) d += square(int64_t{color.alpha} - entry.alpha);
    if (d < best) {
      result = i;
      best = d;
      if (d == 0) break;  /* nothing later can be strictly nearer */
    }
  }
  return result;
}

Result convertPalettePixels(const Raster& source, int32_t format, uint8_t* out, const RasterColor* palette, int32_t& written) {
  written = 0;
  const int32_t pixelSize = sourcePixelSize(source.bitsPerPixel);
  if (pixelSize == 0) return failure(kMsgUnsupportedColorFormat);
  const FormatRow* row = formatInfo(format);
  if (row == nullptr || row->group != kGroupPalette) return failure(kMsgUnsupportedConvertFormat);
  const int32_t width = source.width;
  const int32_t height = source.height;
  // An empty picture ends with kResultOk and written still 0, before the product and the row
  // check, which therefore see positive sizes only.
  if (width <= 0 || height <= 0) return failure(kResultOk);
  // An index takes at most one byte, so bounding the pixel count also keeps the byte total within
  // the int32 of written.
  if (bytes::checkedProduct(width, height) > INT32_MAX) return failure(kResultRefused);
  if (!source.holdsRows(static_cast<int64_t>(width) * pixelSize, true) || out == nullptr) {
    return failure(kMsgFileSizeSmall);
  }

  // At most 256 entries, so an index fits the single byte in which the memo keeps it.
  const int32_t count = row->paletteEntries;
  // The answer depends on the colour alone, as the memo requires, and the hint is ignored. Passing
  // 24 as the bit count leaves alpha out of the distance, so the 0 put there has no effect.
  const auto search = [palette, count](uint32_t rgb, int32_t) {
    const RasterColor color = {static_cast<int32_t>(rgb >> 16), static_cast<int32_t>((rgb >> 8) & 0xFF),
                               static_cast<int32_t>(rgb & 0xFF), 0};
    return findNearestPaletteEntry(color, 24, palette, count);
  };
  /* 0xFFFFFFFF is no 24-bit colour */
  NearestEntryMemo memo(search, 0xFFFFFFFFu);
  pixel_support::IndexRowPacker packer(row->indexBits, out);
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* src = source.row(i);
    for (int32_t j = 0; j < width; ++j, src += pixelSize) {
      // Source bytes lie blue, green, red: 0x10, 0x20, 0x30 give the key 0x302010, whose top byte
      // is always 0 and so never equals the memo's empty mark.
      packer.put(static_cast<uint32_t>(memo.lookup((uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0])));
    }
    packer.endRow();
  }
  written = static_cast<int32_t>(packer.end() - out);
  return {};
}

Result packPaletteIndices(std::span<const uint8_t> indices, int32_t width, int32_t height, int32_t format,
                          uint8_t* out, int32_t& written) {
  written = 0;
  const FormatRow* row = formatInfo(format);
  if (row == nullptr || row->group != kGroupPalette) return failure(kMsgUnsupportedConvertFormat);
  const int64_t pixels = bytes::checkedProduct(width, height);
  // The sign tests come before the cast to uint64_t, and the exact size match keeps every subspan
  // below within indices.
  if (width <= 0 || height <= 0 || pixels > INT32_MAX || indices.size() != static_cast<uint64_t>(pixels) ||
      out == nullptr) {
    return failure(kResultRefused);
  }
  // All indices are checked before the first is packed, so a refusal leaves out untouched.
  for (const uint8_t index : indices) {
    if (index >= row->paletteEntries) return failure(kResultRefused);
  }
  pixel_support::IndexRowPacker packer(row->indexBits, out);
  for (int32_t y = 0; y < height; ++y) {
    for (const uint8_t index : indices.subspan(static_cast<size_t>(y) * static_cast<size_t>(width), width)) {
      packer.put(index);
    }
    packer.endRow();
  }
  written = static_cast<int32_t>(packer.end() - out);
  return {};
}
