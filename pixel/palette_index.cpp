/* Palette index conversion: nearest-entry search behind a memo of exact
   colours, indices packed most significant bits first. */
#include "palette_index.h"

#include <array>
#include <climits>

#include "format_table.h"
#include "messages.h"
#include "pixel_support.h"

namespace {

/* Pictures repeat colours: a memo of recent colours spares most of the linear
   searches. Two ways per set keep two colours whose hashes meet from evicting
   each other. The search is pure, so a hit gives the answer the search would. */
class NearestEntryMemo {
 public:
  NearestEntryMemo(const RasterColor* entries, int32_t count) : entries_(entries), count_(count) {
    for (Set& set : sets_) set = {{kEmpty, kEmpty}, {0, 0}, 0};
  }

  int32_t lookup(uint32_t rgb) {
    Set& set = sets_[(rgb * 2654435761u) >> (32 - kSetBits)];
    if (set.keys[0] == rgb) return set.indices[0];
    if (set.keys[1] == rgb) return set.indices[1];
    const RasterColor color = {static_cast<int32_t>(rgb >> 16), static_cast<int32_t>((rgb >> 8) & 0xFF),
                               static_cast<int32_t>(rgb & 0xFF), 0};
    const int32_t index = findNearestPaletteEntry(color, 24, entries_, count_);
    set.keys[set.next] = rgb;
    set.indices[set.next] = static_cast<uint8_t>(index);
    set.next ^= 1;
    return index;
  }

 private:
  static constexpr int kSetBits = 11;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  /* no 24-bit colour */
  struct Set {
    uint32_t keys[2];
    uint8_t indices[2];
    uint8_t next;  /* the way replaced on the next miss */
  };
  const RasterColor* entries_;
  int32_t count_;
  std::array<Set, 1u << kSetBits> sets_;
};

int32_t sourcePixelSize(int32_t bitCount) {
  return bitCount == 32 ? 4 : bitCount == 24 ? 3 : 0;
}

}  // namespace

int32_t findNearestPaletteEntry(RasterColor color, int32_t bitCount, const RasterColor* entries,
                                int32_t count) {
  /* 64-bit distances: entries are plain integers, not necessarily 8-bit. */
  auto square = [](int64_t d) { return d * d; };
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
  if (width <= 0 || height <= 0) return failure(kResultOk);
  if (bytes::checkedProduct(width, height) > INT32_MAX) return failure(kResultRefused);
  if (!source.holdsRows(static_cast<int64_t>(width) * pixelSize, true) || out == nullptr) {
    return failure(kMsgFileSizeSmall);
  }

  NearestEntryMemo memo(palette, row->paletteEntries);
  const int32_t indexBits = row->indexBits;
  const int32_t perByte = 8 / indexBits;
  uint8_t* cursor = out;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* src = source.row(i);
    uint32_t packed = 0;
    int32_t pending = 0;
    for (int32_t j = 0; j < width; ++j, src += pixelSize) {
      const uint32_t rgb = (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
      packed = (packed << indexBits) | static_cast<uint32_t>(memo.lookup(rgb));
      if (++pending == perByte) {
        *cursor++ = static_cast<uint8_t>(packed);
        packed = 0;
        pending = 0;
      }
    }
    /* a partly filled byte is completed with zero bits on the right */
    if (pending != 0) *cursor++ = static_cast<uint8_t>(packed << (8 - pending * indexBits));
  }
  written = static_cast<int32_t>(cursor - out);
  return {};
}
