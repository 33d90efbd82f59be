/* In-memory images: creation limits, pixel addressing and clamping, DIB ownership. */
#include <gtest/gtest.h>

#include <utility>

#include "raster_image.h"

namespace {

TEST(RasterImage, CreationRefusesBadArguments) {
  struct Row { int32_t width, height; uint32_t bits; bool created; };
  // An empty side is a valid image, but a negative one is refused. 65536 x 65536 is 2^32 pixels;
  // 50000 x 20000 is 10^9 pixels, which fit int32, but at 3 bytes each they make 3 x 10^9 bytes,
  // which do not.
  const Row rows[] = {
      {0, 0, 24, true}, {5, 0, 8, true}, {0, 7, 1, true}, {3, 2, 32, true},
      {-1, 2, 24, false}, {2, -1, 24, false}, {2, 2, 16, false}, {2, 2, 0, false},
      /* pixel numbers or byte sizes past int32 */
      {65536, 65536, 1, false}, {50000, 20000, 24, false},
  };
  for (const Row& row : rows) {
    RasterImagePtr image(createRasterImage(row.width, row.height, row.bits));
    EXPECT_EQ(image != nullptr, row.created) << row.width << "x" << row.height << "@" << row.bits;
    if (image) {
      // This holds for the 0 x 0 image too, so an accepted image has storage whatever its size.
      EXPECT_FALSE(image->pixels.empty());
      EXPECT_EQ(image->width, row.width);
      EXPECT_EQ(image->bitsPerPixel, row.bits);
    }
  }
}

TEST(RasterImage, SetPixelAddressesAndClamps) {
  RasterImagePtr rgb(createRasterImage(2, 2, 24));
  ASSERT_TRUE(rgb);
  // Rows are packed without padding: pixel (1, 1) is number 1 * 2 + 1 = 3 and starts at byte 3 * 3
  // = 9. 300 is clamped to 255 and -5 to 0.
  EXPECT_EQ(setRasterPixel(rgb.get(), 1, 1, {300, -5, 128, 0}), 1);
  EXPECT_EQ(rgb->pixels[9], 255);
  EXPECT_EQ(rgb->pixels[10], 0);
  EXPECT_EQ(rgb->pixels[11], 128);
  /* outside: nothing written */
  EXPECT_EQ(setRasterPixel(rgb.get(), 2, 0, {1, 1, 1, 0}), 0);
  EXPECT_EQ(setRasterPixel(rgb.get(), 0, -1, {1, 1, 1, 0}), 0);
  // A missing image gives -1, distinct from the 0 for a position outside it.
  EXPECT_EQ(setRasterPixel(nullptr, 0, 0, {1, 1, 1, 0}), -1);

  /* 1 bit, width 10: (8, 0) is n = 8 and (0, 1) is n = 10, both byte 1 */
  RasterImagePtr bits(createRasterImage(10, 2, 1));
  ASSERT_TRUE(bits);
  // The first component replaces the whole byte n / 8, not a single bit, so the second write below
  // overwrites the first.
  EXPECT_EQ(setRasterPixel(bits.get(), 8, 0, {0xAB, 0, 0, 0}), 1);
  EXPECT_EQ(bits->pixels[1], 0xAB);
  EXPECT_EQ(setRasterPixel(bits.get(), 0, 1, {0xCD, 0, 0, 0}), 1);
  EXPECT_EQ(bits->pixels[1], 0xCD);

  RasterImagePtr nibbles(createRasterImage(3, 1, 4));
  // Two pixels share a byte: n = 2 lands in byte 2 / 2 = 1, again stored whole.
  EXPECT_EQ(setRasterPixel(nibbles.get(), 2, 0, {0x12, 0, 0, 0}), 1);
  EXPECT_EQ(nibbles->pixels[1], 0x12);

  RasterImagePtr wide(createRasterImage(2, 2, 32));
  const uint8_t before = wide->pixels[0];
  EXPECT_EQ(setRasterPixel(wide.get(), 0, 0, {9, 9, 9, 9}), -1);
  EXPECT_EQ(wide->pixels[0], before);
}

TEST(RasterImage, ClampToRange) {
  EXPECT_EQ(clampToRange(-1, 255), 0);
  EXPECT_EQ(clampToRange(256, 255), 255);
  EXPECT_EQ(clampToRange(77, 255), 77);
}

TEST(DibImage, StartsEmptyAndMovesItsBuffers) {
  DibImage dib;
  EXPECT_EQ(dib.pixels, nullptr);
  EXPECT_EQ(dib.paletteCount(), 0);
  EXPECT_EQ(dib.offsetAlign, 1u);
  ASSERT_EQ(allocateBuffer(dib.pixels, 8), 0);
  // A palette entry takes 4 elements, so 12 make 3 entries.
  dib.palette.assign(12, 0);
  EXPECT_EQ(dib.paletteCount(), 3);
  // The address is taken before the move; finding it again in the target shows that the buffer was
  // handed over, not copied.
  const uint8_t* pixels = dib.pixels.get();
  DibImage moved = std::move(dib);
  EXPECT_EQ(moved.pixels.get(), pixels);
  EXPECT_EQ(moved.paletteCount(), 3);
  /* both go with `moved` (the sanitizer build checks that nothing leaks) */
}

}  // namespace
