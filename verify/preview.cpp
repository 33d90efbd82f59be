/* Decoding converted data into RGBA, one reader per format group. */
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "format_table.h"
#include "output_plan.h"
#include "plane_shape.h"

namespace {

/* A channel's bits in a unit value V; bits 0: the format has no such channel. */
struct Field {
  // Position of the channel's lowest bit in V.
  uint8_t shift;
  uint8_t bits;
};

// An absent colour channel reads as 0xFF just as an absent alpha does, so a format without alpha
// comes out opaque.
struct Channels {
  Field red, green, blue, alpha;
};

constexpr Channels k565{{11, 5}, {5, 6}, {0, 5}, {0, 0}};
constexpr Channels k888{{16, 8}, {8, 8}, {0, 8}, {0, 0}};
/* A luminance in bits 0-7 is each colour channel. */
constexpr Channels kGrey{{0, 8}, {0, 8}, {0, 8}, {0, 0}};
// Marks formats whose pixels are not read through this table: palettes with 32-bit entries, YUV
// pairs and packed planes take other paths.
constexpr Channels kNoChannels{};

/* Indexed by OutputFormat code: how a unit (or the colour of a colour-only
   format) holds its channels, as docs/formats.md lists them. */
constexpr Channels kUnitChannels[] = {
    /* 0  -565   */ k565,
    /* 1  -555   */ {{10, 5}, {5, 5}, {0, 5}, {0, 0}},
    /* 2  -1555  */ {{10, 5}, {5, 5}, {0, 5}, {15, 1}},
    /* 3  -4444  */ {{8, 4}, {4, 4}, {0, 4}, {12, 4}},
    /* 4  -8565  */ k565,
    /* 5  -8     */ k565,
    /* 6-8 palettes */ kNoChannels, kNoChannels, kNoChannels,
    /* 9  -888   */ k888,
    /* 10 -8888  */ {{16, 8}, {8, 8}, {0, 8}, {24, 8}},
    /* 11 -422   */ kNoChannels,
    /* 12 -16PAL256: entries */ k565,
    /* 13 -5551  */ {{11, 5}, {6, 5}, {1, 5}, {0, 1}},
    /* 14 -444A4 */ {{12, 4}, {8, 4}, {4, 4}, {0, 4}},
    /* 15 -666   */ {{16, 6}, {8, 6}, {0, 6}, {0, 0}},
    /* 16 -6666  */ {{16, 6}, {8, 6}, {0, 6}, {24, 6}},
    /* 17 -888A8 */ {{24, 8}, {16, 8}, {8, 8}, {0, 8}},
    /* 18 -888_A */ k888,
    /* 19 -888_C */ k888,
    /* 20-22 packed */ kNoChannels, kNoChannels, kNoChannels,
    /* 23 rgb888_packed */ k888,
    /* 24 argb8565 */ {{11, 5}, {5, 6}, {0, 5}, {16, 8}},
    /* 25 xrgb8888 */ k888,
    /* 26 l8 */ kGrey,
    /* 27 al88 */ {{0, 8}, {0, 8}, {0, 8}, {8, 8}},
    /* 28 a2 */ kNoChannels,
    /* 29-32 palettes */ kNoChannels, kNoChannels, kNoChannels, kNoChannels,
    /* 33 rgb332 */ {{5, 3}, {2, 3}, {0, 2}, {0, 0}},
    /* 34 argb8332 */ {{5, 3}, {2, 3}, {0, 2}, {8, 8}},
};
static_assert(std::size(kUnitChannels) == kFormatCount, "one row per OutputFormat code");

/* n bits widened to 8 by repeating them from the top. */
constexpr uint8_t replicate(uint32_t value, uint32_t bits) {
  uint32_t wide = 0;
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= static_cast<int>(bits)) {
    wide |= shift >= 0 ? value << shift : value >> -shift;
  }
  return static_cast<uint8_t>(wide);
}
static_assert(replicate(0x1F, 5) == 0xFF && replicate(0x10, 5) == 0x84 && replicate(0x21, 6) == 0x86 &&
              replicate(0x9, 4) == 0x99 && replicate(1, 1) == 0xFF && replicate(0xAB, 8) == 0xAB);

// Cuts the field out of V and widens it, so a full field becomes 0xFF whatever its width. The
// zero-width case must return first, since replicate cannot take 0 bits.
constexpr uint8_t channelOf(uint32_t value, Field field) {
  if (field.bits == 0) return 0xFF;
  return replicate((value >> field.shift) & ((1u << field.bits) - 1), field.bits);
}

