/* BMP reader: every result code, header layouts, palettes, padding and sizes
   that cannot be in the file. */
#include <gtest/gtest.h>

#include <chrono>

#include "bmp_bytes.h"
#include "bmp_reader.h"
#include "support/fixtures.h"

namespace {

// Writes made-up BMP files to a temporary directory, reads them back by path and checks the result
// code, whether an image was handed back, and its palette and pixel bytes. A table of valid and
// damaged files runs through four combinations, decoding or only checking the rows under the batch
// rule or the wider one, because the code must not depend on whether rows are decoded. The
// remaining tests cover an output pointer that failures leave alone, absurd sizes refused quickly,
// and the layout of decoded pixels.
uint32_t colourAt(int x, int y) { return 0xFF000000u | (uint32_t(x * 30 + 1) << 16) | (uint32_t(y * 40 + 2) << 8) | uint32_t(x + y); }

// A clrUsed of 0 stays 0 in the header but comes with a full table of 256 entries. The indices x +
// 5 * y run from 0 to 14, so a table of 16 covers them too. Entry 15 is 0x0F1E2D, that is 15, 30
// and 45.
std::vector<uint8_t> eightBit(uint32_t clrUsed = 0) {
  std::vector<uint32_t> palette(clrUsed != 0 ? clrUsed : 256);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint32_t(i * 0x010203u);
  return makeIndexedBmp(5, 3, 8, palette, [](int x, int y) { return uint8_t(x + 5 * y); }, clrUsed);
}

// The handed-back flag holds for the batch rule only; under the wider rule just the code is
// compared.
struct ReadCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int result;           /* under the batch rule */
  bool imageHandedBack; /* with that result */
  int everyFileResult;  /* under InputAccept::kEveryValidFile */
};

// GoogleTest makes a new fixture, and so a new directory, for each test. Within one test, read()
// uses the same file name again, so a call replaces the file of the call before.
class BmpReader : public ::testing::Test {
 protected:
  int read(const std::vector<uint8_t>& bytes, RasterImagePtr& image, BmpPixels pixels = BmpPixels::kDecode,
           InputAccept accept = InputAccept::kBatchRule) {
    writeBytes(dir.file("in.bmp"), bytes);
    return readBmpImage(dir.file("in.bmp").c_str(), image, pixels, accept).code;
  }
  TempDir dir;
};

