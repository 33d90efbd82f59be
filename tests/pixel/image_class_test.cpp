/* Packed alpha planes: bit orders, row alignment, alpha versus luminance,
   forced widths, the window check, the class lookups and the refusals. */
#include "image_class.h"

#include <gtest/gtest.h>

#include <vector>

#include "bit_packer.h"
#include "format_codes.h"
#include "pixel_area.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Fill of the plane before a run. Clearing the plane to zero already counts as a write, so the
// tests can tell a refusal before that step from a later one.
constexpr uint8_t kUntouched = 0xEE;

// Meant for values from 0 up and a positive multiple: roundUp(9, 8) is 16 / 8 * 8 = 16. 0 stays 0,
// and a multiple of 1 changes nothing.
int32_t roundUp(int32_t value, int32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

/* Row geometry of the packed formats as the header step works it out. */
RowGeometry packedGeometry(int32_t format, int32_t width, int32_t forcedWidth = 0, int32_t strideAlign = 1) {
  RowGeometry g = {};
  g.format = format;
  g.forcedWidth = forcedWidth;
  g.strideAlign = strideAlign;
  g.outputWidth = forcedWidth != 0 ? forcedWidth : width;
  if (format == kFormatA8) {
    g.pixelUnit = 1;
    // A forced width sets the row length exactly, and strideAlign then has no effect.
    g.rowBytes = forcedWidth != 0 ? forcedWidth : roundUp(width, strideAlign);
    g.rowUnits = g.rowBytes;
    return g;
  }
  const int32_t bits = format == kFormatA4 ? 4 : 1;
  // Units below one byte carry their bit count in the high byte: 4 bits give 0x400, the value
  // classUnit returns for class 14.
  g.pixelUnit = bits << 8;
  // strideAlign counts bytes, hence the factor 8. Four-bit pixels at width 5 with strideAlign 2
  // need 20 bits, rounded up to 32, which makes 4 bytes and 8 units a row. A forced width is
  // rounded just to whole bytes.
  const int32_t rowBits = forcedWidth != 0 ? roundUp(bits * forcedWidth, 8) : roundUp(bits * width, strideAlign * 8);
  g.rowBytes = rowBits / 8;
  g.rowUnits = rowBits / bits;
  return g;
}

// The -1 values survive when the converter gives up before setting them, which tells an early
// refusal from a late one.
struct PackRun {
  int result = -1;
  int32_t convertedSize = -1;
  Bytes plane;  /* rowBytes x height, then a few bytes that must stay untouched */
};

// A negative bufferSize means exactly rowBytes * height. fileCut shortens the file size passed on
// and leaves the bytes in place. Each run also checks that nothing was printed.
PackRun runPacker(const PixelArea& area, const RowGeometry& geometry, bool little, size_t fileCut = 0,
                  int64_t bufferSize = -1) {
  PackRun run;
  const size_t planeSize = bufferSize >= 0 ? static_cast<size_t>(bufferSize)
                                           : static_cast<size_t>(geometry.rowBytes * area.source.height);
  // The packer is told planeSize, so the 4 extra bytes reveal a write past the plane.
  run.plane.assign(planeSize + 4, kUntouched);
  const std::string printed = stdoutOf([&] {
    run.result = convertWithImageClass(area.source, geometry, little, area.file.data(),
                                       area.file.size() - fileCut, run.plane.data(), planeSize,
                                       run.convertedSize);
  });
  EXPECT_EQ(printed, "");
  return run;
}

PackRun runPacker(const PixelArea& area, int32_t format, bool little) {
  return runPacker(area, packedGeometry(format, area.source.width), little);
}

// convertedSize can still be -1 after a refusal, and that offset would point before the vector.
// The max turns it into an empty plane.
Bytes planeOf(const PackRun& run) {
  return {run.plane.begin(), run.plane.begin() + std::max(run.convertedSize, 0)};
}

// The colour is the same in each pixel, so differences in the plane come from alpha. At least one
// alpha in the finished picture must differ from the others, or the packer falls back to
// luminance.
PixelRows alphaRow(const std::vector<uint32_t>& alphas) {
  PixelRows rows(1);
  for (uint32_t a : alphas) rows[0].push_back(a << 24 | 0x123456);
  return rows;
}

// The bits in pixel order are 0 1 0 1 1 1 0 0. With the first pixel in the highest bit that is
// 0x5C, with the first pixel in the lowest bit it is 0x3A.
TEST(ImageClass, OneBitAlphaInBothBitOrders) {
  const PixelArea area = makePixelArea(32, alphaRow({0, 255, 0, 255, 255, 255, 0, 0}));
  EXPECT_EQ(planeOf(runPacker(area, kFormatA1, false)), Bytes{0x5C});
  EXPECT_EQ(planeOf(runPacker(area, kFormatA1, true)), Bytes{0x3A});
}

// The top nibbles 1 and A are kept. The flag decides which half of the byte the first pixel takes.
TEST(ImageClass, FourBitAlphaInBothBitOrders) {
  const PixelArea area = makePixelArea(32, alphaRow({0x12, 0xAB}));
  EXPECT_EQ(planeOf(runPacker(area, kFormatA4, false)), Bytes{0x1A});
  EXPECT_EQ(planeOf(runPacker(area, kFormatA4, true)), Bytes{0xA1});
}

TEST(ImageClass, NinePixelRowsStartOnByteBoundaries) {
  PixelRows rows = alphaRow({255, 255, 255, 255, 255, 255, 255, 255, 255});
  // The second row supplies the differing alphas that keep the packer from using luminance. Its
  // single set pixel is bit 6 (0x40) in one order and bit 1 (0x02) in the other.
  rows.push_back(alphaRow({0, 255, 0, 0, 0, 0, 0, 0, 0})[0]);
  const PixelArea area = makePixelArea(32, rows);
  const PackRun big = runPacker(area, kFormatA1, false);
  const PackRun little = runPacker(area, kFormatA1, true);
  // Nine bits take 2 bytes, so two rows give 4. The seven spare bits of each row are not used by
  // the next one.
  EXPECT_EQ(big.convertedSize, 4);
  EXPECT_EQ(planeOf(big), (Bytes{0xFF, 0x80, 0x40, 0x00}));
  EXPECT_EQ(planeOf(little), (Bytes{0xFF, 0x01, 0x02, 0x00}));
  EXPECT_EQ(big.plane[4], kUntouched);
}

TEST(ImageClass, PlaneRowsComeFromTheTopOfThePicture) {
  const PixelArea area = makePixelArea(32, {{0x10000000}, {0x20000000}, {0x30000000}});
  EXPECT_EQ(planeOf(runPacker(area, kFormatA8, false)), (Bytes{0x10, 0x20, 0x30}));
}

/* red, green, blue, white, black */
const std::vector<uint32_t> kPrimaries = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};