// Writes one pixel as four bytes in the order R, G, B, A.
void putUnit(uint8_t* pixel, uint32_t value, const Channels& channels) {
  pixel[0] = channelOf(value, channels.red);
  pixel[1] = channelOf(value, channels.green);
  pixel[2] = channelOf(value, channels.blue);
  pixel[3] = channelOf(value, channels.alpha);
}

/* The converter's RGB-to-YUV matrix (pixel/direct_colour.cpp, packYuv422Pair;
   the luma weights of pixel_support.h), rows Y, U - 128, V - 128, columns R,
   G, B, and its inverse. */
struct Matrix {
  double m[3][3];
};
// The weights are float literals widened to double, which keeps their single-precision values.
// Each chroma row sums to nearly 0, so a grey pixel has U and V at about 128.
constexpr Matrix kRgbToYuv{{
    {static_cast<double>(0.2989f), static_cast<double>(0.5866f), static_cast<double>(0.1145f)},
    {-static_cast<double>(0.1687f), -static_cast<double>(0.3312f), 0.5},
    {0.5, -static_cast<double>(0.4183f), -static_cast<double>(0.0816f)},
}};

// Inverts by cofactors divided by the determinant, which must not be 0.
constexpr Matrix inverse(const Matrix& a) {
  const auto& m = a.m;
  Matrix cofactors{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Taking the next two rows and columns cyclically gives each cofactor its sign without a
      // separate factor. For r 0, c 1 it is m[1][2] * m[2][0] - m[1][0] * m[2][2], already
      // negated.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      // Stored with row and column swapped, since the inverse needs the transposed cofactors; the
      // determinant below therefore reads them down column 0.
      cofactors.m[c][r] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    }
  }
  const double determinant = m[0][0] * cofactors.m[0][0] + m[0][1] * cofactors.m[1][0] + m[0][2] * cofactors.m[2][0];
  for (auto& row : cofactors.m) {
    for (double& value : row) value /= determinant;
  }
  return cofactors;
}
constexpr Matrix kYuvToRgb = inverse(kRgbToYuv);

// Rounds before clamping, so 254.6 becomes 255 and -3.2 becomes 0. Without the clamp, YUV triples
// outside the RGB cube would wrap around in the cast.
uint8_t clampRounded(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Centres the chroma by subtracting 128, then applies the inverse matrix one colour channel at a
// time. Y, U and V all 128 give the grey 128, 128, 128, and the pixel is always opaque.
void putYuv(uint8_t* pixel, uint32_t y, uint32_t u, uint32_t v) {
  const double yuv[3] = {static_cast<double>(y), static_cast<double>(u) - 128.0, static_cast<double>(v) - 128.0};
  for (int c = 0; c < 3; ++c) {
    const auto& row = kYuvToRgb.m[c];
    pixel[c] = clampRounded(row[0] * yuv[0] + row[1] * yuv[1] + row[2] * yuv[2]);
  }
  pixel[3] = 0xFF;
}

/* Everything one preview reads. */
struct Source {
  // These are references, so a Source must not outlive the image, row and shape it was made from.
  const ConvertedImage& image;
  const FormatRow& row;
  const ImageShape& shape;
  uint32_t lostBits;
};

// Each row starts at a multiple of rowBytes, which skips padding units, while out runs on without
// gaps. The shifts must come from the layout the shape was computed for, or the unit step and row
// step would disagree.
void previewUnits(const Source& source, uint8_t* out) {
  const UnitShifts shifts = unitShiftsIn(*source.shape.unit, source.image.layout);
  const Channels& channels = kUnitChannels[source.row.code];
  for (int32_t y = 0; y < source.image.height; ++y) {
    const uint8_t* unit = source.image.image.data() + source.shape.rowBytes * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < source.image.width; ++x, unit += shifts.bytes, out += 4) {
      // Clearing the bits the coding drops shows the picture as it would look after compression
      // and decoding; without flags lostBits is 0 and V passes unchanged.
      putUnit(out, readUnit(unit, shifts) & ~source.lostBits, channels);
    }
  }
}

// Reads bytes directly because a YUV pair is listed as converted in either byte order. Each pass
// writes two pixels that share U and V, so the width must be even; imageShapeOf refuses an odd
// one.
void previewYuv(const Source& source, uint8_t* out) {
  for (int32_t y = 0; y < source.image.height; ++y) {
    const uint8_t* pair = source.image.image.data() + source.shape.rowBytes * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < source.image.width; x += 2, pair += 4, out += 8) {
      /* U Y1 V Y2 */
      putYuv(out, pair[1], pair[0], pair[2]);
      putYuv(out + 4, pair[3], pair[0], pair[2]);
    }
  }
}

