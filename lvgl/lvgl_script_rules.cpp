/* The rules of LVGL's image converter around Pixorant's converters. */
#include "lvgl_script_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lvgl::script {
namespace {

// Rewrites decoded pixels before a converter packs them, adjusts the packed planes afterwards, and
// expands finished image data into PNG samples. prepareRaster carries each pixel through
// dithering, the format's colour rule and premultiplication as four channels of 0 to 255 in 32
// bits, so products of two channels fit. finishPlanes then edits a palette table and its indices
// in place, while pictureOf works from LVGL's final layout. They choose their steps by ruleOf,
// which finds the rule by address, so a Format must be an element of kFormats and not a copy.
struct Pixel {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t alpha;
};

/* 32 bits: blue, green, red, alpha; 24: opaque; 8: the alpha of white. */
Pixel pixelAt(const uint8_t* p, int32_t bytesPerPixel) {
  if (bytesPerPixel == 4) return {p[2], p[1], p[0], p[3]};
  if (bytesPerPixel == 3) return {p[2], p[1], p[0], 255};
  // An 8-bit raster thus flattens to a grey ramp: alpha 128 over black gives 255 * 128 >> 8 = 127.
  return {255, 255, 255, p[0]};
}

/* The thresholds --rgb565dither adds to red, green and blue before they
   are cut to 5, 6 and 5 bits, by row (y & 7) and column (x & 7). */
constexpr uint8_t kRedThresholds[8][8] = {
    {1, 7, 3, 5, 0, 8, 2, 6}, {7, 1, 5, 3, 8, 0, 6, 2}, {3, 5, 0, 8, 2, 6, 1, 7}, {5, 3, 8, 0, 6, 2, 7, 1},
    {0, 8, 2, 6, 1, 7, 3, 5}, {8, 0, 6, 2, 7, 1, 5, 3}, {2, 6, 1, 7, 3, 5, 0, 8}, {6, 2, 7, 1, 5, 3, 8, 0},
};
// Green reaches 4 where red and blue reach 8, since it drops two bits, not three: each table's
// largest threshold is one whole level.
constexpr uint8_t kGreenThresholds[8][8] = {
    {1, 3, 2, 2, 3, 1, 2, 2}, {2, 2, 0, 4, 2, 2, 4, 0}, {3, 1, 2, 2, 1, 3, 2, 2}, {2, 2, 4, 0, 2, 2, 0, 4},
    {1, 3, 2, 2, 3, 1, 2, 2}, {2, 2, 0, 4, 2, 2, 4, 0}, {3, 1, 2, 2, 1, 3, 2, 2}, {2, 2, 4, 0, 2, 2, 0, 4},
};
constexpr uint8_t kBlueThresholds[8][8] = {
    {5, 3, 8, 0, 6, 2, 7, 1}, {3, 5, 0, 8, 2, 6, 1, 7}, {8, 0, 6, 2, 7, 1, 5, 3}, {0, 8, 2, 6, 1, 7, 3, 5},
    {6, 2, 7, 1, 5, 3, 8, 0}, {2, 6, 1, 7, 3, 5, 0, 8}, {7, 1, 5, 3, 8, 0, 6, 2}, {1, 7, 3, 5, 0, 8, 2, 6},
};

/* Bits of red, green and blue in 5-6-5 colour. */
constexpr int32_t kLevelBits[3] = {5, 6, 5};

/* The threshold added, capped at 255, then the bits 5-6-5 drop cleared. */
void dither(Pixel& pixel, int32_t x, int32_t y) {
  const auto add = [](uint32_t value, uint8_t threshold, int32_t bits) {
    // For 5 bits the mask is 0xF8: red 100 becomes 96 with threshold 1 and 104 with threshold 7.
    // Without the cap 250 + 8 = 258 would be masked to 0, turning a bright channel black.
    return std::min<uint32_t>(value + threshold, 255) & (0xFFu << (8 - bits) & 0xFFu);
  };
  pixel.red = add(pixel.red, kRedThresholds[y & 7][x & 7], kLevelBits[0]);
  pixel.green = add(pixel.green, kGreenThresholds[y & 7][x & 7], kLevelBits[1]);
  pixel.blue = add(pixel.blue, kBlueThresholds[y & 7][x & 7], kLevelBits[2]);
}

/* Over the background by the alpha, divided by 256. */
void flatten(Pixel& pixel, uint32_t background) {
  const auto over = [&pixel](uint32_t value, uint32_t ground) {
    // The weights sum to 255 but the division is by 256, so an opaque pixel changes too: 255
    // becomes 254. Skipping opaque pixels as a shortcut would give other bytes.
    return (value * pixel.alpha + ground * (255 - pixel.alpha)) >> 8;
  };
  pixel.red = over(pixel.red, (background >> 16) & 0xFF);
  pixel.green = over(pixel.green, (background >> 8) & 0xFF);
  pixel.blue = over(pixel.blue, background & 0xFF);
  // Last, because the lambda reads the alpha through its reference for all three channels.
  pixel.alpha = 255;
}

/* The script's luminance, in its double arithmetic step by step (this
   file is built without contracting a product and a sum into one): each
   channel / 255 decoded by the sRGB curve (pow from the C library, as the
   script's), weighted by BT.709, encoded again and scaled by 255, the
   fraction dropped. */
class Luminance {
 public:
  // The power is taken once per possible channel value, so a pixel costs three lookups and one
  // encoding.
  Luminance() {
    for (size_t v = 0; v < linear_.size(); ++v) linear_[v] = decoded(static_cast<double>(v) / 255.0);
  }
  uint32_t of(const Pixel& pixel) const {
    const double luma = 0.2126 * linear_[pixel.red] + 0.7152 * linear_[pixel.green] + 0.0722 * linear_[pixel.blue];
    // Because the fraction is dropped, a difference in the last bits of the double can move the
    // grey by one, so reordering the sum or replacing the table by floats is not neutral.
    return static_cast<uint32_t>(std::clamp(static_cast<int>(encoded(luma) * 255), 0, 255));
  }