PixelRows primariesWithAlpha(uint32_t alpha) {
  PixelRows rows(1);
  for (uint32_t rgb : kPrimaries) rows[0].push_back(alpha << 24 | rgb);
  return rows;
}

TEST(ImageClass, LuminanceWhereAlphaSaysNothing) {
  // The products are truncated: green is 0.5866 * 255 = 149.58 and gives 149.
  const Bytes luminance = {76, 149, 29, 255, 0};
  EXPECT_EQ(planeOf(runPacker(makePixelArea(24, primariesWithAlpha(0)), kFormatA8, false)), luminance);
  /* a uniform alpha, opaque or not, packs the grey levels instead */
  EXPECT_EQ(planeOf(runPacker(makePixelArea(32, primariesWithAlpha(0xFF)), kFormatA8, false)), luminance);
  EXPECT_EQ(planeOf(runPacker(makePixelArea(32, primariesWithAlpha(0x40)), kFormatA8, false)), luminance);
  // The grey levels 0x4C, 0x95, 0x1D, 0xFF and 0x00 keep their top nibbles 4, 9, 1, F and 0. Five
  // nibbles take 3 bytes, the last half empty.
  EXPECT_EQ(planeOf(runPacker(makePixelArea(24, primariesWithAlpha(0)), kFormatA4, false)),
            (Bytes{0x49, 0x1F, 0x00}));
  /* one differing alpha switches the whole plane to alpha */
  PixelRows rows = primariesWithAlpha(0xFF);
  // The odd alpha is in the last pixel, yet the first byte is expected to be alpha already, so the
  // packer has to look through the picture before it packs anything.
  rows[0][4] = 0xFE000000;
  EXPECT_EQ(planeOf(runPacker(makePixelArea(32, rows), kFormatA8, false)),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST(ImageClass, LuminanceUsesWidenedSinglePrecisionWeights) {
  EXPECT_EQ(luminanceOf(0xFFFFFF), 255);
  EXPECT_EQ(luminanceOf(0x000000), 0);
  EXPECT_EQ(luminanceOf(0xFF0000), 76);
  EXPECT_EQ(luminanceOf(0x00FF00), 149);
  EXPECT_EQ(luminanceOf(0x0000FF), 29);
  /* 118 with double-precision decimal weights */
  EXPECT_EQ(luminanceOf(0x07BB3F), 119);
}

TEST(ImageClass, RescaleBits) {
  struct Case {
    uint32_t value;
    int32_t from;
    int32_t to;
    uint32_t expected;
  };
  // Narrowing keeps the top bits: 0xAB from 8 to 4 bits is 0xA. Widening repeats the pattern: 5 is
  // 101 in 3 bits, and 10110110 is 0xB6. A source width of 0 returns the value unchanged.
  const Case cases[] = {
      {0xAB, 8, 4, 0xA}, {0x80, 8, 1, 1},   {0x7F, 8, 1, 0},    {0x3C, 8, 8, 0x3C},
      {1, 1, 8, 0xFF},   {0, 1, 8, 0},      {5, 3, 8, 0xB6},    {0xA, 4, 8, 0xAA},
      {0xB, 4, 16, 0xBBBB}, {7, 0, 8, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rescaleBits(c.value, c.from, c.to), c.expected) << c.value << " " << c.from << "->" << c.to;
  }
}

TEST(ImageClass, ForcedWidthLeavesTheExtraPixelsZero) {
  const PixelArea white = makePixelArea(24, uniformRows(10, 2, 0xFFFFFF));
  const PackRun oneBit = runPacker(white, packedGeometry(kFormatA1, 10, 16), false);
  EXPECT_EQ(oneBit.result, 0);
  // Ten set bits make 0xFF, 0xC0, and the six forced extra pixels stay zero.
  EXPECT_EQ(planeOf(oneBit), (Bytes{0xFF, 0xC0, 0xFF, 0xC0}));
  const PackRun eightBit = runPacker(makePixelArea(24, uniformRows(3, 1, 0xFFFFFF)),
                                     packedGeometry(kFormatA8, 3, 5), false);
  EXPECT_EQ(planeOf(eightBit), (Bytes{0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  /* row alignment pads the same way */
  const PackRun aligned = runPacker(makePixelArea(24, uniformRows(5, 2, 0xFFFFFF)),
                                    packedGeometry(kFormatA4, 5, 0, 2), true);
  // Five nibbles fill two bytes and the low half of a third. The fourth byte comes from the 2-byte
  // alignment.
  EXPECT_EQ(planeOf(aligned), (Bytes{0xFF, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x0F, 0x00}));
}

TEST(ImageClass, RowWiderThanItsWindowGives1041) {
  const PixelArea nine = makePixelArea(32, alphaRow({0, 255, 0, 255, 0, 255, 0, 255, 0}));
  RowGeometry oneBit = packedGeometry(kFormatA1, 9);
  // The window follows outputWidth and not rowBytes: 8 one-bit pixels end after one byte, although
  // the row has two.
  oneBit.outputWidth = 8;  /* the ninth value lands beyond the window */
  const PackRun run = runPacker(nine, oneBit, false);
  EXPECT_EQ(run.result, kResultRowPastWindow);
  // The size covers the whole plane, 2 bytes * 1 row, even though packing failed.
  EXPECT_EQ(run.convertedSize, 2);
  EXPECT_EQ(run.plane[1], 0x00);

  RowGeometry eightBit = packedGeometry(kFormatA8, 9);
  eightBit.outputWidth = 4;
  EXPECT_EQ(runPacker(nine, eightBit, false).result, kResultRowPastWindow);
}

TEST(ImageClass, RefusedSourcesAndFormats) {
  struct Case {
    const char* what;
    int16_t bitCount;
    int32_t format;
    int expected;
    int32_t convertedSize;  /* set only once the classes have been looked up */
  };
  const Case cases[] = {
      {"1-bit source", 1, kFormatA8, kResultRefused, 8},
      {"4-bit source", 4, kFormatA8, kResultRefused, 8},
      {"8-bit source", 8, kFormatA8, kResultRefused, 8},
      {"16-bit source", 16, kFormatA8, kResultRefused, -1},
      {"RGB565 target", 24, kFormat565, kResultRefused, 8},
      {"ARGB8888 target", 24, kFormat8888, kResultRefused, 8},
      {"format without a class", 24, kFormat555, kResultRefused, -1},
      {"code past the table", 24, kFormatCount, kResultRefused, -1},
      {"negative code", 24, -1, kResultRefused, -1},
      {"class without a unit", 24, kFormat888A8, kResultClassWithoutUnit, -1},
  };
  const PixelArea area = makePixelArea(24, uniformRows(4, 2, 0xFFFFFF));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelArea changed = area;
    changed.source.bitCount = c.bitCount;
    // The geometry is that of a 4 x 2 plane of bytes for each case and just the format code is
    // replaced, so the plane keeps its 8 bytes.
    RowGeometry geometry = packedGeometry(kFormatA8, 4);
    geometry.format = c.format;
    const PackRun run = runPacker(changed, geometry, false);
    EXPECT_EQ(run.result, c.expected);
    EXPECT_EQ(run.convertedSize, c.convertedSize);
    /* the plane is cleared where packing would start */
    Bytes expected(8, c.convertedSize < 0 ? kUntouched : 0);
    // The resize adds the guard bytes with the fill value, so the comparison also shows that
    // clearing stops at the plane's end.
    expected.resize(run.plane.size(), kUntouched);
    EXPECT_EQ(run.plane, expected);
  }
}

TEST(ImageClass, ShortOrEmptySourcesAreRefusedBeforeReading) {
  const PixelArea area = makePixelArea(24, uniformRows(4, 3, 0xFFFFFF));
  // The geometry stays fixed at 4 bytes a row while the cases change the source, so a 3-row plane
  // needs 12 bytes and 11 is one short.
  const RowGeometry geometry = packedGeometry(kFormatA8, 4);
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    // One case puts this one past the file size, where an unsigned size minus offset would wrap to
    // a huge number instead of going negative.
    uint32_t pixelOffset;
    size_t fileCut;
    int64_t bufferSize;
  };
  const Case cases[] = {
      {"pixel area one byte short of height x stride", 4, 3, kHeaderFiller, 1, -1},
      {"pixel offset past the file", 4, 3, static_cast<uint32_t>(area.file.size()) + 1, 0, -1},
      {"no rows", 4, 0, kHeaderFiller, 0, -1},
      {"no columns", 0, 3, kHeaderFiller, 0, -1},
      {"plane buffer one byte short", 4, 3, kHeaderFiller, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PixelArea changed = area;
    changed.source.width = c.width;
    changed.source.height = c.height;
    changed.source.pixelOffset = c.pixelOffset;
    const PackRun run = runPacker(changed, geometry, false, c.fileCut, c.bufferSize);
    EXPECT_EQ(run.result, kResultRefused);
    // Even the clearing of the plane must not have started, unlike the late refusals in
    // RefusedSourcesAndFormats.
    EXPECT_EQ(run.plane, Bytes(run.plane.size(), kUntouched));
  }
  // The unchanged area converts with the same geometry, so the refusals above come from the
  // altered values.
  EXPECT_EQ(runPacker(area, geometry, false).result, kResultOk);
}

TEST(ImageClass, ClassLookups) {
  int32_t value = 0;
  EXPECT_EQ(classOfBitCount(24, value), kResultOk);
  EXPECT_EQ(value, 15);
  EXPECT_EQ(classOfBitCount(32, value), kResultOk);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(classOfBitCount(2, value), kResultRefused);
  EXPECT_EQ(classOfFormat(kFormatA1, value), kResultOk);
  EXPECT_EQ(value, 13);
  EXPECT_EQ(classOfFormat(kFormat4444, value), kResultOk);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(classUnit(14, value), kResultOk);
  EXPECT_EQ(value, 0x400);
  // 65538 is 0x10002, so a class code needs more than 16 bits. Cut to 16 bits it would become 2,
  // which has no unit.
  EXPECT_EQ(classUnit(65538, value), kResultOk);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(classUnit(22, value), kResultClassWithoutUnit);
  EXPECT_EQ(classUnit(2, value), kResultClassWithoutUnit);
}

TEST(ImageClass, PackClassImageRefusesRectanglesOutsideItsViews) {
  const uint8_t source[8] = {};
  uint8_t target[2] = {};
  const ImageView sourceView = {source, 2, 1, 8};
  const TargetView targetView = {target, 2, 1, 2};
  // Both corners are inside the rectangle: columns 0 to 1 of row 0 cover the 2 x 1 view. An end
  // column of 2 or a row of 1 is therefore already outside.
  const PixelRect whole = {0, 0, 1, 0};
  EXPECT_EQ(packClassImage(sourceView, targetView, whole, whole, 1, 11, 0), kResultOk);
  EXPECT_EQ(packClassImage(sourceView, targetView, {0, 0, 2, 0}, whole, 1, 11, 0), kResultRefused);
  EXPECT_EQ(packClassImage(sourceView, targetView, {0, 1, 1, 1}, whole, 1, 11, 0), kResultRefused);
  EXPECT_EQ(packClassImage(sourceView, targetView, whole, {0, 1, 1, 1}, 1, 11, 0), kResultRefused);
  /* rows walked against the direction of the pitch */
  const ImageView twoRows = {source, 1, 2, -4};
  EXPECT_EQ(packClassImage(twoRows, {target, 2, 2, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1, 11, 0), kResultRefused);
  // The same view is accepted when the rectangle runs from row 1 to row 0, so a start row above
  // the end row is valid with a negative pitch.
  EXPECT_EQ(packClassImage(twoRows, {target, 2, 2, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, 1, 11, 0), kResultOk);
  /* a 3-byte class needs 3 bytes per pixel within the pitch */
  EXPECT_EQ(packClassImage({source, 2, 1, 5}, targetView, whole, whole, 15, 11, 0), kResultRefused);
}

TEST(BitPacker, PacksInBothOrdersAndGuardsTheWindow) {
  for (BitOrder order : {BitOrder::kBig, BitOrder::kLittle}) {
    // Filled anew for each order, because a later check relies on what the first packing of the
    // same order left in bytes[1].
    uint8_t bytes[3] = {kUntouched, kUntouched, kUntouched};
    BitPacker packer;
    startPacking(packer, 8, 4, order);
    // The first nibble is merely held, so it needs no row. The second completes a byte, which has
    // nowhere to go.
    EXPECT_EQ(putValue(packer, 0x12), kResultOk);
    EXPECT_EQ(putValue(packer, 0xAB), kResultRowPastWindow);  /* no row yet */

    startPacking(packer, 8, 4, order);
    // The end pointer is exclusive: the row may use bytes[0] and bytes[1].
    EXPECT_EQ(startRow(packer, bytes, bytes + 2), kResultOk);
    for (uint32_t value : {0x12u, 0xABu, 0xCDu}) EXPECT_EQ(putValue(packer, value), kResultOk);
    // The third value fills half a byte, and finishPacking writes it out with the other half zero.
    EXPECT_EQ(finishPacking(packer, kResultOk), kResultOk);
    if (order == BitOrder::kBig) {
      EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0x1A, 0xC0, kUntouched}));
    } else {
      EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0xA1, 0x0C, kUntouched}));
    }

    /* a partial byte at the window's end */
    startPacking(packer, 8, 4, order);
    // This window is one byte long. The third value is still accepted because it is held, and the
    // problem appears when it has to be written.
    EXPECT_EQ(startRow(packer, bytes, bytes + 1), kResultOk);
    for (uint32_t value : {0x12u, 0xABu, 0xCDu}) EXPECT_EQ(putValue(packer, value), kResultOk);
    // An earlier error code is handed back as it is, and the held half byte is not written.
    EXPECT_EQ(finishPacking(packer, 5), 5);
    EXPECT_EQ(bytes[1], order == BitOrder::kBig ? 0xC0 : 0x0C);  /* not rewritten */
    // The row is started again without startPacking. If the held nibble 0xC had survived, the
    // third value would complete a second byte beyond the window and putValue would fail.
    EXPECT_EQ(startRow(packer, bytes, bytes + 1), kResultOk);
    for (uint32_t value : {0x12u, 0xABu, 0xCDu}) EXPECT_EQ(putValue(packer, value), kResultOk);
    EXPECT_EQ(finishPacking(packer, kResultOk), kResultRowPastWindow);
    EXPECT_EQ(bytes[2], kUntouched);
  }
}

}  // namespace
