/* Fixture pictures through the conversion core. */
#include "round_trip.h"

#include <gtest/gtest.h>

#include "planes_view.h"

#include <algorithm>
#include <cstdio>

#include "arraytext/text_capture.h"
#include "fixtures.h"
#include "format_table.h"
#include "vantrel.h"

namespace round_trip {

namespace {

// A hash of the position, not a random generator, so each run gets the same picture and a failure
// can be repeated. The arithmetic is unsigned and wraps. The top byte varies too, which makes the
// alpha noisy as well.
uint32_t noise(int x, int y) {
  uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  return v ^ (v >> 12);
}

/* Colours of the palettes: entry k of a palette of n entries. */
uint32_t paletteColour(int k, int entries) {
  // Red climbs evenly from 0 to 255, so the entries differ for each palette size up to 256; green
  // and blue just scatter. Entry 1 of 16 is 17, 37, 244, or 0x1125F4. The max keeps a palette of
  // one entry from dividing by zero.
  return static_cast<uint32_t>(k * 255 / std::max(entries - 1, 1)) << 16 |
         static_cast<uint32_t>((k * 37) % 256) << 8 | static_cast<uint32_t>(255 - (k * 11) % 256);
}

/* The core's notices and causes become failures of the running test;
   take() passes the code on. */
struct FailingReporter {
  // Stricter than the code alone: a notice fails the test even when the conversion succeeded. The
  // caller still has to compare the returned code with 0.
  int take(const Result& result) {
    for (const NoticeEvent& told : result.notices) {
      ADD_FAILURE() << "notice " << static_cast<int>(told.notice) << " (" << told.value << ")";
    }
    if (!result.cause.empty()) ADD_FAILURE() << result.file << ": " << result.cause;
    return result.code;
  }
};

}  // namespace

// Built on the first call and kept until the program ends, so references to a picture stay valid.
// Tests pick pictures by index, so their order is part of the contract.
const std::vector<Picture>& pictures() {
  static const std::vector<Picture> kPictures = {
      {"small", 10, 4,
       [](int x, int y) -> uint32_t {
         switch (y) {
           case 0: return x < 5 ? 0xFF102030u : noise(x, y);
           // The factors suit ten columns: at x = 9 red is 225, blue 110 and alpha 0x89. A much
           // wider row would spill one channel into the next.
           case 1: return (0x80u + static_cast<uint32_t>(x)) << 24 | static_cast<uint32_t>(x * 25) << 16 |
                          static_cast<uint32_t>(y * 40) << 8 | static_cast<uint32_t>(200 - x * 10);
           case 2: return (x / 2) % 2 ? 0xC0F0E0D0u : 0x40010203u;
           default: return noise(x, y);
         }
       }},
      {"long", 262, 3,
       [](int x, int y) -> uint32_t {
         if (y == 0) return 0xFF4080C1u;
         if (y == 1) return (x / 3) % 2 ? 0x80FFFFFFu : 0x20000000u;
         // The rows hold 1, 2 and at most 1 + 62 colours, 66 together. That fits a palette of 256,
         // which the exact preview of the alpha palette relies on.
         return x < 200 ? 0xFFFF0101u : noise(x, y);
       }},
  };
  return kPictures;
}

// The result refers to the planes held here, so the conversion has to outlive the view.
ConvertedImage Conversion::view() const {
  return core::convertedView(planes, options.littleBitOrder, colour);
}

Conversion convert(int32_t format, const Picture& picture, const Options& options) {
  Conversion conversion;
  // Filled by position, and the order differs from that of Options: the forced width comes before
  // the stride alignment.
  conversion.options = {format,          options.forcedWidth, options.strideAlign, options.premultiply,
                        options.dither,  options.littleBitOrder};
  conversion.colour = format == kFormat8 ? 0x1170 : format == kFormat888C ? 0x123456 : 0;
  const FormatRow& row = *formatInfo(format);
  Bytes input;
  const InputFormat* inputFormat = findInputFormat("PNG");
  /* The palette formats the batch command takes convert by its rule, a
     BMP's own table; the others as pixorant convert does, from any picture
     (quantised here, its alpha kept by the tables that carry it). */
  if (row.group == kGroupPalette && row.option == nullptr) {
    conversion.options.request.accept = InputAccept::kEveryValidFile;
    input = makePng(picture.width, picture.height, 6, 8, picture.colourAt);
  } else if (row.group == kGroupPalette) {
    std::vector<uint32_t> palette;
    for (int k = 0; k < row.paletteEntries; ++k) palette.push_back(paletteColour(k, row.paletteEntries));
    input = makeIndexedBmp(picture.width, picture.height, row.indexBits, palette, [&](int x, int y) {
      // The remainder turns a colour into a valid index: 0xFF4080C1 gives 1 in a palette of 16.
      // The BMP therefore shows palette colours, not those of the picture, but keeps its runs.
      return static_cast<uint8_t>(picture.colourAt(x, y) % static_cast<uint32_t>(row.paletteEntries));
    });
    inputFormat = findInputFormat("BMP");
  } else {
    input = makePng(picture.width, picture.height, 6, 8, picture.colourAt);
  }
  FailingReporter report;
  core::Image image;
  // The function returns a value, so it cannot use the ASSERT macros; after a failed decode it
  // still goes on, and the failure is already recorded.
  EXPECT_EQ(report.take(core::decodeBuffer(input, picture.name, *inputFormat, conversion.options, image)), 0);
  EXPECT_EQ(report.take(core::convertImage(image, conversion.options, conversion.planes)), 0);
  return conversion;
}

Bytes sourceRgba(const Picture& picture) {
  Bytes rgba;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.colourAt(x, y);
      // From 0xAARRGGBB to the byte order of the preview's pixels: 0x80FFFFFF becomes FF FF FF 80,
      // which lets the two be compared sample by sample.
      rgba.insert(rgba.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                               static_cast<uint8_t>(c >> 24)});
    }
  }
  return rgba;
}

Outputs write(const Conversion& conversion, uint32_t flags, int32_t byteOrder) {
  core::LayoutOptions layout;
  for (const CompressionRow& code : kCompressionRows) {
    // The flags should be those of a table row; with no match the compression keeps its default.
    if (code.flags == flags) layout.compression = &code;
  }
  layout.byteOrder = byteOrder;
  layout.colour = conversion.colour;
  layout.displayName = "a.png";
  layout.imageName = "image_a";
  layout.alphaName = "alpha_a";
  layout.recordName = "img_inf_a";
  FailingReporter report;
  /* Against the layout: neither the encoders nor the verifier may read
     the codec's process-wide flag. */
  SetEndianness(1 - byteOrder);

  Outputs outputs;
  core::LayoutFacts facts;
  // Computed before the source is written, because the writer takes the facts as an input.
  facts.checksum = core::checksumOf(conversion.planes, flags);
  outputs.source = text_capture::capture([&](TextOut& out) {
    EXPECT_EQ(report.take(core::writeCSource(conversion.planes, layout, facts, out)), 0);
  });
  // Read after the capture has run, since it is the writing of the source that settles the count.
  // The raw data below gets its own facts, so it cannot change this value.
  outputs.countBytes = facts.countBytes;
  core::LayoutFacts rawFacts;
  const std::string raw = text_capture::capture(
      [&](TextOut& out) { EXPECT_EQ(report.take(core::writeRawData(conversion.planes, layout, rawFacts, out)), 0); },
      TextOut::Mode::kBinary);
  outputs.raw.assign(raw.begin(), raw.end());
  return outputs;
}

}  // namespace round_trip
