/* Direct-colour conversion: one pass over the rows, one table row per
   output format. */
#include "direct_colour.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "channel_levels.h"
#include "error_diffusion.h"
#include "format_table.h"
#include "luminance.h"
#include "messages.h"
#include "pixel_support.h"

namespace {


struct Channels {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t alpha;        /* the pixel's own alpha, never premultiplied */
  uint32_t packedAlpha;  /* alpha of a 32-bit source, 255 for any other source */
};

/* Which alpha scales the colour when premultiplying. */
enum class Factor : uint8_t {
  kAlpha,        /* A */
  kOpaque,       /* 255: the format shows no alpha */
  kAlphaBit,     /* 255 or 0, as the format's 1-bit alpha */
  kAlphaNibble,  /* the alpha's high nibble repeated, as a 4-bit alpha shows it */
};

enum class Store : uint8_t { kUnit16, kUnitPair, kYuvPair, kUnit24, kByte };

using PackFn = uint32_t (*)(const Channels&);

/* Bits the packing keeps of red, green and blue: their top bits; 0: it
   reads no such channel (a luminance format reads its grey in red). */
struct Depth {
  int32_t red;
  int32_t green;
  int32_t blue;
};
constexpr Depth kFull = {8, 8, 8};

struct DirectFormat {
  bool supported;
  Store store;
  Factor factor;
  bool dithered;        /* the ordered dither applies */
  bool alphaPlane;      /* the alpha also goes to the separate plane */
  bool alphaMeaningful; /* false: formats without alpha drop a varying alpha */
  PackFn pack;
  Depth depth;
  bool luminance = false; /* the pixel is taken as the grey of its luminance (luminance.h) */
};

constexpr uint32_t pack565(const Channels& c) {
  return ((c.red & 0xF8) << 8) | ((c.green & 0xFC) << 3) | (c.blue >> 3);
}
constexpr uint32_t pack555(const Channels& c) {
  return ((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2) | (c.blue >> 3);
}
constexpr uint32_t pack1555(const Channels& c) {
  return pack555(c) | (c.packedAlpha < 128 ? 0u : 0x8000u);
}
constexpr uint32_t pack4444(const Channels& c) {
  /* rounds, unlike RGBA4444 below */
  return (((c.packedAlpha * 15 + 128) / 255) << 12) | ((c.red & 0xF0) << 4) | (c.green & 0xF0) |
         (c.blue >> 4);
}
constexpr uint32_t pack888(const Channels& c) { return (c.red << 16) | (c.green << 8) | c.blue; }
constexpr uint32_t pack8888(const Channels& c) { return (c.packedAlpha << 24) | pack888(c); }
constexpr uint32_t pack5551(const Channels& c) {
  return ((c.red & 0xF8) << 8) | ((c.green & 0xF8) << 3) | ((c.blue >> 3) << 1) | 1;
}
constexpr uint32_t pack444A4(const Channels& c) {
  return ((c.red & 0xF0) << 8) | ((c.green & 0xF0) << 4) | (c.blue & 0xF0) | (c.packedAlpha / 17);
}
constexpr uint32_t pack666(const Channels& c) {
  return ((c.red >> 2) << 16) | ((c.green >> 2) << 8) | (c.blue >> 2);
}
constexpr uint32_t pack6666(const Channels& c) { return ((c.packedAlpha >> 2) << 24) | pack666(c); }
constexpr uint32_t pack888A8(const Channels& c) {
  return (c.red << 24) | (c.green << 16) | (c.blue << 8) | c.packedAlpha;
}
constexpr uint32_t pack8565(const Channels& c) { return (c.packedAlpha << 16) | pack565(c); }
constexpr uint32_t packX888(const Channels& c) { return 0xFF000000u | pack888(c); }
/* R7..R5 G7..G5 B7..B6 in a byte, and the alpha above it. */
constexpr uint32_t pack332(const Channels& c) { return (c.red & 0xE0) | ((c.green & 0xE0) >> 3) | (c.blue >> 6); }
constexpr uint32_t pack8332(const Channels& c) { return (c.packedAlpha << 8) | pack332(c); }
/* The luminance formats: the grey's level, and the alpha above it. */
constexpr uint32_t packGrey(const Channels& c) { return c.red; }
constexpr uint32_t packGreyAlpha(const Channels& c) { return (c.packedAlpha << 8) | c.red; }

constexpr DirectFormat kUnsupported = {false, Store::kUnit16, Factor::kAlpha, false, false, false, nullptr, kFull};

/* Indexed by OutputFormat code; palette formats and the packed planes
   ("-A8", "-A4", "-A1", a2) belong to other converters. */
constexpr DirectFormat kDirectFormats[] = {
    /* 0  -565    */ {true, Store::kUnit16, Factor::kOpaque, true, false, false, pack565, {5, 6, 5}},
    /* 1  -555    */ {true, Store::kUnit16, Factor::kAlpha, true, false, false, pack555, {5, 5, 5}},
    /* 2  -1555   */ {true, Store::kUnit16, Factor::kAlphaBit, true, false, true, pack1555, {5, 5, 5}},
    /* 3  -4444   */ {true, Store::kUnit16, Factor::kAlphaNibble, true, false, true, pack4444, {4, 4, 4}},
    /* 4  -8565   */ {true, Store::kUnit16, Factor::kAlpha, true, true, true, pack565, {5, 6, 5}},
    /* 5  -8      */ {true, Store::kUnit16, Factor::kAlpha, false, true, true, pack565, {5, 6, 5}},
    /* 6  */ kUnsupported,
    /* 7  */ kUnsupported,
    /* 8  */ kUnsupported,
    /* 9  -888    */ {true, Store::kUnitPair, Factor::kOpaque, false, false, false, pack888, kFull},
    /* 10 -8888   */ {true, Store::kUnitPair, Factor::kAlpha, false, false, true, pack8888, kFull},
    /* 11 -422    */ {true, Store::kYuvPair, Factor::kAlpha, false, false, false, nullptr, kFull},
    /* 12 */ kUnsupported,
    /* 13 -5551   */ {true, Store::kUnit16, Factor::kAlpha, false, false, true, pack5551, {5, 5, 5}},
    /* 14 -444A4  */ {true, Store::kUnit16, Factor::kAlpha, false, false, true, pack444A4, {4, 4, 4}},
    /* 15 -666    */ {true, Store::kUnitPair, Factor::kAlpha, true, false, false, pack666, {6, 6, 6}},
    /* 16 -6666   */ {true, Store::kUnitPair, Factor::kAlpha, true, false, true, pack6666, {6, 6, 6}},
    /* 17 -888A8  */ {true, Store::kUnitPair, Factor::kAlpha, false, false, true, pack888A8, kFull},
    /* 18 -888_A  */ {true, Store::kUnitPair, Factor::kAlpha, false, true, true, pack888, kFull},
    /* 19 -888_C  */ {true, Store::kUnitPair, Factor::kAlpha, false, true, true, pack888, kFull},
    /* 20 */ kUnsupported,
    /* 21 */ kUnsupported,
    /* 22 */ kUnsupported,
    /* 23 rgb888_packed */ {true, Store::kUnit24, Factor::kOpaque, false, false, false, pack888, kFull},
    /* 24 argb8565 */ {true, Store::kUnit24, Factor::kAlpha, true, false, true, pack8565, {5, 6, 5}},
    /* 25 xrgb8888 */ {true, Store::kUnitPair, Factor::kOpaque, false, false, false, packX888, kFull},
    /* 26 l8 */ {true, Store::kByte, Factor::kOpaque, false, false, false, packGrey, {8, 0, 0}, true},
    /* 27 al88 */ {true, Store::kUnit16, Factor::kAlpha, false, false, true, packGreyAlpha, {8, 0, 0}, true},
    /* 28 */ kUnsupported,
    /* 29 */ kUnsupported,
    /* 30 */ kUnsupported,
    /* 31 */ kUnsupported,
    /* 32 */ kUnsupported,
    /* 33 rgb332 */ {true, Store::kByte, Factor::kOpaque, true, false, false, pack332, {3, 3, 2}},
    /* 34 argb8332 */ {true, Store::kUnit16, Factor::kAlpha, true, false, true, pack8332, {3, 3, 2}},
};

/* Offset added after scaling; row = output row & 3, column = column & 3. */
constexpr uint8_t kDitherMatrix4x4[4][4] = {
    {0, 4, 1, 5},
    {6, 2, 7, 3},
    {1, 5, 0, 4},
    {7, 3, 6, 2},
};

/* Output bytes per source pixel (a YUV pair writes 4 bytes for 2 pixels),
   which is also the size of a padding unit. */
constexpr int64_t storedBytesPerPixel(Store store) {
  switch (store) {
    case Store::kByte: return 1;
    case Store::kUnit24: return 3;
    case Store::kUnitPair: return 4;
    case Store::kUnit16:
    case Store::kYuvPair: break;
  }
  return 2;
}

/* Every format, palettes and packed planes aside, has a converter here that
   stores the row's unit and fills the row's alpha plane, and means its alpha
   exactly where the format table says it keeps alpha. */
constexpr bool directFormatsFitTheRows() {
  for (const FormatRow& row : kFormatRows) {
    const DirectFormat& direct = kDirectFormats[row.code];
    const bool expected = row.group != kGroupPalette && row.group != kGroupPacked;
    if (direct.supported != expected) return false;
    if (!direct.supported) continue;
    if (direct.alphaPlane != row.alphaBuffer || storedBytesPerPixel(direct.store) != row.pixelUnit) return false;
    if (direct.alphaMeaningful == dropsAlpha(row)) return false;
  }
  return true;
}
static_assert(std::size(kDirectFormats) == kFormatCount, "one converter row per OutputFormat code");
static_assert(directFormatsFitTheRows());

/* Each channel's depth is what the packing keeps: a value packs as the
   shown value of its top bits does, and the levels pack apart. */
constexpr bool depthsMatchThePacking() {
  for (const DirectFormat& format : kDirectFormats) {
    if (!format.supported || format.pack == nullptr) continue;
    const int32_t bits[] = {format.depth.red, format.depth.green, format.depth.blue};
    for (int32_t channel = 0; channel < 3; ++channel) {
      const auto packed = [&](uint32_t value) {
        Channels c = {0, 0, 0, 255, 255};
        (channel == 0 ? c.red : channel == 1 ? c.green : c.blue) = value;
        return format.pack(c);
      };
      const int32_t depth = bits[channel];
      for (uint32_t value = 0; value < 256 && depth > 0; ++value) {
        const uint32_t level = value >> (8 - depth);
        if (packed(value) != packed(channel_levels::shownValue(level, depth))) return false;
        if (level > 0 && packed(channel_levels::shownValue(level - 1, depth)) == packed(value)) return false;
      }
    }
  }
  return true;
}
static_assert(depthsMatchThePacking(), "the depth column says which top bits each packing keeps");

constexpr bool reducesChannel(int32_t bits) { return bits > 0 && bits < 8; }
constexpr bool reducesColour(const DirectFormat& format) {
  return reducesChannel(format.depth.red) || reducesChannel(format.depth.green) || reducesChannel(format.depth.blue);
}

int32_t sourcePixelSize(int32_t bitCount) {
  switch (bitCount) {
    case 32: return 4;
    case 24: return 3;
    case 8: return 1;
    default: return 0;
  }
}

const DirectFormat* directFormatOf(int32_t code) {
  if (code < 0 || code >= kFormatCount || !kDirectFormats[code].supported) return nullptr;
  return &kDirectFormats[code];
}

/* 24-bit: blue, green, red; 32-bit: blue, green, red, alpha; an 8-bit byte is
   the alpha of a white pixel. */
Channels readPixel(const uint8_t* p, int32_t pixelSize) {
  if (pixelSize == 4) return {p[2], p[1], p[0], p[3], p[3]};
  if (pixelSize == 3) return {p[2], p[1], p[0], 255, 255};
  return {255, 255, 255, p[0], 255};
}

uint32_t premultiplyFactor(Factor factor, uint32_t alpha) {
  switch (factor) {
    case Factor::kOpaque: return 255;
    case Factor::kAlphaBit: return alpha >= 128 ? 255 : 0;
    case Factor::kAlphaNibble: return (alpha & 0xF0) | (alpha >> 4);
    case Factor::kAlpha: break;
  }
  return alpha;
}

void premultiply(Channels& c, uint32_t factor) {
  c.red = (c.red * factor + 128) / 255;
  c.green = (c.green * factor + 128) / 255;
  c.blue = (c.blue * factor + 128) / 255;
}

/* The pixel as the grey of its luminance, its alpha kept. */
void toGrey(Channels& c) { c.red = c.green = c.blue = luminance::ofColour(c.red, c.green, c.blue); }

/* The pixel over an opaque background colour (0xRRGGBB), by its alpha. */
void flatten(Channels& c, int32_t background) {
  using pixel_support::over;
  c.red = over(c.red, (static_cast<uint32_t>(background) >> 16) & 0xFF, c.alpha);
  c.green = over(c.green, (static_cast<uint32_t>(background) >> 8) & 0xFF, c.alpha);
  c.blue = over(c.blue, static_cast<uint32_t>(background) & 0xFF, c.alpha);
  c.alpha = 255;
  c.packedAlpha = 255;
}

/* Scaling by 249/256 leaves room for the largest offset, 7, within 255; a
   strength below one scales the offset and the room alike (at full strength
   the quotients are those of 249/256 exactly). */
void dither(Channels& c, uint32_t offset, uint32_t strength) {
  constexpr uint32_t kOne = DitherChoice::kStrengthOne;
  const uint32_t scale = 256 * kOne - 7 * strength;
  const uint32_t shifted = offset * strength / kOne;
  c.red = c.red * scale / (256 * kOne) + shifted;
  c.green = c.green * scale / (256 * kOne) + shifted;
  c.blue = c.blue * scale / (256 * kOne) + shifted;
}

using ChannelErrors = error_diffusion::ErrorRows<3>;

/* Each colour channel, with the error that reached column x, to the nearest
   level its depth keeps; the rest of the error goes on. */
void diffuse(Channels& c, ChannelErrors& errors, int32_t x, const Depth& depth) {
  constexpr int32_t kFraction = error_diffusion::kFraction;
  const ChannelErrors::Values target = errors.take(
      x, {static_cast<int32_t>(c.red), static_cast<int32_t>(c.green), static_cast<int32_t>(c.blue)});
  const int32_t bits[] = {depth.red, depth.green, depth.blue};
  uint32_t* channels[] = {&c.red, &c.green, &c.blue};
  ChannelErrors::Values error;
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t wanted = std::clamp(target[k], 0, 255 * kFraction);
    const int32_t shown = channel_levels::nearestShown((wanted + kFraction / 2) / kFraction, bits[k]);
    error[k] = wanted - shown * kFraction;
    *channels[k] = static_cast<uint32_t>(shown);
  }
  errors.pass(x, error);
}

constexpr uint32_t rgbOf(const Channels& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

uint8_t* storeValue(uint8_t* out, Store store, uint32_t value) {
  switch (store) {
    case Store::kByte:
      *out = static_cast<uint8_t>(value);
      return out + 1;
    case Store::kUnit16: return bytes::put16(out, value);
    case Store::kUnit24:
      out[2] = static_cast<uint8_t>(value >> 16);
      return bytes::put16(out, value) + 1;
    case Store::kUnitPair: return pixel_support::storeUnitPair(out, value);
    case Store::kYuvPair: break;
  }
  return bytes::put32(out, value);
}

/* Tracks whether the alpha varies from one pixel to the next: it varies
   exactly when some alpha differs from the first one, which keeps the pixel
   loop free of branches (and constant for sources without alpha). */
struct AlphaTracker {
  bool seen = false;
  uint32_t first = 0;
  uint32_t differs = 0;
  uint32_t last = 0;

  void start(uint32_t alpha) {
    seen = true;
    first = alpha;
    last = alpha;
  }
  void see(uint32_t alpha) {
    differs |= alpha ^ first;
    last = alpha;
  }

  /* A varying alpha means nothing in a format without alpha; a uniform alpha
     that is neither transparent nor opaque (or no pixel at all) still counts. */
  int32_t verdict(bool alphaMeaningful) const {
    const int32_t used = differs != 0 ? 1 : 0;
    int32_t result = (used == 1 && !alphaMeaningful) ? 0 : used;
    if (result == 0 && (!seen || (last != 0 && last != 255))) result = 1;
    return result;
  }
};

/* Everything one conversion needs after the checks have passed. */
struct DirectJob {
  const uint8_t* top;
  int32_t width;
  int32_t height;
  int64_t stride;
  int32_t rowUnits;
  bool premultiply;
  uint32_t ordered;         /* strength of the ordered dither, 0: off */
  ChannelErrors* diffusion; /* null: no error diffusion */
  int32_t background;
  uint8_t* out;
  uint8_t* alphaOut;
};

/* The rows of one format and source pixel size: a separate instance for
   each, so that the packing is inlined into the pixel loop. Returns the bytes
   written. */
template <int32_t Code, int32_t PixelSize>
int32_t convertRows(const DirectJob& job, AlphaTracker& trackerOut) {
  constexpr DirectFormat format = kDirectFormats[Code];
  /* YUV rows are padded in 16-bit units. */
  constexpr Store padStore = format.store == Store::kYuvPair ? Store::kUnit16 : format.store;
  constexpr int64_t unitBytes = storedBytesPerPixel(format.store);
  /* Locals throughout: byte stores may alias anything reached by reference. */
  const int32_t width = job.width;
  const int32_t height = job.height;
  const int32_t rowUnits = job.rowUnits;
  const bool premultiplyOn = job.premultiply;
  const uint32_t ordered = format.dithered ? job.ordered : 0;
  /* null for a format that keeps every bit (no level to diffuse to) */
  ChannelErrors* const diffusion = job.diffusion;
  const bool flattenOn = !format.alphaMeaningful && job.background >= 0;
  AlphaTracker tracker = trackerOut;
  if (width > 0 && height > 0) tracker.start(readPixel(job.top, PixelSize).alpha);
  /* The pixel as the format takes it: flattened, as a grey, premultiplied,
     its alpha seen. */
  const auto prepared = [&](const uint8_t* p) {
    Channels c = readPixel(p, PixelSize);
    if (flattenOn) flatten(c, job.background);
    if constexpr (format.luminance) toGrey(c);
    /* A factor of 255 leaves every channel as it is. */
    if constexpr (format.factor != Factor::kOpaque) {
      if (premultiplyOn) premultiply(c, premultiplyFactor(format.factor, c.alpha));
    }
    tracker.see(c.alpha);
    return c;
  };
  uint8_t* cursor = job.out;
  uint8_t* alphaCursor = job.alphaOut;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* src = width > 0 ? job.top + static_cast<int64_t>(i) * job.stride : nullptr;
    int32_t j = 0;
    if constexpr (format.store == Store::kYuvPair) {
      for (; j < width; j += 2) {
        const Channels c = prepared(src);
        /* The second pixel of a pair is taken as stored. */
        Channels second = readPixel(src + PixelSize, PixelSize);
        src += 2 * PixelSize;
        if (flattenOn) flatten(second, job.background);
        cursor = storeValue(cursor, Store::kYuvPair, packYuv422Pair(rgbOf(c), rgbOf(second)));
      }
    } else {
      const uint8_t* offsets = kDitherMatrix4x4[i & 3];
      if constexpr (reducesColour(format)) {
        if (diffusion != nullptr) diffusion->startRow(i);
      }
      uint32_t lastAlpha = 0;
      for (; j < width; ++j) {
        int32_t x = j;
        if constexpr (reducesColour(format)) {
          if (diffusion != nullptr) x = diffusion->column(j);
        }
        Channels c = prepared(src + static_cast<int64_t>(x) * PixelSize);
        if (ordered != 0) {
          dither(c, offsets[x & 3], ordered);
        } else if constexpr (reducesColour(format)) {
          if (diffusion != nullptr && c.alpha != 0) diffuse(c, *diffusion, x, format.depth);
        }
        if (x == width - 1) lastAlpha = c.alpha;
        if constexpr (format.alphaPlane) alphaCursor[x] = static_cast<uint8_t>(c.alpha);
        storeValue(cursor + x * unitBytes, format.store, format.pack(c));
      }
      /* the tracker's last alpha is the rightmost pixel's, whichever way the row was walked */
      if (width > 0) tracker.see(lastAlpha);
      cursor += width * unitBytes;
      if constexpr (format.alphaPlane) alphaCursor += width;
    }
    for (; j < rowUnits; ++j) cursor = storeValue(cursor, padStore, 0);
  }
  trackerOut = tracker;
  return static_cast<int32_t>(cursor - job.out);
}

using RowConverter = int32_t (*)(const DirectJob&, AlphaTracker&);

/* Source pixel sizes 1, 3 and 4 bytes. */
constexpr int32_t kPixelSizes[] = {1, 3, 4};
constexpr size_t sizeIndexOf(int32_t pixelSize) { return pixelSize == 1 ? 0 : pixelSize == 3 ? 1 : 2; }

/* None for the codes without a direct format. */
template <size_t Code>
constexpr std::array<RowConverter, 3> rowConvertersOf() {
  if constexpr (!kDirectFormats[Code].supported) {
    return {};
  } else {
    return {&convertRows<Code, kPixelSizes[0]>, &convertRows<Code, kPixelSizes[1]>,
            &convertRows<Code, kPixelSizes[2]>};
  }
}

template <size_t... Codes>
constexpr std::array<std::array<RowConverter, 3>, sizeof...(Codes)> rowConvertersFor(
    std::index_sequence<Codes...>) {
  return {rowConvertersOf<Codes>()...};
}

constexpr auto kRowConverters = rowConvertersFor(std::make_index_sequence<kFormatCount>());

}  // namespace