// Decodes the whole table to RGBA once, then copies an entry per pixel. The table's entries follow
// the layout's byte order, but the indices are plain bytes and need no shifts.
void previewPalette(const Source& source, uint8_t* out) {
  const uint8_t* data = source.image.image.data();
  const UnitShifts shifts = unitShiftsIn(*source.shape.entry, source.image.layout);
  const bool entries32 = source.row.printUnit == PrintUnit::kPaletteEntry32;
  /* A R G B entries are 0xAARRGGBB values (A 0xFF in the tables without alpha). */
  const Channels& channels = entries32 ? Channels{{16, 8}, {8, 8}, {0, 8}, {24, 8}} : kUnitChannels[source.row.code];
  uint8_t table[256][4];
  for (int32_t k = 0; k < source.row.paletteEntries; ++k) {
    putUnit(table[k], readUnit(data + static_cast<size_t>(k) * shifts.bytes, shifts), channels);
  }
  const uint32_t bits = static_cast<uint32_t>(source.row.indexBits);
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t y = 0; y < source.image.height; ++y) {
    // The index rows follow the table directly, and each starts on a byte.
    const uint8_t* indices = data + source.shape.tableBytes + source.shape.rowBytes * static_cast<uint64_t>(y);
    for (uint32_t x = 0; x < static_cast<uint32_t>(source.image.width); ++x, out += 4) {
      /* The first pixel of a byte in its most significant bits. */
      const uint32_t bit = x * bits;
      // With 4-bit indices, pixel 3 has bit 12: byte 1, shift 8 - 4 - 4 = 0, its low half. With 8
      // bits the shift is 0 and the index is the byte itself.
      const uint32_t index = (indices[bit / 8] >> (8 - bits - bit % 8)) & mask;
      std::copy_n(table[index], 4, out);
    }
  }
}

/* Packed values widened to 8 bits, one a pixel. */
std::vector<uint8_t> coverageOf(const Source& source) {
  const uint32_t bits = static_cast<uint32_t>(unitBits(source.row.pixelUnit));
  const uint32_t mask = (1u << bits) - 1;
  // Holds width x height values without row padding, the size drawCoverage checks for.
  std::vector<uint8_t> coverage(static_cast<size_t>(source.image.width) * static_cast<size_t>(source.image.height));
  uint8_t* out = coverage.data();
  for (int32_t y = 0; y < source.image.height; ++y) {
    const uint8_t* row = source.image.image.data() + source.shape.rowBytes * static_cast<uint64_t>(y);
    for (uint32_t x = 0; x < static_cast<uint32_t>(source.image.width); ++x) {
      const uint32_t bit = x * bits;
      // For 2-bit values, pixel 1 starts at bit 2, so the shift is 2 in little bit order and 8 - 2
      // - 2 = 4 otherwise.
      const uint32_t shift = source.image.littleBitOrder ? bit % 8 : 8 - bits - bit % 8;
      *out++ = replicate((row[bit / 8] >> shift) & mask, bits);
    }
  }
  return coverage;
}

Result refuse(const std::string& cause) { return failure(kResultRefused, {}, cause); }

}  // namespace

