/* Packed alpha planes: the value rule and the bit packing of each row. */
#include "alpha_plane.h"

#include <algorithm>
#include <cmath>

#include "bytes.h"
#include "format_table.h"
#include "messages.h"
#include "pixel_support.h"

namespace {

constexpr int32_t kAlphaByte = 3;

/* Bits per value of a packed plane format, 0 for every other format. */
int32_t packedBits(int32_t format) {
  const FormatRow* row = formatInfo(format);
  return row != nullptr && row->group == kGroupPacked ? unitBits(row->pixelUnit) : 0;
}

constexpr bool packedBitsDivideAByte() {
  for (const FormatRow& row : kFormatRows) {
    if (row.group == kGroupPacked && 8 % unitBits(row.pixelUnit) != 0) return false;
  }
  return true;
}
static_assert(packedBitsDivideAByte(), "a packed value never straddles two bytes");

/* pixel: blue, green, red; the weighted sum truncated. */
uint8_t luminanceOf(const uint8_t* pixel) {
  const double luma = std::trunc(pixel_support::weightedLuma(pixel[2], pixel[1], pixel[0]));
  return static_cast<uint8_t>(std::clamp(luma, 0.0, 255.0));
}

bool alphaVaries(const Raster& source) {
  const uint8_t first = source.row(0)[kAlphaByte];
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = source.row(y);
    for (int32_t x = 0; x < source.width; ++x) {
      if (row[int64_t{x} * 4 + kAlphaByte] != first) return true;
    }
  }
  return false;
}

/* What each pixel's value is for one source: the rule with the "when the
   alpha varies" resolved. */
enum class Value : uint8_t { kAlpha, kOpaque, kLuminance, kInvertedLuminance };

Value valueRule(const Raster& source, Coverage coverage) {
  const bool alphaBytes = source.bitsPerPixel == 32;
  switch (coverage) {
    case Coverage::kAlpha: return alphaBytes ? Value::kAlpha : Value::kOpaque;
    case Coverage::kLuminance: return Value::kLuminance;
    case Coverage::kInvertedLuminance: return Value::kInvertedLuminance;
    case Coverage::kAlphaElseInk:
      return alphaBytes && alphaVaries(source) ? Value::kAlpha : Value::kInvertedLuminance;
    case Coverage::kAlphaElseLuminance: break;
  }
  return alphaBytes && alphaVaries(source) ? Value::kAlpha : Value::kLuminance;
}

template <Value rule>
uint8_t valueOf(const uint8_t* pixel) {
  if constexpr (rule == Value::kAlpha) return pixel[kAlphaByte];
  if constexpr (rule == Value::kOpaque) return 0xFF;
  if constexpr (rule == Value::kLuminance) return luminanceOf(pixel);
  if constexpr (rule == Value::kInvertedLuminance) return static_cast<uint8_t>(0xFF - luminanceOf(pixel));
}

/* The plane's rows by one rule: an instance per rule, so that the pixel
   loop picks no rule. The plane is zero-filled, the rows checked. */
template <Value rule>
void packRows(const Raster& source, const RowGeometry& geometry, int32_t bits, bool littleBitOrder, uint8_t* plane) {
  const int32_t bytesPerPixel = source.bitsPerPixel / 8;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* pixel = source.row(y);
    uint8_t* row = plane + int64_t{y} * geometry.rowBytes;
    for (int64_t bit = 0; bit < int64_t{source.width} * bits; bit += bits, pixel += bytesPerPixel) {
      const uint32_t value = valueOf<rule>(pixel) >> (8 - bits);
      const int64_t shift = littleBitOrder ? bit % 8 : 8 - bits - bit % 8;
      row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | value << shift);
    }
  }
}

template <Value rule>
void valueRows(const Raster& source, uint8_t* out) {
  const int32_t bytesPerPixel = source.bitsPerPixel / 8;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* pixel = source.row(y);
    for (int32_t x = 0; x < source.width; ++x, pixel += bytesPerPixel) *out++ = valueOf<rule>(pixel);
  }
}

/* The instances, indexed by Value. */
constexpr void (*kPackRows[])(const Raster&, const RowGeometry&, int32_t, bool, uint8_t*) = {
    packRows<Value::kAlpha>, packRows<Value::kOpaque>, packRows<Value::kLuminance>,
    packRows<Value::kInvertedLuminance>};
constexpr void (*kValueRows[])(const Raster&, uint8_t*) = {valueRows<Value::kAlpha>, valueRows<Value::kOpaque>,
                                                           valueRows<Value::kLuminance>,
                                                           valueRows<Value::kInvertedLuminance>};
static_assert(std::size(kPackRows) == static_cast<size_t>(Value::kInvertedLuminance) + 1 &&
              std::size(kValueRows) == std::size(kPackRows));

/* The source's rows lie in its span and its bit count is one the rule reads. */
bool sourceReadable(const Raster& source) {
  const int64_t rowRead = int64_t{source.width} * (source.bitsPerPixel / 8);
  const int64_t step = source.stride < 0 ? -source.stride : source.stride;
  return (source.bitsPerPixel == 24 || source.bitsPerPixel == 32) && source.width >= 1 && source.height >= 1 &&
         rowRead <= step && source.holdsRows(rowRead, true);
}

}  // namespace

Result packAlphaPlane(const Raster& source, const RowGeometry& geometry, Coverage coverage, bool littleBitOrder,
                      std::span<uint8_t> plane) {
  const int32_t bits = packedBits(geometry.format);
  /* Sizes come from the file: every row read and written must lie inside
     its row and its buffer before anything is touched. */
  const int64_t planeSize = bytes::checkedProduct(source.height, geometry.rowBytes);
  const int64_t packedRowBytes = (int64_t{source.width} * bits + 7) / 8;
  if (bits == 0 || !sourceReadable(source) || packedRowBytes > geometry.rowBytes || planeSize < 0 ||
      static_cast<uint64_t>(planeSize) > plane.size()) {
    return failure(kResultRefused);
  }

  std::fill_n(plane.begin(), planeSize, uint8_t{0});
  kPackRows[static_cast<size_t>(valueRule(source, coverage))](source, geometry, bits, littleBitOrder, plane.data());
  return {};
}

Result alphaPlaneValues(const Raster& source, Coverage coverage, std::vector<uint8_t>& values) {
  if (!sourceReadable(source)) return failure(kResultRefused);
  values.resize(static_cast<size_t>(source.width) * static_cast<size_t>(source.height));
  kValueRows[static_cast<size_t>(valueRule(source, coverage))](source, values.data());
  return {};
}