TEST_F(BmpReader, ResultCodes) {
  const auto valid24 = makeTrueColourBmp(3, 2, 24, colourAt);
  // Pass wide as false for 16-bit fields: four bytes written at the bit count would also overwrite
  // the start of biCompression.
  auto withField = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value, bool wide = true) {
    if (wide) putLe32(bytes, offset, value); else putLe16(bytes, offset, value);
    return bytes;
  };
  auto huge = withField(withField(valid24, kOffWidth, 60000), kOffHeight, 60000);
  // The valid file has 54 header bytes and two rows of 12, 78 in all. Setting biSize to 56, 108 or
  // 124 moves nothing, since the pixels are still found through the offset 54. Read as 16 bits, a
  // row needs 8 bytes, so the 24 stored ones suffice. Height 9 declares 108 bytes of rows, more
  // than the whole file, and gives an unusable size without an image; a cut last row gives bad
  // pixel data with one. Cutting a single padding byte already counts as a cut row.
  const std::vector<ReadCase> cases = {
      {"valid", valid24, kBmpOk, true, kBmpOk},
      {"empty", {}, kBmpNoSignature, false, kBmpNoSignature},
      {"one byte", {'B'}, kBmpNoSignature, false, kBmpNoSignature},
      {"BA signature", withField(valid24, 0, 'B' | ('A' << 8), false), kBmpBadHeader, false, kBmpBadHeader},
      {"file header cut", truncated(valid24, 12), kBmpBadHeader, false, kBmpBadHeader},
      {"info header cut", truncated(valid24, 40), kBmpBadHeader, false, kBmpBadHeader},
      {"biSize 56", withField(valid24, kOffInfoSize, 56), kBmpBadHeader, false, kBmpOk},
      {"V4 header", withField(valid24, kOffInfoSize, 108), kBmpBadHeader, false, kBmpOk},
      {"V5 header", withField(valid24, kOffInfoSize, 124), kBmpBadHeader, false, kBmpOk},
      {"16 bits", withField(valid24, kOffBitCount, 16, false), kBmpBadBitCount, false, kBmpOk},
      {"16 bits, bit fields without room for their masks",
       withField(withField(valid24, kOffBitCount, 16, false), kOffCompression, 3), kBmpBadBitCount, false,
       kBmpBadHeader},
      {"15 bits", withField(valid24, kOffBitCount, 15, false), kBmpBadBitCount, false, kBmpBadBitCount},
      {"RLE8", withField(eightBit(), kOffCompression, 1), kBmpBadPixelData, false, kBmpBadPixelData},
      {"biClrUsed 257", withField(eightBit(), kOffClrUsed, 257), kBmpBadHeader, false, kBmpBadHeader},
      {"colour table cut", truncated(eightBit(), 54 + 100 * 4 + 2), kBmpBadHeader, true, kBmpBadHeader},
      {"last row cut", truncated(valid24, valid24.size() - 5), kBmpBadPixelData, true, kBmpBadPixelData},
      {"padding of last row cut", truncated(valid24, valid24.size() - 1), kBmpBadPixelData, true, kBmpBadPixelData},
      {"offset past the end", withField(valid24, kOffOffBits, 5000), kBmpBadPixelData, true, kBmpBadPixelData},
      {"top-down", makeTrueColourBmp(3, 2, 24, colourAt, true), kBmpUnusableSize, false, kBmpOk},
      {"top-down, last row cut", truncated(makeTrueColourBmp(3, 2, 24, colourAt, true), 54 + 12 + 7), kBmpUnusableSize,
       false, kBmpBadPixelData},
      {"negative width", withField(valid24, kOffWidth, uint32_t(-3)), kBmpUnusableSize, false, kBmpUnusableSize},
      {"60000 x 60000 in a small file", huge, kBmpUnusableSize, false, kBmpUnusableSize},
      {"rows longer than the file", withField(valid24, kOffHeight, 9), kBmpUnusableSize, false, kBmpUnusableSize},
      {"32 bits, nothing decoded", makeTrueColourBmp(2, 2, 32, colourAt), kBmpOk, true, kBmpOk},
  };
  /* Checking the rows only must give the decoder's every result, under
     either rule; pixorant convert's takes larger headers and top-down rows. */
  for (const BmpPixels pixels : {BmpPixels::kDecode, BmpPixels::kCheckOnly}) {
    for (const ReadCase& c : cases) {
      RasterImagePtr image;
      const bool decode = pixels == BmpPixels::kDecode;
      EXPECT_EQ(read(c.bytes, image, pixels), c.result) << c.name << (decode ? "" : ", rows checked only");
      EXPECT_EQ(image != nullptr, c.imageHandedBack) << c.name;
      if (image) {
        // Holds for failed reads as well: an image handed back with an error has its pixel buffer
        // when decoding, and none when only checking.
        EXPECT_EQ(!image->pixels.empty(), decode) << c.name;
      }
      RasterImagePtr every;
      EXPECT_EQ(read(c.bytes, every, pixels, InputAccept::kEveryValidFile), c.everyFileResult)
          << c.name << (decode ? ", every valid file" : ", every valid file, rows checked only");
    }
  }
}

TEST_F(BmpReader, MissingFileAndUntouchedOutParameter) {
  RasterImagePtr image(createRasterImage(1, 1, 8));
  // Compared at the end to prove that neither failure replaced or released the image the caller
  // already had.
  RasterImage* const before = image.get();
  EXPECT_EQ(readBmpImage(dir.file("missing.bmp").c_str(), image).code, kBmpCannotOpen);
  EXPECT_EQ(read({'B', 'A', 0, 0}, image), kBmpBadHeader);
  EXPECT_EQ(image.get(), before);
}

