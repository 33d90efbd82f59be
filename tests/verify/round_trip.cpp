/* Fixture pictures through the real converters and writers. */
#include "round_trip.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "alpha_plane.h"
#include "direct_colour.h"
#include "engine/output/output_fixture.h"
#include "fixtures.h"
#include "format_table.h"
#include "palette_index.h"
#include "raster_image.h"

namespace round_trip {

namespace {

uint32_t noise(int x, int y) {
  uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  return v ^ (v >> 12);
}

/* Colours of the palettes: entry k of a palette of n entries. */
uint32_t paletteColour(int k, int entries) {
  return static_cast<uint32_t>(k * 255 / std::max(entries - 1, 1)) << 16 |
         static_cast<uint32_t>((k * 37) % 256) << 8 | static_cast<uint32_t>(255 - (k * 11) % 256);
}

/* The parsed header and row geometry of a BMP in memory. */
void parseHeader(Bytes& bmp, Conversion& conversion, const Options& options) {
  conversion.geometry = {};
  conversion.geometry.format = conversion.format;
  conversion.geometry.strideAlign = options.strideAlign;
  conversion.geometry.forcedWidth = options.forcedWidth;
  FILE* stream = fmemopen(bmp.data(), bmp.size(), "rb");
  ASSERT_NE(stream, nullptr);
  const SourceHeaderResult header = parseSourceBitmapHeader(conversion.geometry, stream, conversion.source);
  std::fclose(stream);
  ASSERT_EQ(header.code, 0);
}

}  // namespace

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> kPictures = {
      {"small", 10, 4,
       [](int x, int y) -> uint32_t {
         switch (y) {
           case 0: return x < 5 ? 0xFF102030u : noise(x, y);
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
         return x < 200 ? 0xFFFF0101u : noise(x, y);
       }},
  };
  return kPictures;
}

ConvertedImage Conversion::view() const {
  ConvertedImage view;
  view.format = format;
  view.width = source.width;
  view.height = source.height;
  view.rowUnits = geometry.rowUnits;
  view.rowBytes = geometry.rowBytes;
  view.image = image;
  view.alpha = alpha;
  view.littleBitOrder = littleBitOrder;
  view.colour = colour;
  return view;
}

Conversion convert(int32_t format, const Picture& picture, const Options& options) {
  Conversion conversion;
  conversion.format = format;
  conversion.littleBitOrder = options.littleBitOrder;
  const FormatRow& row = *formatInfo(format);
  conversion.colour = format == kFormat8 ? 0x1170 : format == kFormat888C ? 0x123456 : 0;

  if (row.group == kGroupPalette) {
    /* Palette colours, with every fifth pixel off the palette. */
    const int entries = row.paletteEntries;
    RasterImagePtr palette(createRasterImage(1, 1, 8));
    palette->paletteCount = entries;
    for (int k = 0; k < entries; ++k) {
      const uint32_t c = paletteColour(k, entries);
      palette->palette[k] = {static_cast<int32_t>(c >> 16), static_cast<int32_t>((c >> 8) & 0xFF),
                             static_cast<int32_t>(c & 0xFF), 0};
    }
    Bytes bmp = makeTrueColourBmp(picture.width, picture.height, 24, [&](int x, int y) {
      const uint32_t index = picture.colourAt(x, y) % static_cast<uint32_t>(entries);
      return (x + y) % 5 == 0 ? noise(x, y) : paletteColour(static_cast<int>(index), entries);
    });
    parseHeader(bmp, conversion, options);
    /* The table as the pipeline writes it: 0xFF R G B, or RGB565 low byte first. */
    for (int k = 0; k < entries; ++k) {
      const uint32_t c = paletteColour(k, entries);
      if (row.printUnit == PrintUnit::kPaletteEntry32) {
        conversion.image.insert(conversion.image.end(), {0xFF, static_cast<uint8_t>(c >> 16),
                                                         static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      } else {
        const uint32_t v = ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F);
        conversion.image.insert(conversion.image.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
      }
    }
    const size_t table = conversion.image.size();
    conversion.image.resize(table + static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    const WrittenResult result =
        convertPalettePixels(conversion.source, format, bmp.data() + conversion.source.pixelOffset,
                             bmp.data() + bmp.size(), conversion.image.data() + table, *palette);
    EXPECT_EQ(result.code, 0);
    conversion.convertedSize = result.written;
    conversion.image.resize(table + static_cast<size_t>(result.written));
    return conversion;
  }

  Bytes bmp = makeTrueColourBmp(picture.width, picture.height, 32, picture.colourAt);
  parseHeader(bmp, conversion, options);
  const RowGeometry& geometry = conversion.geometry;
  const uint8_t* pixels = bmp.data() + conversion.source.pixelOffset;
  if (row.group == kGroupPacked) {
    conversion.image.resize(static_cast<size_t>(geometry.rowBytes) * static_cast<size_t>(picture.height));
    EXPECT_EQ(packAlphaPlane(conversion.source, geometry, options.littleBitOrder,
                             {pixels, bmp.size() - conversion.source.pixelOffset}, conversion.image),
              0);
    conversion.convertedSize = static_cast<int32_t>(conversion.image.size());
    return conversion;
  }
  conversion.image.resize(static_cast<size_t>(geometry.pixelUnit) * static_cast<size_t>(geometry.rowUnits) *
                          static_cast<size_t>(picture.height));
  if (row.alphaBuffer) conversion.alpha.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  int32_t alphaUsed = 0;
  const WrittenResult result = convertDirectPixels(
      conversion.source, geometry, {options.premultiply, options.dither}, pixels, bmp.data() + bmp.size(),
      conversion.image.data(), conversion.image.size(), row.alphaBuffer ? conversion.alpha.data() : nullptr, alphaUsed);
  EXPECT_EQ(result.code, 0);
  conversion.convertedSize = result.written;
  if (row.group == kGroupColourOnly) conversion.image.clear();
  return conversion;
}

Bytes sourceRgba(const Picture& picture) {
  Bytes rgba;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.colourAt(x, y);
      rgba.insert(rgba.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                               static_cast<uint8_t>(c >> 24)});
    }
  }
  return rgba;
}

Outputs write(const Conversion& conversion, uint32_t flags, int32_t byteOrder) {
  using namespace output_test;
  const FormatRow& row = *formatInfo(conversion.format);
  ConversionJob job;
  setName(job, "a.bmp", "a");
  const Bytes pixels = row.group == kGroupColourOnly ? Bytes{} : conversion.image;
  setImage(job, conversion.format, conversion.source.width, conversion.source.height, conversion.geometry.rowUnits,
           conversion.geometry.rowBytes, pixels, conversion.convertedSize);
  if (!conversion.alpha.empty()) setAlpha(job, conversion.alpha);
  job.byteOrder = byteOrder;
  job.recordColour = conversion.colour;
  SetEndianness(byteOrder);

  Outputs outputs;
  int code = -1;
  outputs.source = text_capture::capture([&](TextOut& out) { code = emitSource(job, flags, out); });
  EXPECT_EQ(code, 0) << "C source of format " << conversion.format << ", flags " << flags;
  outputs.countBytes = job.countBytes;

  /* The raw file as the pipeline writes it (writeBinaryFiles). */
  EXPECT_TRUE(job.output.open("a.bmp.raw.bin"));
  code = 0;
  if ((flags & (kPlainImage | kRleImage)) != 0 && row.group != kGroupColourOnly) code = writeRawImage(job, flags);
  if (code == 0 && (flags & (kPlainAlpha | kRleAlpha)) != 0 && (row.alphaBuffer || conversion.format == kFormatA8)) {
    code = writeRawAlpha(job, flags);
  }
  EXPECT_EQ(code, 0) << "raw data of format " << conversion.format << ", flags " << flags;
  EXPECT_TRUE(job.output.commit());
  outputs.raw = readBytes("a.bmp.raw.bin");
  return outputs;
}

}  // namespace round_trip