 private:
  // Levels 0 to 10 take the straight part (10 / 255 is about 0.0392), 11 and above the power.
  static double decoded(double x) { return x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }
  static double encoded(double y) { return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055; }
  std::array<double, 256> linear_{};
};

/* The 5-6-5 levels premultiplied by the alpha, shifted back up. */
void premultiplyLevels(Pixel& pixel) {
  uint32_t* channels[] = {&pixel.red, &pixel.green, &pixel.blue};
  for (int c = 0; c < 3; ++c) {
    // Scaling the level differs from scaling the byte: red 255 at alpha 128 is level 31, 31 * 128
    // / 255 = 15, stored as 120, whereas the 8-bit product 128 would give level 16.
    const int32_t drop = 8 - kLevelBits[c];
    *channels[c] = ((*channels[c] >> drop) * pixel.alpha / 255) << drop;
  }
}

// The caller picks the rounding by the function passed; the alpha itself stays as it is.
void scaleColour(Pixel& pixel, uint32_t (*scaled)(uint32_t value, uint32_t alpha)) {
  pixel.red = scaled(pixel.red, pixel.alpha);
  pixel.green = scaled(pixel.green, pixel.alpha);
  pixel.blue = scaled(pixel.blue, pixel.alpha);
}
// Not interchangeable with flooredProduct: 255 at alpha 255 gives 254 here and 255 there.
uint32_t shiftedProduct(uint32_t value, uint32_t alpha) { return (value * alpha) >> 8; }
uint32_t flooredProduct(uint32_t value, uint32_t alpha) { return value * alpha / 255; }

/* A level of `bits` bits widened as the script's PNG widens it. */
uint32_t widened(uint32_t level, int32_t bits) {
  uint32_t value = level;
  // For 5 and 6 bits this runs once and the copies overlap: the 5-bit level 16 becomes 16 | 128 =
  // 144, not the 132 of repeating its high bits. The largest level still gives 255.
  for (int32_t have = bits; have < 8; have += bits) value |= level << (8 - have);
  return value & 0xFF;
}

/* The index or alpha of pixel x of a row of packed values, first in the high bits. */
uint32_t packedAt(const uint8_t* row, uint32_t x, int32_t bits) {
  const uint32_t bit = x * static_cast<uint32_t>(bits);
  // Needs bits that divide 8, so that no value straddles two bytes. For x = 3 at 2 bits, bit is 6
  // and the shift 0: the lowest pair of the first byte.
  return (row[bit / 8] >> (8 - bits - static_cast<int32_t>(bit % 8))) & ((1u << bits) - 1);
}

}  // namespace

