/* The end-to-end table: every format with every compression code it takes,
   in both byte orders, packed planes in both bit orders, rows padded or
   not, converted by the real converters and written by the engine's
   writers; the verifier accepts the C source and the raw data file, and
   catches a flipped bit in the middle of every array. Plain outputs also
   preview the same from the listed arrays as from the planes, and a lossless
   format previews the source exactly. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "format_table.h"
#include "preview.h"
#include "round_trip.h"
#include "verifier.h"

namespace {

const ArrayNames kNames = arrayNamesOf("a");

using round_trip::Bytes;
using round_trip::Conversion;
using round_trip::Options;
using round_trip::Outputs;

/* Flips bit 6 of the byte in the middle of [begin, end) and expects the
   check to fail on an array. */
template <typename Check>
void expectCaught(Bytes& bytes, size_t begin, size_t end, const Check& check, const std::string& what) {
  if (end <= begin) return;
  const size_t at = begin + (end - begin) / 2;
  bytes[at] ^= 0x40;
  const Result result = check();
  bytes[at] ^= 0x40;
  EXPECT_FALSE(result.ok()) << what << ": a flip at byte " << at << " passes";
}

/* Byte ranges of the C text that hold the items of `name`. */
std::pair<size_t, size_t> arrayBody(const std::string& source, const std::string& name) {
  const size_t head = source.find(name + "[] = {");
  if (head == std::string::npos) return {0, 0};
  const size_t begin = source.find('{', head) + 1;
  return {begin, source.find('}', begin)};
}