// Makes its checks before it touches preview, so a failure leaves the caller's image unchanged.
// The readers it calls test no bounds themselves and rely on the plane sizes verified here.
Result makePreview(const ConvertedImage& image, const PreviewOptions& options, RgbaImage& preview) {
  const FormatRow* row = formatInfo(image.format);
  if (row == nullptr) return refuse("unknown format code " + std::to_string(image.format));
  if (image.width < 1 || image.height < 1) return refuse("the picture is empty");
  uint32_t lostBits = 0;
  // Flags of 0 skip the plan and lose no bits; others must name a code the format accepts, or the
  // preview fails with planOutput's cause.
  if (options.flags != 0) {
    OutputPlan plan;
    const Result planned = planOutput(image.format, options.flags, plan);
    if (!planned.ok()) return planned;
    lostBits = plan.image.lostBits;
  }
  ImageShape shape{};
  // imageShapeOf refuses a format without an image plane, so for these the shape stays zero and no
  // image bytes are asked for.
  if (row->printUnit != PrintUnit::kNone) {
    const Result shaped = imageShapeOf(image, image.layout, shape);
    if (!shaped.ok()) return shaped;
    // A longer buffer is accepted, since the converter's whole buffer may exceed what the geometry
    // needs.
    if (image.image.size() < shape.total()) {
      return refuse("the image plane holds " + std::to_string(image.image.size()) + " bytes, its geometry needs " +
                    std::to_string(shape.total()));
    }
  }
  const size_t pixels = alphaPlaneBytes(image);
  if (row->alphaBuffer && image.alpha.size() < pixels) {
    return refuse("the alpha plane holds " + std::to_string(image.alpha.size()) + " bytes, the picture needs " +
                  std::to_string(pixels));
  }

  const Source source{image, *row, shape, lostBits};
  // Packed values are coverage, not colour: they are drawn in options.colour on white and the
  // result is opaque, so this path returns before the RGBA buffer is set up.
  if (row->group == kGroupPacked) {
    preview = drawCoverage(coverageOf(source), image.width, image.height, options.colour);
    return {};
  }
  preview.width = image.width;
  preview.height = image.height;
  preview.pixels.assign(pixels * 4, 0);
  uint8_t* out = preview.pixels.data();
  switch (row->group) {
    case kGroupPalette:
      previewPalette(source, out);
      break;
    case kGroupColourOnly:
      // One colour fills the picture; any shape comes from the alpha plane applied below.
      for (size_t i = 0; i < pixels; ++i) putUnit(out + 4 * i, image.colour, kUnitChannels[row->code]);
      break;
    default:
      if (row->printUnit == PrintUnit::kYuvPair) {
        previewYuv(source, out);
      } else {
        previewUnits(source, out);
      }
      break;
  }
  // Must follow the drawing, because putUnit and putYuv write every pixel's alpha and would
  // overwrite the separate plane's values.
  if (row->alphaBuffer) {
    for (size_t i = 0; i < pixels; ++i) out[4 * i + 3] = image.alpha[i];
  }
  return {};
}

// Blends the 0xRRGGBB colour over a white background, using each coverage byte as the weight. An
// empty size or too few coverage bytes returns a default RgbaImage.
RgbaImage drawCoverage(std::span<const uint8_t> coverage, int32_t width, int32_t height, uint32_t colour) {
  RgbaImage drawing;
  if (width < 1 || height < 1 || coverage.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return drawing;
  }
  drawing.width = width;
  drawing.height = height;
  drawing.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const uint32_t ink[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
  uint8_t* out = drawing.pixels.data();
  for (size_t i = 0; i < drawing.pixels.size() / 4; ++i, out += 4) {
    const uint32_t a = coverage[i];
    // Adding 127 rounds the division to the nearest value. Coverage 255 gives the ink exactly and
    // 0 gives 255; black ink at 128 gives (0 + 255 * 127 + 127) / 255 = 127.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((ink[c] * a + 255 * (255 - a) + 127) / 255);
    out[3] = 0xFF;
  }
  return drawing;
}

// Compares all four channels, alpha included, and gives the largest difference and the peak
// signal-to-noise ratio in decibels. Images of unequal size, or whose buffers do not match their
// dimensions, have no result.
std::optional<PreviewError> measureError(const RgbaImage& preview, const RgbaImage& source) {
  // Negative dimensions are raised to 0 first, as the cast to size_t would turn them into huge
  // counts.
  const size_t samples = static_cast<size_t>(std::max(preview.width, 0)) * static_cast<size_t>(std::max(preview.height, 0)) * 4;
  if (preview.width != source.width || preview.height != source.height || preview.pixels.size() != samples ||
      source.pixels.size() != samples) {
    return std::nullopt;
  }
  int32_t largest = 0;
  uint64_t squares = 0;
  for (size_t i = 0; i < samples; ++i) {
    const int32_t difference = std::abs(static_cast<int32_t>(preview.pixels[i]) - source.pixels[i]);
    largest = std::max(largest, difference);
    squares += static_cast<uint64_t>(difference * difference);
  }
  // Equal images have no noise, so the ratio is infinite. Returning here also keeps two empty
  // images from dividing by zero samples.
  if (squares == 0) return PreviewError{0, std::numeric_limits<double>::infinity()};
  const double mean = static_cast<double>(squares) / static_cast<double>(samples);
  // If every sample is off by 1, the mean square is 1 and the ratio is 10 * log10(65025), about
  // 48.1 dB.
  return PreviewError{largest, 10.0 * std::log10(255.0 * 255.0 / mean)};
}