std::string premultiplyRefusal(const Format& format) {
  const Premultiplied rule = ruleOf(format).premultiply;
  if (rule != Premultiplied::kNoAlpha && rule != Premultiplied::kUnsupported) return {};
  std::string takes;
  // The accepted names are collected from the rules, so the message follows any change to the
  // table.
  for (const Rule& other : kRules) {
    if (other.premultiply != Premultiplied::kNoAlpha && other.premultiply != Premultiplied::kUnsupported) {
      takes += (takes.empty() ? "" : ", ") + std::string(other.format);
    }
  }
  return std::string(format.name) +
         (rule == Premultiplied::kNoAlpha ? " has no alpha channel" : " is not premultiplied by LVGL's converter") +
         "; --premultiply takes " + takes + " and AUTO";
}

bool rewritesRaster(const Rules& rules) {
  const Rule& rule = ruleOf(*rules.format);
  // A palette's premultiplication does not count: finishPlanes does it on the table, after the
  // converter.
  const bool premultiplies = rules.premultiply &&
                             (rule.premultiply == Premultiplied::kColour || rule.premultiply == Premultiplied::kLevels);
  return rule.colour != Colour::kKept || premultiplies || (rules.rgb565Dither && rule.rgb565);
}

Result prepareRaster(const Raster& source, const Rules& rules, Raster& prepared) {
  const int32_t bytesPerPixel = source.bytesPerPixel();
  if (bytesPerPixel != 4 && bytesPerPixel != 3 && bytesPerPixel != 1) {
    return failure(kResultRefused, {}, "the decoded pixels are of " + std::to_string(source.bitsPerPixel) + " bits");
  }
  const int32_t width = std::max(source.width, 0);
  const int32_t height = std::max(source.height, 0);
  // An empty raster has no rows to check and passes on to become an empty result.
  if (width > 0 && height > 0 && !source.holdsRows(int64_t{width} * bytesPerPixel, false)) {
    return failure(kResultRefused, {}, "the decoded rows lie outside their buffer");
  }
  const int64_t stride = int64_t{width} * 4;
  ByteBuffer rows;
  // At least one byte is requested, so an empty picture still gets a buffer.
  if (allocateBuffer(rows, static_cast<size_t>(std::max<int64_t>(stride * height, 1))) != kResultOk) {
    return failure(kResultOutOfMemory, {}, "out of memory");
  }
  const Rule& rule = ruleOf(*rules.format);
  const bool dithers = rules.rgb565Dither && rule.rgb565;
  const bool premultiplies = rules.premultiply;
  const Luminance luminance;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = source.row(y);
    uint8_t* to = rows.get() + y * stride;
    for (int32_t x = 0; x < width; ++x, from += bytesPerPixel, to += 4) {
      Pixel pixel = pixelAt(from, bytesPerPixel);
      /* The script dithers the colour as read, before any other rule. */
      if (dithers) dither(pixel, x, y);
      // The colour rule runs on the dithered values and before --premultiply.
      switch (rule.colour) {
        case Colour::kKept: break;
        case Colour::kFlattened: flatten(pixel, rules.background); break;
        case Colour::kLuminance: pixel.red = pixel.green = pixel.blue = luminance.of(pixel); break;
        case Colour::kFlattenedLuminance:
          // Flattening comes first so that the luminance is of the visible colour; the alpha is
          // then already 255.
          flatten(pixel, rules.background);
          pixel.red = pixel.green = pixel.blue = luminance.of(pixel);
          break;
        case Colour::kPremultiplied: scaleColour(pixel, flooredProduct); break;
      }
      if (premultiplies && rule.premultiply == Premultiplied::kColour) scaleColour(pixel, shiftedProduct);
      // After dithering the low bits are already clear, so the shift down to levels loses nothing
      // more.
      if (premultiplies && rule.premultiply == Premultiplied::kLevels) premultiplyLevels(pixel);
      to[0] = static_cast<uint8_t>(pixel.blue);
      to[1] = static_cast<uint8_t>(pixel.green);
      to[2] = static_cast<uint8_t>(pixel.red);
      to[3] = static_cast<uint8_t>(pixel.alpha);
    }
  }
  // The output is touched only once all pixels are read and written, so the failures above leave
  // it as it was.
  prepared = Raster{};
  ownRows(prepared, std::move(rows), width, height, 32, stride);
  return {};
}