TEST(RoundTrip, VerifierAcceptsEveryWrittenOutputAndCatchesFlips) {
  Verifier verifier;
  int checked = 0;
  for (const FormatRow& row : kFormatRows) {
    const bool packed = row.group == kGroupPacked;
    /* Plain rows; rows padded to 8 bytes with the other bit order; dithered
       and premultiplied, or a packed plane widened to 300 pixels. */
    for (const Options& options :
         {Options{1, 0, false, false, false}, Options{8, 0, true, false, false},
          Options{1, packed ? 300 : 0, false, true, true}}) {
      for (const round_trip::Picture& picture : round_trip::pictures()) {
        const Conversion conversion = round_trip::convert(row.code, picture, options);
        for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
          if (((row.acceptedCodes >> codeRow) & 1u) == 0) continue;
          const uint32_t flags = kCompressionRows[codeRow].flags;
          for (int32_t byteOrder : {0, 1}) {
            const std::string what = std::string(row.name) + " code " + kCompressionRows[codeRow].text +
                                     " byte order " + std::to_string(byteOrder) + " " + picture.name + " align " +
                                     std::to_string(options.strideAlign) + " width " +
                                     std::to_string(options.forcedWidth);
            SCOPED_TRACE(what);
            Outputs outputs = round_trip::write(conversion, flags, byteOrder);
            const OutputCoding coding{flags, byteOrder, outputs.countBytes};
            const ConvertedImage image = conversion.view();
            Result result = verifier.checkSource(image, coding, outputs.source, kNames);
            EXPECT_TRUE(result.ok()) << result.cause;
            result = verifier.checkRaw(image, coding, outputs.raw, kNames);
            EXPECT_TRUE(result.ok()) << result.cause;
            ++checked;

            expectCaught(outputs.raw, 0, outputs.raw.size() / 2,
                         [&] { return verifier.checkRaw(image, coding, outputs.raw, kNames); }, "raw first half");
            expectCaught(outputs.raw, outputs.raw.size() / 2, outputs.raw.size(),
                         [&] { return verifier.checkRaw(image, coding, outputs.raw, kNames); }, "raw second half");
            for (const char* name : {"image_a", "alpha_a"}) {
              Bytes text(outputs.source.begin(), outputs.source.end());
              auto [begin, end] = arrayBody(outputs.source, name);
              /* A hex digit of an item: "0x" and the digit after it stay. */
              const size_t item = outputs.source.find("0x", begin + (end - begin) / 2);
              if (begin == end || item == std::string::npos || item >= end) continue;
              outputs.source[item + 3] = outputs.source[item + 3] == '0' ? '1' : '0';
              result = verifier.checkSource(image, coding, outputs.source, kNames);
              EXPECT_FALSE(result.ok()) << name << " changed at character " << item + 3;
              EXPECT_EQ(result.file, name) << result.cause;
              outputs.source[item + 3] = static_cast<char>(text[item + 3]);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 300);
}

/* A plain output's listed arrays preview exactly as the planes do, in both
   byte orders: the preview's reading of both layouts agrees with the
   writers'. */
TEST(RoundTrip, PlainArraysPreviewLikeThePlanes) {
  for (const FormatRow& row : kFormatRows) {
    const round_trip::Picture& picture = round_trip::pictures()[0];
    const Conversion conversion = round_trip::convert(row.code, picture, {8, 0, false, false, false});
    const ConvertedImage planes = conversion.view();
    RgbaImage expected;
    Result shown = makePreview(planes, {}, expected);
    ASSERT_TRUE(shown.ok()) << row.name << ": " << shown.cause;
    const bool alpha = row.alphaBuffer;
    const uint32_t flags = kCompressionRows[compressionCodeRow(alpha ? (row.group == kGroupColourOnly ? "2" : "3")
                                                                      : "1")].flags;
    for (int32_t byteOrder : {0, 1}) {
      const Outputs outputs = round_trip::write(conversion, flags, byteOrder);
      ConvertedImage listed = planes;
      listed.layout = byteOrder == 0 ? PlaneLayout::kListedBig : PlaneLayout::kListedLittle;
      const size_t alphaBytes = alpha ? planes.alpha.size() : 0;
      listed.image = std::span<const uint8_t>(outputs.raw).first(outputs.raw.size() - alphaBytes);
      listed.alpha = std::span<const uint8_t>(outputs.raw).last(alphaBytes);
      RgbaImage preview;
      shown = makePreview(listed, {}, preview);
      ASSERT_TRUE(shown.ok()) << row.name << ": " << shown.cause;
      EXPECT_EQ(preview.pixels, expected.pixels) << row.name << " byte order " << byteOrder;
    }
  }
}

/* Formats that keep 8 bits a channel preview the source exactly (those
   without alpha an opaque one, the luminance formats a grey one); RGB565
   stays within its quantisation. */
TEST(RoundTrip, PreviewErrorAgainstTheSource) {
  const round_trip::Picture& picture = round_trip::pictures()[1];
  const RgbaImage source{picture.width, picture.height, round_trip::sourceRgba(picture)};
  RgbaImage preview;
  Result shown;

  shown = makePreview(round_trip::convert(kFormat8888, picture).view(), {}, preview);
  ASSERT_TRUE(shown.ok()) << shown.cause;
  std::optional<PreviewError> error = measureError(preview, source);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->maxDifference, 0);
  EXPECT_TRUE(std::isinf(error->psnr));

  /* The formats without alpha of the picture made opaque, the luminance
     formats of its grey (and alpha), the alpha palette of its 66 colours:
     exact too. */
  round_trip::Picture opaque = picture;
  opaque.colourAt = [&](int x, int y) { return picture.colourAt(x, y) | 0xFF000000u; };
  round_trip::Picture grey = picture;
  grey.colourAt = [&](int x, int y) { return (picture.colourAt(x, y) & 0xFF0000FFu) * 0x10101u; };
  round_trip::Picture opaqueGrey = picture;
  opaqueGrey.colourAt = [&](int x, int y) { return grey.colourAt(x, y) | 0xFF000000u; };
  using Exact = std::pair<OutputFormat, const round_trip::Picture*>;
  for (const auto& [format, exact] : {Exact{kFormatRgb888Packed, &opaque}, Exact{kFormatXrgb8888, &opaque},
                                      Exact{kFormatL8, &opaqueGrey}, Exact{kFormatAl88, &grey},
                                      Exact{kFormatPal256Argb, &picture}}) {
    SCOPED_TRACE(kFormatRows[format].name);
    shown = makePreview(round_trip::convert(format, *exact).view(), {}, preview);
    ASSERT_TRUE(shown.ok()) << shown.cause;
    error = measureError(preview, RgbaImage{picture.width, picture.height, round_trip::sourceRgba(*exact)});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->maxDifference, 0);
  }

  /* RGB565 of the picture made opaque: each channel within its lost bits. */
  const RgbaImage opaqueSource{picture.width, picture.height, round_trip::sourceRgba(opaque)};
  shown = makePreview(round_trip::convert(kFormat565, opaque).view(), {}, preview);
  ASSERT_TRUE(shown.ok()) << shown.cause;
  error = measureError(preview, opaqueSource);
  ASSERT_TRUE(error.has_value());
  EXPECT_GT(error->maxDifference, 0);
  EXPECT_LE(error->maxDifference, 7);
  EXPECT_GT(error->psnr, 40.0);
  EXPECT_FALSE(std::isinf(error->psnr));
}

}  // namespace