Result convertDirectPixels(const Raster& source, const RowGeometry& geometry,
                                  const DirectColourOptions& options, uint8_t* out, size_t outSize,
                                  uint8_t* alphaOut, int32_t& alphaUsed, int32_t& written) {
  written = 0;
  const int32_t pixelSize = sourcePixelSize(source.bitsPerPixel);
  if (pixelSize == 0) return failure(kMsgUnsupportedColorFormat);

  const int32_t width = source.width;
  const int32_t height = source.height;
  if (width < 0 || height < 0) return failure(kResultRefused);

  /* The rows must fit as the geometry states them and as this format really
     writes them, so that an inconsistent geometry cannot run past out. */
  const DirectFormat* format = directFormatOf(geometry.format);
  const int64_t padUnits = std::max<int64_t>(0, static_cast<int64_t>(geometry.rowUnits) - width);
  const int64_t rowWritten = format ? (width + padUnits) * storedBytesPerPixel(format->store) : 0;
  const int64_t stated = bytes::checkedProduct(geometry.pixelUnit, height, geometry.rowUnits);
  const int64_t rowsWritten = bytes::checkedProduct(height, rowWritten);
  const int64_t needed = std::max(stated, rowsWritten);
  if (stated < 0 || rowsWritten < 0 || static_cast<uint64_t>(needed) > outSize || needed > INT32_MAX ||
      (needed > 0 && out == nullptr)) {
    return failure(kResultRefused);
  }

  if (format == nullptr) return failure(kMsgUnsupportedConvertFormat);
  const bool hasPixels = width > 0 && height > 0;
  if (format->alphaPlane && hasPixels && alphaOut == nullptr) return failure(kResultRefused);
  if (format->store == Store::kYuvPair && hasPixels && (width & 1) != 0) return failure(kMsgYuvOddWidth);
  if (hasPixels && !source.holdsRows(static_cast<int64_t>(width) * pixelSize, false)) return failure(kMsgFileSizeSmall);

  const DitherChoice& dither = options.dither;
  std::optional<ChannelErrors> diffusion;
  if (dither.diffuses() && hasPixels && reducesColour(*format)) {
    diffusion.emplace(*error_diffusion::kernelOf(dither.mode), dither.strengthUnits(), width);
  }
  const uint32_t ordered = dither.mode == Dither::kOrdered ? static_cast<uint32_t>(dither.strengthUnits()) : 0;
  DirectJob job = {source.top,
                   width,
                   height,
                   source.stride,
                   geometry.rowUnits,
                   options.premultiply,
                   ordered,
                   diffusion ? &*diffusion : nullptr,
                   options.background,
                   out,
                   alphaOut};
  AlphaTracker tracker;
  const int32_t stored = kRowConverters[geometry.format][sizeIndexOf(pixelSize)](job, tracker);
  alphaUsed = tracker.verdict(format->alphaMeaningful);
  written = stored;
  return {};
}

