/* The bytes of the formats pixorant convert alone writes (codes 23 on), for
   a small known picture, in both byte orders: each expected array worked out
   by hand from docs/formats.md, through decode, conversion and the raw
   layout of the core. Also the luminance of every grey, and the alpha
   palettes' entries: alpha kept, premultiplied on request, the rest of the
   table transparent white while the opaque tables keep their black. */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arraytext/text_capture.h"
#include "convert.h"
#include "input_format.h"
#include "support/fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Picture = std::function<uint32_t(int x, int y)>;

/* Red, a half-transparent 0x123456, a transparent grey and white (2 x 2). */
uint32_t fourColours(int x, int y) {
  constexpr uint32_t kPixels[4] = {0xFFFF0000u, 0x80123456u, 0x00808080u, 0xFFFFFFFFu};
  return kPixels[y * 2 + x];
}
/* Half-transparent red and transparent black, diagonally (2 x 2). */
uint32_t twoColours(int x, int y) { return x == y ? 0x80FF0000u : 0x00000000u; }

struct Options {
  bool premultiply = false;
  bool littleBitOrder = false;
};

/* The raw data (-c none) of the picture in the format and byte order. */
Bytes rawBytes(int32_t format, const Picture& picture, int32_t byteOrder, const Options& choice = {}) {
  const Bytes png = makePng(2, 2, 6, 8, picture);
  core::ConvertOptions options;
  options.format = format;
  options.request.accept = InputAccept::kEveryValidFile;
  options.premultiply = choice.premultiply;
  options.littleBitOrder = choice.littleBitOrder;
  core::Image image;
  Result result = core::decodeBuffer(png, "t.png", *findInputFormat("PNG"), options, image);
  EXPECT_TRUE(result.ok()) << result.cause;
  core::Planes planes;
  result = core::convertImage(image, options, planes);
  EXPECT_TRUE(result.ok()) << result.cause;
  core::LayoutOptions layout;
  layout.compression = findCompressionCode("1");
  layout.byteOrder = byteOrder;
  layout.displayName = "t.png";
  layout.imageName = "image_t";
  layout.alphaName = "alpha_t";
  layout.recordName = "img_inf_t";
  core::LayoutFacts facts;
  facts.checksum = core::checksumOf(planes, layout.compression->flags);
  const std::string raw = text_capture::capture(
      [&](TextOut& out) {
        const Result written = core::writeRawData(planes, layout, facts, out);
        EXPECT_TRUE(written.ok()) << written.cause;
      },
      TextOut::Mode::kBinary);
  return Bytes(raw.begin(), raw.end());
}

