/* Unit layouts and plane extents, read from the format rows. */
#include "plane_shape.h"

#include <iterator>

namespace {

/* Indexed by PrintUnit. A 32-bit value is converted as two 16-bit halves,
   the high half first; a palette entry is stored A, R, G, B, the value
   0xAARRGGBB most significant byte first; RGB888+A8 lists bits 0-23 only; a
   24-bit unit is stored low byte first. */
constexpr UnitLayout kUnitLayouts[] = {
    {{0, {0, 0, 0, 0}}, 0, true},       /* kNone */
    {{2, {0, 8, 0, 0}}, 2, false},      /* kUnit16 */
    {{4, {16, 24, 0, 8}}, 4, false},    /* kUnit32 */
    {{4, {16, 24, 0, 8}}, 3, false},    /* kUnit24Of32 */
    {{4, {0, 8, 16, 24}}, 4, true},     /* kYuvPair: U Y1 V Y2 */
    {{1, {0, 0, 0, 0}}, 1, true},       /* kByte */
    {{4, {24, 16, 8, 0}}, 4, false},    /* kPaletteEntry32 */
    {{3, {0, 8, 16, 0}}, 3, false},     /* kUnit24 */
};
// Rows are found by the enumerator's value, so a new PrintUnit without a row here stops the build;
// the order of the rows is not checked.
static_assert(std::size(kUnitLayouts) == static_cast<size_t>(PrintUnit::kCount));

// The most bytes a plane may hold is 4294967295, so a plane of exactly 4 GiB is already refused.
constexpr uint64_t kLargestPlane = UINT32_MAX;

Result refuse(const char* cause) { return failure(kResultRefused, {}, cause); }

}  // namespace

// The index is not checked: unit must be below PrintUnit::kCount.
const UnitLayout& unitLayoutOf(PrintUnit unit) { return kUnitLayouts[static_cast<size_t>(unit)]; }

PlaneLayout listedLayout(int32_t byteOrder) {
  return byteOrder == 0 ? PlaneLayout::kListedBig : PlaneLayout::kListedLittle;
}

UnitShifts unitShiftsIn(const UnitLayout& unit, PlaneLayout layout) {
  if (layout == PlaneLayout::kConverted || unit.listedAsConverted) return unit.converted;
  UnitShifts shifts{unit.listedBytes, {0, 0, 0, 0}};
  for (uint32_t i = 0; i < unit.listedBytes; ++i) {
    // The place of byte i counted from the least significant byte: three listed bytes get the
    // shifts 16, 8, 0 in the big layout and 0, 8, 16 in the little one.
    const uint32_t significance = layout == PlaneLayout::kListedBig ? unit.listedBytes - 1 - i : i;
    shifts.shift[i] = static_cast<uint8_t>(8 * significance);
  }
  return shifts;
}

Result imageShapeOf(const ConvertedImage& image, PlaneLayout layout, ImageShape& shape) {
  const FormatRow* row = formatInfo(image.format);
  if (row == nullptr) return refuse("unknown format code");
  if (row->printUnit == PrintUnit::kNone) return refuse("the format has no image plane");
  if (image.width < 1 || image.height < 1) return refuse("the picture is empty");
  const uint64_t width = static_cast<uint64_t>(image.width);
  const uint64_t height = static_cast<uint64_t>(image.height);
  const UnitLayout& bytes = unitLayoutOf(PrintUnit::kByte);
  const bool converted = layout == PlaneLayout::kConverted;
  switch (row->group) {
    case kGroupPalette: {
      const UnitLayout& entry = unitLayoutOf(row->printUnit);
      const uint64_t rowBytes = (width * static_cast<uint64_t>(row->indexBits) + 7) / 8;
      shape = {&entry, static_cast<uint64_t>(row->paletteTableBytes), &bytes, rowBytes, rowBytes * height};
      break;
    }
    case kGroupPacked: {
      const uint64_t rowBytes = static_cast<uint64_t>(image.rowBytes < 0 ? 0 : image.rowBytes);
      if (rowBytes * 8 < width * static_cast<uint64_t>(unitBits(row->pixelUnit))) {
        return refuse("the packed rows are shorter than the picture");
      }
      shape = {nullptr, 0, &bytes, rowBytes, rowBytes * height};
      break;
    }
    default: {
      /* A YUV unit holds a pixel pair; rowUnits counts pixels there too. */
      const UnitLayout& unit = unitLayoutOf(row->printUnit);
      const uint64_t pixelsPerUnit = row->printUnit == PrintUnit::kYuvPair ? 2 : 1;
      if (image.rowUnits < image.width) return refuse("the rows are shorter than the picture");
      const uint64_t convertedRow = static_cast<uint64_t>(image.rowUnits) * static_cast<uint64_t>(row->pixelUnit);
      const uint64_t units = convertedRow * height / unit.converted.bytes;
      if (pixelsPerUnit == 2 && (width & 1) != 0) return refuse("YUV 4:2:2 needs an even width");
      const uint64_t unitBytes = converted ? unit.converted.bytes : unit.listedBytes;
      shape = {nullptr, 0, &unit, convertedRow / unit.converted.bytes * unitBytes, units * unitBytes};
      if (converted || unit.listedAsConverted) shape.rowBytes = convertedRow;
      break;
    }
  }
  if (shape.total() > kLargestPlane) return refuse("the image plane exceeds 4 GiB");
  return {};
}

// A negative side gives 0, because the cast to 64 bits would turn it into a huge size.
uint64_t alphaPlaneBytes(const ConvertedImage& image) {
  if (image.width < 0 || image.height < 0) return 0;
  return static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
}