// To be run once per set of planes: a second run would premultiply the palette again and swap the
// nibbles back.
void finishPlanes(const Rules& rules, const SourcePalette& sourcePalette, core::Planes& planes) {
  const FormatRow& row = *rowOf(*rules.format);
  if (row.group != kGroupPalette || !planes.image) return;
  /* The converter's table: alpha, red, green, blue per entry. */
  uint8_t* table = planes.image.get();
  if (planes.paletteOrigin == core::PaletteOrigin::kSource) {
    // The smaller count keeps the copy inside the table; entries past it stay as the converter
    // wrote them.
    const size_t kept = std::min(sourcePalette.entries.size(), static_cast<size_t>(row.paletteEntries));
    for (size_t k = 0; k < kept; ++k) {
      const RasterColor& entry = sourcePalette.entries[k];
      const int32_t channels[] = {entry.alpha, entry.red, entry.green, entry.blue};
      for (int c = 0; c < 4; ++c) table[4 * k + c] = static_cast<uint8_t>(channels[c]);
    }
  }
  // Must follow the copy above, which would otherwise overwrite premultiplied entries with the
  // file's plain ones.
  if (rules.premultiply) {
    for (int32_t k = 0; k < row.paletteEntries; ++k) {
      uint8_t* entry = table + 4 * k;
      for (int c = 1; c < 4; ++c) entry[c] = static_cast<uint8_t>(shiftedProduct(entry[c], entry[0]));
    }
  }
  if (rules.nemaGfx && row.indexBits == 8) {
    uint8_t* index = table + row.paletteTableBytes;
    for (int32_t i = 0; i < planes.convertedSize; ++i) {
      // Index 0x3A becomes 0xA3.
      index[i] = static_cast<uint8_t>(index[i] >> 4 | (index[i] & 0x0F) << 4);
    }
  }
}

Result pictureOf(const Image& image, const Format& format, PictureSamples& picture) {
  const Rule& rule = ruleOf(format);
  const FormatRow& row = *rowOf(format);
  const uint32_t width = image.header.width;
  const uint32_t height = image.header.height;
  const size_t stride = image.header.stride;
  const size_t table = static_cast<size_t>(row.paletteTableBytes);
  // The alpha plane has one byte per pixel against two of colour, so its rows are half as long: a
  // stride of 20 gives 10.
  const size_t alphaStride = row.alphaBuffer ? stride / 2 : 0;
  // Checked before the output is reset or a byte is read, since the loops below trust the stride
  // and height.
  if (image.data.size() < table + height * (stride + alphaStride)) {
    return failure(kResultRefused, {}, "the image data is shorter than its header says");
  }
  picture = PictureSamples{};
  switch (rule.picture) {
    case Picture::kPalette: picture.colour = PngColour::kPalette; break;
    case Picture::kGrey: picture.colour = PngColour::kGrey; break;
    case Picture::kGreyAlpha: picture.colour = PngColour::kGreyAlpha; break;
    case Picture::kRgb: picture.colour = PngColour::kRgb; break;
    case Picture::kAlpha:
    case Picture::kRgba: picture.colour = PngColour::kRgba; break;
  }
  picture.bitDepth = rule.picture == Picture::kPalette ? format.bitsPerPixel : 8;
  picture.width = width;
  picture.height = height;
  const uint32_t channels = samplesOf(picture.colour);
  // One byte per sample at every depth, so a 1-bit index also takes a whole byte here.
  picture.samples.resize(size_t{width} * height * channels);
  const uint8_t* data = image.data.data();
  /* LVGL's table: blue, green, red, alpha per entry. */
  for (size_t at = 0; at < table; at += 4) {
    picture.palette.push_back({data[at + 2], data[at + 1], data[at], data[at + 3]});
  }
  // This is 0 below 8 bits, which leaves unit at the row's start; those formats are read by
  // packedAt from line instead.
  const size_t unitBytes = static_cast<size_t>(format.bitsPerPixel) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = data + table + y * stride;
    // The alpha rows follow the whole colour plane, not each colour row.
    const uint8_t* alphaLine = data + table + height * stride + y * alphaStride;
    uint8_t* out = picture.samples.data() + size_t{y} * width * channels;
    for (uint32_t x = 0; x < width; ++x, out += channels) {
      const uint8_t* unit = line + x * unitBytes;
      // A continue finishes the pixel here; only the RGB pictures break out to the shared colour
      // code below.
      switch (rule.picture) {
        case Picture::kPalette: out[0] = static_cast<uint8_t>(packedAt(line, x, format.bitsPerPixel)); continue;
        case Picture::kAlpha: {
          const uint32_t levels = (1u << format.bitsPerPixel) - 1;
          out[0] = out[1] = out[2] = 0;
          // The division is exact, as 255 is a multiple of 1, 3, 15 and 255: the 2-bit value 2
          // gives 2 * 255 / 3 = 170.
          out[3] = static_cast<uint8_t>(packedAt(line, x, format.bitsPerPixel) * 255 / levels);
          continue;
        }
        case Picture::kGrey: out[0] = unit[0]; continue;
        case Picture::kGreyAlpha:
          out[0] = unit[0];
          out[1] = unit[1];
          continue;
        case Picture::kRgb:
        case Picture::kRgba: break;
      }
      uint32_t red = 0;
      uint32_t green = 0;
      uint32_t blue = 0;
      uint32_t alpha = 255;
      if (rule.rgb565) {
        // Pure red, 0xF800, lies as F8 00 when swapped and as 00 F8 otherwise.
        const uint32_t value = format.swapped ? uint32_t{unit[0]} << 8 | unit[1] : unit[0] | uint32_t{unit[1]} << 8;
        red = widened(value >> 11, kLevelBits[0]);
        green = widened((value >> 5) & 0x3F, kLevelBits[1]);
        blue = widened(value & 0x1F, kLevelBits[2]);
        // The alpha comes from the separate plane, else from the unit's third byte, else the pixel
        // is opaque.
        alpha = row.alphaBuffer ? alphaLine[x] : unitBytes == 3 ? unit[2] : 255;
      } else {
        blue = unit[0];
        green = unit[1];
        red = unit[2];
        alpha = unitBytes == 4 ? unit[3] : 255;
      }
      if (rule.colour == Colour::kPremultiplied) {
        // The data already holds scaled colour: 200 at alpha 128 was stored as 100 and comes out
        // as 50.
        red = flooredProduct(red, alpha);
        green = flooredProduct(green, alpha);
        blue = flooredProduct(blue, alpha);
      }
      out[0] = static_cast<uint8_t>(red);
      out[1] = static_cast<uint8_t>(green);
      out[2] = static_cast<uint8_t>(blue);
      if (channels == 4) out[3] = static_cast<uint8_t>(alpha);
    }
  }
  return {};
}