TEST_F(BmpReader, HugeDeclaredSizeFailsFast) {
  auto bytes = makeTrueColourBmp(4, 4, 32, colourAt);
  // A row takes 8589934588 bytes, and 0x7FFFFFFF such rows come to 2^64 - 2^34 + 4, just inside 64
  // bits. A 32-bit product would wrap and could look small.
  putLe32(bytes, kOffWidth, 0x7FFFFFFF);
  putLe32(bytes, kOffHeight, 0x7FFFFFFF);
  const auto start = std::chrono::steady_clock::now();
  RasterImagePtr image;
  EXPECT_EQ(read(bytes, image), kBmpUnusableSize);
  EXPECT_FALSE(image);
  /* A stored row longer than the whole file cannot be in it, rows or not. */
  putLe32(bytes, kOffHeight, 0);
  // With height 0 the product is 0, so only a check on the single row can refuse this file.
  EXPECT_EQ(read(bytes, image), kBmpUnusableSize);
  EXPECT_FALSE(image);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(BmpReader, TrueColourPixelsTopRowFirst) {
  RasterImagePtr image;
  ASSERT_EQ(read(makeTrueColourBmp(3, 2, 24, colourAt), image), kBmpOk);  /* 3 padding bytes per row */
  EXPECT_EQ(image->paletteCount, 0);
  EXPECT_EQ(image->bitsPerPixel, 24u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Decoded rows follow each other without padding, 9 bytes apart here, and hold red first,
      // whereas the file stores blue first.
      const uint8_t* p = image->pixels.data() + 3 * (y * 3 + x);
      const uint32_t c = colourAt(x, y);
      EXPECT_EQ(p[0], uint8_t(c >> 16));
      EXPECT_EQ(p[1], uint8_t(c >> 8));
      EXPECT_EQ(p[2], uint8_t(c));
    }
  }
}

TEST_F(BmpReader, PalettesAndIndexBytes) {
  RasterImagePtr image;
  ASSERT_EQ(read(eightBit(16), image), kBmpOk);
  EXPECT_EQ(image->paletteCount, 16);
  EXPECT_EQ(image->palette[15].red, 15 * 1);
  EXPECT_EQ(image->palette[15].green, 15 * 2);
  EXPECT_EQ(image->palette[15].blue, 15 * 3);
  EXPECT_EQ(image->pixels[0], 0);      /* (0, 0) */
  // Row 2, column 4: index 4 + 5 * 2 = 14.
  EXPECT_EQ(image->pixels[5 * 2 + 4], 14);
  // Checking only skips the pixels but must still fill the palette.
  ASSERT_EQ(read(eightBit(16), image, BmpPixels::kCheckOnly), kBmpOk);
  EXPECT_EQ(image->paletteCount, 16);
  EXPECT_EQ(image->palette[15].blue, 15 * 3);

  /* Core header: 256 three-byte entries, 16-bit size fields. */
  std::vector<uint32_t> palette(256);
  // Only green is set, counting down from 255, so an entry size of four bytes instead of three
  // would show up in the values compared below.
  for (size_t i = 0; i < 256; ++i) palette[i] = uint32_t(0xFF - i) << 8;
  ASSERT_EQ(read(makeIndexedBmp(4, 2, 8, palette, [](int x, int y) { return uint8_t(x * 2 + y); }, 0, true), image),
            kBmpOk);
  EXPECT_EQ(image->paletteCount, 256);
  EXPECT_EQ(image->palette[255].green, 0);
  EXPECT_EQ(image->palette[1].green, 0xFE);
  EXPECT_EQ(image->pixels[4 + 3], 7);

  /* 1 bit, width 10: one row stores its two bytes at pixel numbers 0 and 8. */
  ASSERT_EQ(read(makeIndexedBmp(10, 1, 1, {0, 0xFFFFFF}, [](int x, int) { return uint8_t(x == 1 || x == 9); }), image),
            kBmpOk);
  EXPECT_EQ(image->paletteCount, 2);
  // The leftmost pixel is the top bit, so pixel 1 sets 0x40 in the first byte and pixel 9 the same
  // bit in the second.
  EXPECT_EQ(image->pixels[0], 0x40);
  EXPECT_EQ(image->pixels[1], 0x40);

  /* 4 bits: the packed pair is stored unchanged. */
  ASSERT_EQ(read(makeIndexedBmp(4, 2, 4, std::vector<uint32_t>(16), [](int x, int y) { return uint8_t(x + 4 * y); }),
                 image),
            kBmpOk);
  EXPECT_EQ(image->paletteCount, 16);
  EXPECT_EQ(image->pixels[0], 0x01);
  // Row 1 holds the indices 4 to 7. Its second byte is number 3 because rows keep 2 bytes, not the
  // 4 stored in the file.
  EXPECT_EQ(image->pixels[3], 0x67);

  /* A true-colour file with biClrUsed gets a palette too. */
  auto withTable = makeTrueColourBmp(3, 2, 24, colourAt);
  // Only the field is set and no table bytes are added, so the count is checked but not the
  // colours.
  putLe32(withTable, kOffClrUsed, 2);
  ASSERT_EQ(read(withTable, image), kBmpOk);
  EXPECT_EQ(image->paletteCount, 2);
}

}  // namespace
