/* The shared fixture builders produce what they promise (checked with libpng,
   libjpeg and byte offsets), so other modules' tests can rely on them. */
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <jpeglib.h>

#include "support/fixtures.h"

namespace {

// Alpha and blue are constant, red follows x and green follows y: pixel (2, 1) is 0x80503233. The
// half-transparent alpha makes a lost or premultiplied alpha visible.
uint32_t pattern(int x, int y) { return 0x80000000u | (uint32_t(x * 40) << 16) | (uint32_t(y * 50) << 8) | 0x33u; }

TEST(Fixtures, TrueColourBmpLayout) {
  const auto bmp = makeTrueColourBmp(3, 2, 24, pattern);
  // Three pixels take 9 bytes, padded to 12 per row.
  ASSERT_EQ(bmp.size(), 54u + 12u * 2u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(le32(bmp, 2), bmp.size());
  EXPECT_EQ(le32(bmp, 10), 54u);
  EXPECT_EQ(le32(bmp, 14), 40u);
  EXPECT_EQ(le16(bmp, 28), 24u);
  /* First stored row is the bottom row (y = 1); pixel bytes blue, green, red. */
  EXPECT_EQ(bmp[54], 0x33);
  // Pixel (0, 1) has green 1 * 50 and red 0 * 40.
  EXPECT_EQ(bmp[55], 50);
  EXPECT_EQ(bmp[56], 0);
  EXPECT_EQ(bmp[54 + 9], 0);  /* padding */
  const auto topDown = makeTrueColourBmp(3, 2, 32, pattern, true);
  // A negative height marks rows stored from the top down.
  EXPECT_EQ(static_cast<int32_t>(le32(topDown, 22)), -2);
  EXPECT_EQ(topDown[54 + 1], 0);      /* first stored row is y = 0 */
  EXPECT_EQ(topDown[54 + 3], 0x80);   /* alpha kept */
}

TEST(Fixtures, IndexedBmpPacksMostSignificantFirst) {
  // Two 4-byte entries put the pixels at 62. Pixel 0 is the top bit of the first byte, 0x80, and
  // pixel 9 the second bit of the next, 0x40; the other two bytes are padding.
  const auto bmp = makeIndexedBmp(10, 1, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return uint8_t(x == 0 || x == 9); });
  ASSERT_EQ(bmp.size(), 54u + 8u + 4u);
  EXPECT_EQ(le32(bmp, 10), 62u);
  EXPECT_EQ(bmp[62], 0x80);
  EXPECT_EQ(bmp[63], 0x40);
  // Two colours are given for a 4-bit image, and the pixel offset of 26 + 6 shows that the table
  // is not filled up to 16 entries. Indices 0, 1, 2 pack to 0x01 and 0x20, with the unused low
  // half of the last byte zero.
  const auto core = makeIndexedBmp(3, 1, 4, {0x112233, 0x445566}, [](int x, int) { return uint8_t(x); }, 0, true);
  EXPECT_EQ(le32(core, 14), 12u);
  EXPECT_EQ(le16(core, 18), 3u);
  EXPECT_EQ(core[26], 0x33);  /* first entry blue, 3 bytes each */
  EXPECT_EQ(core[29], 0x66);
  EXPECT_EQ(le32(core, 10), 26u + 6u);
  EXPECT_EQ(core[32], 0x01);
  EXPECT_EQ(core[33], 0x20);
}

TEST(Fixtures, PngDecodesWithLibpng) {
  TempDir dir;
  for (bool interlaced : {false, true}) {
    writeBytes(dir.file("a.png"), makePng(7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, pattern, interlaced));
    png_image image{};
    // libpng's simplified API refuses the structure unless the version is set first.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, dir.file("a.png").c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the index (y * 7 + x) * 4 below
    // relies on.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const uint8_t* p = &pixels[size_t(y * 7 + x) * 4];
        const uint32_t c = pattern(x, y);
        EXPECT_EQ(p[0], uint8_t(c >> 16));
        EXPECT_EQ(p[1], uint8_t(c >> 8));
        EXPECT_EQ(p[2], uint8_t(c));
        EXPECT_EQ(p[3], uint8_t(c >> 24));
      }
    }
  }
}

TEST(Fixtures, PngHeaderKinds) {
  struct Row { int colourType, bitDepth; bool plte; };
  for (const Row& row : {Row{0, 8, false}, Row{4, 16, false}, Row{3, 8, false}, Row{2, 16, false}, Row{2, 8, true}}) {
    const auto png = makePng(4, 4, row.colourType, row.bitDepth, pattern, false, row.plte);
    // The 8-byte signature and the 25-byte IHDR chunk make 33. Inside it, 8 bytes of length and
    // type and 8 bytes of size put the bit depth at 24 and the colour type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], row.bitDepth);
    EXPECT_EQ(png[25], row.colourType);
    // The end pointer "PLTE" + 4 leaves the terminating zero out of the search. Colour type 3
    // needs a palette, so it has the chunk without being asked.
    const bool hasPlte = std::search(png.begin(), png.end(), "PLTE", "PLTE" + 4) != png.end();
    EXPECT_EQ(hasPlte, row.plte || row.colourType == 3);
  }
}

TEST(Fixtures, JpegDecodesWithLibjpeg) {
  for (int components : {1, 3}) {
    const auto jpeg = makeJpeg(9, 6, components, [](int, int) { return 0xFF204080u; });
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error handler ends the process on a fatal error, so a broken fixture
    // stops the whole test program here instead of failing one check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    EXPECT_EQ(info.image_width, 9u);
    EXPECT_EQ(info.image_height, 6u);
    EXPECT_EQ(info.num_components, components);
    // Only the header was read. Destroying the object directly is allowed and releases what it
    // holds.
    jpeg_destroy_decompress(&info);
  }
}

TEST(Fixtures, BytesAndTempDir) {
  std::string kept;
  {
    // The inner scope ends the life of the directory while its path is kept in a string outside.
    TempDir dir;
    kept = dir.path;
    writeBytes(dir.file("x.bin"), {1, 2, 3});
    EXPECT_EQ(readBytes(dir.file("x.bin")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(readBytes(dir.file("missing")).empty());
  }
  // Opening must fail because the destructor removed the directory.
  EXPECT_EQ(std::fopen(kept.c_str(), "rb"), nullptr);
}

}  // namespace