uint32_t packYuv422Pair(uint32_t first, uint32_t second) {
  constexpr double kUGreen = static_cast<double>(0.3312f);
  constexpr double kURed = static_cast<double>(0.1687f);
  constexpr double kVGreen = static_cast<double>(0.4183f);
  constexpr double kVBlue = static_cast<double>(0.0816f);
  const int32_t r1 = (first >> 16) & 0xFF, g1 = (first >> 8) & 0xFF, b1 = first & 0xFF;
  const int32_t r2 = (second >> 16) & 0xFF, g2 = (second >> 8) & 0xFF, b2 = second & 0xFF;

  const double y1 = pixel_support::weightedLuma(r1, g1, b1);
  const double y2 = pixel_support::weightedLuma(r2, g2, b2);
  const double u = ((0.5 * b1 - kUGreen * g1 - kURed * r1) + (0.5 * b2 - kUGreen * g2 - kURed * r2)) *
                       0.5 + 128;
  const double v = ((0.5 * r1 - kVGreen * g1 - kVBlue * b1) + (0.5 * r2 - kVGreen * g2 - kVBlue * b2)) *
                       0.5 + 128;
  /* truncation toward zero, low 8 bits kept */
  auto byteOf = [](double x) { return static_cast<uint32_t>(static_cast<int64_t>(x)) & 0xFF; };
  return (byteOf(y2) << 24) | (byteOf(v) << 16) | (byteOf(y1) << 8) | byteOf(u);
}