std::string cNameOf(std::string_view outputFileName) {
  // Without a dot the whole name is taken. "my-icon.v2.c" gives "my_icon", and ".c" gives an empty
  // name.
  std::string name(outputFileName.substr(0, outputFileName.find('.')));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

bool isCIdentifier(std::string_view name) {
  const auto letter = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The empty test must come first, as name[0] needs a character.
  if (name.empty() || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&letter](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

const Format* formatNamedBy(std::string_view fileName, std::string_view& named) {
  named = {};
  const size_t first = fileName.find('.');
  const size_t last = fileName.rfind('.');
  // Two separate dots are needed: "icon.png" has no middle part, "icon.I4.png" has "I4".
  if (first == std::string_view::npos || first == last) return nullptr;
  std::string_view middle = fileName.substr(first + 1, last - first - 1);
  while (true) {
    const size_t end = middle.find('.');
    const std::string_view part = middle.substr(0, end);
    for (const Format& format : kFormats) {
      // The whole part must match, case included, so "RGB565_SWAPPED" is not taken for "RGB565".
      if (part == format.name) return &format;
    }
    for (const std::string_view unwritten : kRawFormats) {
      // The view refers to the constant, not to fileName, so it stays valid after the file name is
      // gone.
      if (part == unwritten) named = unwritten;
    }
    if (part == kUnknownFormat) named = kUnknownFormat;
    // An unconverted name ends the search even if a format follows: "x.RAW.I4.png" returns null
    // with RAW.
    if (!named.empty()) return nullptr;
    // Must precede remove_prefix: npos + 1 wraps to 0, nothing would be removed and the loop would
    // not end.
    if (end == std::string_view::npos) return nullptr;
    middle.remove_prefix(end + 1);
  }
}

const Format& paletteFormatFor(size_t entries) {
  /* The palette format of the fewest entries that hold them, else of the most. */
  const Format* fitting = nullptr;
  // Kept beside the fitting one for counts that no table holds: 300 entries get I8, while 5 get I4
  // and 0 get I1.
  const Format* largest = nullptr;
  const auto entriesOf = [](const Format* format) { return static_cast<size_t>(rowOf(*format)->paletteEntries); };
  for (const Format& format : kFormats) {
    if (rowOf(format)->group != kGroupPalette) continue;
    if (largest == nullptr || entriesOf(&format) > entriesOf(largest)) largest = &format;
    // Comparing by size makes the choice independent of the order of kFormats; on a tie the
    // earlier row stays.
    if (entriesOf(&format) >= entries && (fitting == nullptr || entriesOf(&format) < entriesOf(fitting))) {
      fitting = &format;
    }
  }
  return fitting != nullptr ? *fitting : *largest;
}

}  // namespace lvgl::script
