/* Graphics-image-class packer: class tables, value extraction and the row
   walk that feeds the bit packer. */
#include "image_class.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "format_table.h"
#include "messages.h"
#include "pixel_support.h"

namespace {

// The classes for 1, 4 and 8 bits have no row in kSourceClasses, so packClassImage refuses them
// even though classOfBitCount succeeds.
struct ClassOfBitCount {
  int32_t bitCount;
  int32_t imageClass;
};
constexpr ClassOfBitCount kBitCountClasses[] = {
    {1, 4108}, {4, 16396}, {8, 32780}, {24, 15}, {32, 1}};

/* Unit in pixelUnit encoding (bytes, or bits << 8); 0: the class has none. */
struct ClassUnit {
  int32_t imageClass;
  // For example, 3 means three whole bytes, while 0x400 is 4 << 8, four bits. A stored 0 makes
  // classUnit answer as if the class were unknown.
  int32_t unit;
};
constexpr ClassUnit kClassUnits[] = {
    {1, 4},     {3, 2},          {5, 2},           {11, 1},     {13, 0x100},
    {14, 0x400}, {15, 3},        {22, 0},          {64, 4},     {68, 2},
    {4108, 0x100}, {16396, 0x400}, {32780, 1}, {65538, 2},
};

/* The classes the packer reads from: where the 8-bit value of a pixel lies. */
struct SourceClass {
  int32_t imageClass;
  int32_t bytesPerPixel;
  bool alphaByte;  /* byte 3; otherwise the luminance of bytes 0-2 (blue, green, red) */
};
// Classes 1 and 64 describe the same four-byte pixel read in two ways, which lets packClassImage
// repeat a pass on the luminance without a new walk.
constexpr SourceClass kSourceClasses[] = {{1, 4, true}, {15, 3, false}, {64, 4, false}};
constexpr int32_t kLuminanceOf32BitClass = 64;

struct TargetClass {
  int32_t imageClass;
  int32_t bits;
};
constexpr TargetClass kTargetClasses[] = {{11, 8}, {14, 4}, {13, 1}};

// Linear search shared by the class tables. It is constexpr so that classesFitTheRows can run it
// at compile time; the result points into the table, or is null when no row matches.
template <typename Row, size_t N>
constexpr const Row* findRow(const Row (&table)[N], int32_t imageClass) {
  for (const Row& row : table) {
    if (row.imageClass == imageClass) return &row;
  }
  return nullptr;
}

/* A format row's class, where it has a unit, stores as the row's geometry
   does (palette classes: the bits of one index); each packed alpha row names
   a target class of its width. */
constexpr bool classesFitTheRows() {
  for (const FormatRow& format : kFormatRows) {
    if (format.imageClass == 0) continue;
    const ClassUnit* unit = findRow(kClassUnits, format.imageClass);
    if (unit == nullptr) return false;
    // A palette format is measured by one index: 8 bits give 1 (a whole byte), 4 bits give 4 << 8
    // = 0x400. Other formats use their pixelUnit unchanged.
    const int32_t expected = format.group != kGroupPalette ? format.pixelUnit
                             : format.indexBits == 8     ? 1
                                                         : format.indexBits << 8;
    // A unit of 0 passes here because such a class is legal in a format row; classUnit turns it
    // down at run time.
    if (unit->unit != 0 && unit->unit != expected) return false;
    if (format.group != kGroupPacked) continue;
    const TargetClass* target = findRow(kTargetClasses, format.imageClass);
    // The target width is in bits, so a pixelUnit of 1 byte must match 8, and 0x400 >> 8 must
    // match 4.
    if (target == nullptr || target->bits != (format.pixelUnit == 1 ? 8 : format.pixelUnit >> 8)) return false;
  }
  return true;
}
static_assert(classesFitTheRows());

uint32_t valueOf(const SourceClass& sourceClass, const uint8_t* pixel) {
  if (sourceClass.alphaByte) return pixel[3];
  return luminanceOf((uint32_t{pixel[2]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[0]);
}

// The order of y0 and y1 is deliberately left open: a bottom-up walk has y0 above y1. planWalk
// checks that order against the sign of the pitch.
bool rectInside(const PixelRect& rect, int32_t width, int32_t height) {
  return rect.x0 >= 0 && rect.x0 <= rect.x1 && rect.x1 < width && rect.y0 >= 0 && rect.y0 < height &&
         rect.y1 >= 0 && rect.y1 < height;
}

/* A checked walk: which rows are visited, in which direction, and the target
   window of each row relative to the row start. */
struct PackWalk {
  int32_t rows;
  int32_t sourceStep;   /* +1 or -1 rows */
  int32_t targetStep;
  int64_t windowStart;  /* bytes */
  int64_t windowEnd;
};

// Every bound is settled here before packPass touches memory. On false, walk may be only partly
// filled and must not be used.
bool planWalk(const ImageView& sourceView, const TargetView& targetView, const PixelRect& sourceRect,
              const PixelRect& targetRect, int32_t bytesPerPixel, int32_t bits, PackWalk& walk) {
  if (sourceView.base == nullptr || targetView.base == nullptr || sourceView.pitch == 0 ||
      targetView.pitch == 0 || !rectInside(sourceRect, sourceView.width, sourceView.height)) {
    return false;
  }
  walk.sourceStep = sourceView.pitch < 0 ? -1 : 1;
  walk.targetStep = targetView.pitch < 0 ? -1 : 1;
  // The rows must run the way the pitch points. With y0 = 9, y1 = 0 and a negative pitch, (0 - 9)
  // * -1 = 9 is accepted; a positive pitch gives -9 and is refused. A single row passes either
  // way.
  if ((sourceRect.y1 - sourceRect.y0) * walk.sourceStep < 0) return false;
  walk.rows = std::abs(sourceRect.y1 - sourceRect.y0) + 1;
  // The target rectangle's y1 plays no part: the number of source rows decides where the target
  // walk ends, so that last row is what gets checked against the view.
  const int64_t targetLastRow =
      targetRect.y0 + static_cast<int64_t>(walk.rows - 1) * walk.targetStep;
  if (targetRect.x0 < 0 || targetRect.x0 > targetRect.x1 || targetRect.x1 >= targetView.width ||
      targetRect.y0 < 0 || targetRect.y0 >= targetView.height || targetLastRow < 0 ||
      targetLastRow >= targetView.height) {
    return false;
  }
  // Byte bounds of the window, the end being exclusive. With 4 bits, x0 = 0 and x1 = 6, the start
  // is 0 and the end is 24 / 8 + 1 = 4, so bytes 0 to 3 may be written.
  walk.windowStart = static_cast<int64_t>(bits) * targetRect.x0 / 8;
  walk.windowEnd = static_cast<int64_t>(bits) * targetRect.x1 / 8 + 1;
  // Both rows must fit their pitch, or reads and writes would run into the neighbouring row. For
  // x1 = 99 at 3 bytes per pixel the source pitch must be at least 300.
  return (sourceRect.x1 + int64_t{1}) * bytesPerPixel <= std::llabs(sourceView.pitch) &&
         walk.windowEnd <= std::llabs(targetView.pitch);
}

/* One pass over the picture; uniformAlpha tells whether every alpha read
   equalled the first. Returns 0 or 1041. */
int packPass(const ImageView& sourceView, const TargetView& targetView, const PixelRect& sourceRect,
             const PixelRect& targetRect, const SourceClass& sourceClass, int32_t bits, BitOrder order,
             const PackWalk& walk, bool& uniformAlpha) {
  // Rows are addressed with the absolute pitch because base is row 0 in memory; the direction
  // lives only in the walk's steps. Using the signed pitch as well would apply it twice.
  const int64_t sourcePitch = std::llabs(sourceView.pitch);
  const int64_t targetPitch = std::llabs(targetView.pitch);
  // Kept outside the row loop, so the comparison spans the whole picture and not just one row.
  bool firstSeen = false;
  uint32_t firstAlpha = 0;
  uniformAlpha = true;

  BitPacker packer;
  startPacking(packer, 8, bits, order);
  for (int32_t r = 0; r < walk.rows; ++r) {
    const uint8_t* pixel = sourceView.base +
                           (sourceRect.y0 + int64_t{r} * walk.sourceStep) * sourcePitch +
                           int64_t{sourceRect.x0} * sourceClass.bytesPerPixel;
    uint8_t* targetRow =
        targetView.base + (targetRect.y0 + int64_t{r} * walk.targetStep) * targetPitch;
    int code = startRow(packer, targetRow + walk.windowStart, targetRow + walk.windowEnd);
    // The source rectangle sets how many values are put. A code other than kResultOk from startRow
    // or putValue ends the row, and the check after the loop then ends the pass.
    for (int32_t x = sourceRect.x0; code == kResultOk && x <= sourceRect.x1; ++x) {
      const uint32_t value = valueOf(sourceClass, pixel);
      pixel += sourceClass.bytesPerPixel;
      // For luminance classes uniformAlpha simply stays true, so it has meaning only when
      // alphaByte is set.
      if (sourceClass.alphaByte) {
        if (!firstSeen) {
          firstSeen = true;
          firstAlpha = value;
        } else if (value != firstAlpha) {
          uniformAlpha = false;
        }
      }
      code = putValue(packer, value);
    }
    // Both exits go through finishPacking, which is handed the current code and supplies the
    // result of the pass.
    if (code != kResultOk) return finishPacking(packer, code);
  }
  return finishPacking(packer, kResultOk);
}

}  // namespace

int classOfBitCount(int32_t bitCount, int32_t& imageClass) {
  for (const ClassOfBitCount& row : kBitCountClasses) {
    if (row.bitCount == bitCount) {
      imageClass = row.imageClass;
      return kResultOk;
    }
  }
  return kResultRefused;
}

int classOfFormat(int32_t format, int32_t& imageClass) {
  const FormatRow* row = formatInfo(format);
  // Class 0 in a format row marks a format without a class. As in the other lookups, the output
  // argument is left untouched on failure.
  if (row == nullptr || row->imageClass == 0) return kResultRefused;
  imageClass = row->imageClass;
  return kResultOk;
}

int classUnit(int32_t imageClass, int32_t& unit) {
  const ClassUnit* row = findRow(kClassUnits, imageClass);
  if (row == nullptr || row->unit == 0) return kResultClassWithoutUnit;
  unit = row->unit;
  return kResultOk;
}

uint8_t luminanceOf(uint32_t pixel) {
  const double luma = pixel_support::weightedLuma((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  // The fraction is dropped, not rounded: 200.9 becomes 200. Clamping precedes the cast because
  // converting an out-of-range double to uint8_t is undefined.
  const double truncated = std::trunc(luma);
  return static_cast<uint8_t>(truncated < 0 ? 0 : truncated > 255 ? 255 : truncated);
}

uint32_t rescaleBits(uint32_t value, int32_t fromBits, int32_t toBits) {
  // This guard also keeps the shifts defined: past it the two widths differ and lie in 1 .. 32, so
  // no shift reaches 32.
  if (fromBits == toBits || fromBits < 1 || fromBits > 32 || toBits < 1 || toBits > 32) return value;
  if (toBits < fromBits) return value >> (fromBits - toBits);
  uint32_t widened = value << (toBits - fromBits);
  // Each round copies the pattern fromBits further down until nothing is left. Widening 101 from 3
  // to 8 bits starts as 10100000, gains 00010100 and then 00000010, and ends as 10110110. The
  // value must fit in fromBits.
  for (uint32_t repeat = widened >> fromBits; repeat != 0; repeat >>= fromBits) widened |= repeat;
  return widened;
}

int packClassImage(const ImageView& sourceView, const TargetView& targetView,
                   const PixelRect& sourceRect, const PixelRect& targetRect, int32_t sourceClass,
                   int32_t targetClass, uint32_t options) {
  const SourceClass* source = findRow(kSourceClasses, sourceClass);
  const TargetClass* target = findRow(kTargetClasses, targetClass);
  if (source == nullptr || target == nullptr) return kResultRefused;
  PackWalk walk;
  if (!planWalk(sourceView, targetView, sourceRect, targetRect, source->bytesPerPixel, target->bits,
                walk)) {
    return kResultRefused;
  }
  const BitOrder order = (options & kPackLittleBitOrder) != 0 ? BitOrder::kLittle : BitOrder::kBig;

  bool uniformAlpha = false;
  // The alpha is packed and tested in the same pass, so a picture with varying alpha is read only
  // once.
  int code = packPass(sourceView, targetView, sourceRect, targetRect, *source, target->bits, order,
                      walk, uniformAlpha);
  /* A uniform alpha carries no shape: the plane gets the grey levels instead. */
  if (code == kResultOk && source->alphaByte && uniformAlpha) {
    // The same walk and bit width make this pass overwrite the windows the first one filled. The
    // walk stays valid because class 64 also has 4 bytes per pixel. A one-pixel picture counts as
    // uniform and comes here too.
    code = packPass(sourceView, targetView, sourceRect, targetRect,
                    *findRow(kSourceClasses, kLuminanceOf32BitClass), target->bits, order, walk,
                    uniformAlpha);
  }
  return code;
}

int convertWithImageClass(const SourceBitmapInfo& source, const RowGeometry& geometry,
                          bool littleBitOrder, const uint8_t* fileBytes, size_t fileSize,
                          uint8_t* pixelBuffer, size_t pixelBufferSize, int32_t& convertedSize) {
  int32_t sourceClass = 0;
  int32_t targetClass = 0;
  int32_t unit = 0;
  int code = classOfBitCount(source.bitCount, sourceClass);
  if (code == kResultOk) code = classOfFormat(geometry.format, targetClass);
  // Called for its refusal: a class without a unit stops here with its own code, before
  // convertedSize or the buffer is touched.
  if (code == kResultOk) code = classUnit(targetClass, unit);
  if (code != kResultOk) return code;

  /* Sizes come from the file: the whole pixel area and the whole plane must
     exist before anything is read or written. */
  if (source.width < 1 || source.height < 1 || fileBytes == nullptr || pixelBuffer == nullptr ||
      source.pixelOffset > fileSize) {
    return kResultRefused;
  }
  const int64_t area = bytes::checkedProduct(source.height, source.stride);
  const int64_t planeSize = bytes::checkedProduct(source.height, geometry.rowBytes);
  // The subtraction cannot wrap, since pixelOffset was checked against fileSize above. The
  // INT32_MAX limit protects the later cast to convertedSize.
  if (area < 0 || static_cast<uint64_t>(area) > fileSize - source.pixelOffset || planeSize < 0 ||
      planeSize > INT32_MAX || static_cast<uint64_t>(planeSize) > pixelBufferSize) {
    return kResultRefused;
  }

  /* The first row visited is the last one stored: the top of the picture. */
  const ImageView sourceView = {fileBytes + source.pixelOffset, source.width, source.height,
                                -source.stride};
  // y0 is the higher row to agree with the negative pitch, as planWalk demands. With three rows,
  // source rows 2, 1, 0 become target rows 0, 1, 2.
  const PixelRect sourceRect = {0, source.height - 1, source.width - 1, 0};
  const TargetView targetView = {pixelBuffer, geometry.rowUnits, source.height, geometry.rowBytes};
  // The rectangle stops at outputWidth while the view is rowUnits wide, so the window leaves out
  // whole padding bytes.
  const PixelRect targetRect = {0, 0, geometry.outputWidth - 1, source.height - 1};

  // Set before packing, so it holds the plane size even when packClassImage then returns an error.
  convertedSize = static_cast<int32_t>(planeSize);
  // Must come before packing: bytes outside the windows are not written afterwards and keep this
  // zero.
  std::memset(pixelBuffer, 0, static_cast<size_t>(planeSize));
  return packClassImage(sourceView, targetView, sourceRect, targetRect, sourceClass, targetClass,
                        littleBitOrder ? kPackLittleBitOrder : 0);
}