/* `count` copies of a 4-byte palette entry. */
Bytes entries(const Bytes& entry, int count) {
  Bytes bytes;
  for (int k = 0; k < count; ++k) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

struct Case {
  const char* name;
  int32_t format;
  Picture picture;
  Options options;
  Bytes big;
  Bytes little;
};

/* Palette tables of the four colours in ascending 0xAARRGGBB order: the
   transparent pixel's entry 0x00000000 (its colour is not kept), 0x80123456,
   red and white; then the padding, transparent white. */
const Bytes kTableBig = {0, 0, 0, 0, 0x80, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kTableLittle = {0, 0, 0, 0, 0x56, 0x34, 0x12, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kPaddingBig = {0x00, 0xFF, 0xFF, 0xFF};
const Bytes kPaddingLittle = {0xFF, 0xFF, 0xFF, 0x00};

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      /* 0xRRGGBB, the alpha dropped. */
      {"rgb888_packed", kFormatRgb888Packed, fourColours, {},
       {0xFF, 0x00, 0x00, 0x12, 0x34, 0x56, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF},
       {0x00, 0x00, 0xFF, 0x56, 0x34, 0x12, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}},
      /* Alpha << 16 | RGB565: F800, 0x11AA (2 << 11 | 13 << 5 | 10), 0x8410, FFFF. */
      {"argb8565", kFormatArgb8565, fourColours, {},
       {0xFF, 0xF8, 0x00, 0x80, 0x11, 0xAA, 0x00, 0x84, 0x10, 0xFF, 0xFF, 0xFF},
       {0x00, 0xF8, 0xFF, 0xAA, 0x11, 0x80, 0x10, 0x84, 0x00, 0xFF, 0xFF, 0xFF}},
      /* Premultiplied: 0x123456 at 128/255 is 0x091A2B, in 565 0x0800 | 0x00C0 | 0x0005. */
      {"argb8565 premultiplied", kFormatArgb8565, fourColours, {true},
       {0xFF, 0xF8, 0x00, 0x80, 0x08, 0xC5, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
       {0x00, 0xF8, 0xFF, 0xC5, 0x08, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}},
      /* 0xFFRRGGBB. */
      {"xrgb8888", kFormatXrgb8888, fourColours, {},
       {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x00, 0x00, 0xFF, 0xFF, 0x56, 0x34, 0x12, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      /* Linear-light BT.709: red 127.10, 0x123456 50.56, grey 128, white 255. */
      {"l8", kFormatL8, fourColours, {}, {0x7F, 0x33, 0x80, 0xFF}, {0x7F, 0x33, 0x80, 0xFF}},
      /* Alpha << 8 | luminance, the colour not flattened. */
      {"al88", kFormatAl88, fourColours, {}, {0xFF, 0x7F, 0x80, 0x33, 0x00, 0x80, 0xFF, 0xFF},
       {0x7F, 0xFF, 0x33, 0x80, 0x80, 0x00, 0xFF, 0xFF}},
      /* The luminance scaled: 51 x 128 / 255 is 26; 128 x 0 is 0. */
      {"al88 premultiplied", kFormatAl88, fourColours, {true}, {0xFF, 0x7F, 0x80, 0x1A, 0x00, 0x00, 0xFF, 0xFF},
       {0x7F, 0xFF, 0x1A, 0x80, 0x00, 0x00, 0xFF, 0xFF}},
      /* Alpha (it varies) in its top 2 bits: 3 2 / 0 3, a byte a row. */
      {"a2", kFormatA2, fourColours, {}, {0xE0, 0x30}, {0xE0, 0x30}},
      {"a2, first pixel low", kFormatA2, fourColours, {false, true}, {0x0B, 0x0C}, {0x0B, 0x0C}},
      /* Indices 2 1 / 0 3. */
      {"pal256_8888", kFormatPal256Argb, fourColours, {},
       concat({kTableBig, entries(kPaddingBig, 252), {2, 1, 0, 3}}),
       concat({kTableLittle, entries(kPaddingLittle, 252), {2, 1, 0, 3}})},
      {"pal16_8888", kFormatPal16Argb, fourColours, {}, concat({kTableBig, entries(kPaddingBig, 12), {0x21, 0x03}}),
       concat({kTableLittle, entries(kPaddingLittle, 12), {0x21, 0x03}})},
      {"pal4_8888", kFormatPal4Argb, fourColours, {}, concat({kTableBig, {0x90, 0x30}}),
       concat({kTableLittle, {0x90, 0x30}})},
      /* Only the colours are premultiplied: 0x123456 at 128/255 is 0x091A2B. */
      {"pal4_8888 premultiplied", kFormatPal4Argb, fourColours, {true},
       {0, 0, 0, 0, 0x80, 0x09, 0x1A, 0x2B, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x30},
       {0, 0, 0, 0, 0x2B, 0x1A, 0x09, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x30}},
      /* R7..R5 G7..G5 B7..B6: E0, 0x05 (0 << 5 | 1 << 2 | 1), 0x92, FF, the alpha dropped. */
      {"rgb332", kFormatRgb332, fourColours, {}, {0xE0, 0x05, 0x92, 0xFF}, {0xE0, 0x05, 0x92, 0xFF}},
      /* Alpha << 8 | RGB332. */
      {"argb8332", kFormatArgb8332, fourColours, {}, {0xFF, 0xE0, 0x80, 0x05, 0x00, 0x92, 0xFF, 0xFF},
       {0xE0, 0xFF, 0x05, 0x80, 0x92, 0x00, 0xFF, 0xFF}},
      /* Premultiplied: 0x091A2B keeps no bit of RGB332; the transparent grey is 0. */
      {"argb8332 premultiplied", kFormatArgb8332, fourColours, {true},
       {0xFF, 0xE0, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF}, {0xE0, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}},
      /* Entries 0x00000000 and 0x80FF0000; indices 1 0 / 0 1, one bit each. */
      {"pal2_8888", kFormatPal2Argb, twoColours, {}, {0, 0, 0, 0, 0x80, 0xFF, 0, 0, 0x80, 0x40},
       {0, 0, 0, 0, 0, 0, 0xFF, 0x80, 0x80, 0x40}},
  };
  return kCases;
}

TEST(FormatBytes, EveryNewFormatOfAKnownPictureInBothByteOrders) {
  bool seen[kFormatCount] = {};
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    seen[c.format] = true;
    EXPECT_EQ(rawBytes(c.format, c.picture, 0, c.options), c.big) << "big-endian";
    EXPECT_EQ(rawBytes(c.format, c.picture, 1, c.options), c.little) << "little-endian";
  }
  for (int32_t code = kFormatRgb888Packed; code < kFormatCount; ++code) EXPECT_TRUE(seen[code]) << code;
}

/* Every grey is its own luminance (R = G = B = v gives v), for all 256. */
TEST(FormatBytes, LuminanceOfEveryGreyIsItsValue) {
  const Picture grey = [](int x, int y) {
    const uint32_t v = static_cast<uint32_t>(y * 16 + x);
    return 0xFF000000u | v << 16 | v << 8 | v;
  };
  const Bytes png = makePng(16, 16, 2, 8, grey);
  for (const int32_t format : {kFormatL8, kFormatAl88}) {
    core::ConvertOptions options;
    options.format = format;
    options.request.accept = InputAccept::kEveryValidFile;
    core::Image image;
    ASSERT_TRUE(core::decodeBuffer(png, "grey.png", *findInputFormat("PNG"), options, image).ok());
    core::Planes planes;
    ASSERT_TRUE(core::convertImage(image, options, planes).ok());
    const size_t unit = format == kFormatL8 ? 1 : 2;
    for (size_t v = 0; v < 256; ++v) {
      ASSERT_EQ(planes.image[v * unit], v) << kFormatRows[format].name;
      if (unit == 2) {
        ASSERT_EQ(planes.image[v * unit + 1], 0xFF) << "the alpha of an opaque grey";
      }
    }
  }
}

/* The opaque tables keep their padding of opaque black beside the
   transparent white of the alpha tables. */
TEST(FormatBytes, OpaqueTablesPadWithBlack) {
  const Bytes big = rawBytes(kFormat32Pal16, twoColours, 0);
  ASSERT_EQ(big.size(), 64u + 2u);
  for (size_t k = 2; k < 16; ++k) {
    EXPECT_EQ(Bytes(big.begin() + 4 * k, big.begin() + 4 * k + 4), (Bytes{0xFF, 0, 0, 0})) << k;
  }
}

}  // namespace
