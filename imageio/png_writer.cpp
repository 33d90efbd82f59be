/* RGBA, indexed and sample PNG encoding with libpng into memory. */
#include "png_writer.h"

#include <png.h>

#include <algorithm>
#include <new>
#include <utility>

#include "output_file.h"

namespace {

/* Everything an encode holds, owned outside the function that calls
   setjmp, so that a libpng error (a longjmp back there) leaves nothing
   behind. */
struct PngEncode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Borrowed from the caller; encodeAll points it at the result vector and appendBytes grows it.
  std::vector<uint8_t>* out = nullptr;
  // A view only: the caller's pixels must stay alive and unmoved until encodeAll returns.
  std::span<const uint8_t> rgba; /* or the samples of colourType */
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // Sets the step between input rows, so it follows the input and not colourType: encodeIndexedPng
  // writes palette indices but leaves this at 4, because its input is still RGBA.
  uint32_t samples = 4; /* a pixel's bytes in rgba */
  /* Indexed: PLTE and tRNS; from RGBA pixels every colour (0xRRGGBB) with
     its first index in ascending order of colour, the row of indices being
     written, their bit depth; and where a pixel of no entry was met. */
  std::vector<png_color> plte;
  // Empty means that no tRNS chunk is written and every palette entry is opaque.
  std::vector<png_byte> trns;
  // Also the switch between the two palette paths: filled, encodeRows looks up each RGBA pixel;
  // empty, the rows go to libpng as they are.
  std::vector<std::pair<uint32_t, uint8_t>> indexOf;
  std::vector<uint8_t> indices;
  int bitDepth = 8;
  // Stays -1 unless indexRow meets such a pixel; encodeAll reads it to tell that failure from a
  // libpng error.
  int64_t strayX = -1;
  int64_t strayY = -1;
  std::string cause;

  PngEncode() = default;
  // A copy would hold the same libpng handles, and both destructors would free them.
  PngEncode(const PngEncode&) = delete;
  PngEncode& operator=(const PngEncode&) = delete;
  ~PngEncode() {
    if (png != nullptr) png_destroy_write_struct(&png, &info);
  }
};

// libpng requires an error handler that does not return. The message is stored in the encode
// before the jump, so encodeAll can still report it after encodeRows gives up.
[[noreturn]] void recordError(png_structp png, png_const_charp message) {
  auto* encode = static_cast<PngEncode*>(png_get_error_ptr(png));
  encode->cause = std::string("libpng: ") + message;
  png_longjmp(png, 1);
}

// Given to libpng so that it does not fall back on its own handler, which prints to stderr.
void ignoreWarning(png_structp, png_const_charp) {}

/* No C++ exception may cross libpng's frames: a failed allocation becomes
   a libpng error once the handler is left. */
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* encode = static_cast<PngEncode*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    encode->out->insert(encode->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

// The bytes are already in memory, so nothing needs flushing. With a null here libpng would use
// its default flush, which treats the io pointer as a FILE*, while it is a PngEncode.
void flushNothing(png_structp) {}

Result refused(const std::string& cause) { return failure(kResultRefused, {}, cause); }

/* The pixels of one RGBA row as indices into encode.indices; the column of
   the first pixel that is not an opaque palette colour, else -1. */
int64_t indexRow(PngEncode& encode, const uint8_t* rgba) {
  for (uint32_t x = 0; x < encode.width; ++x, rgba += 4) {
    // Packed as 0xRRGGBB, the form of the keys in indexOf. Index 0 in the search pair sorts no
    // later than any entry of that colour, so lower_bound lands on the colour's lowest index.
    const uint32_t colour = uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
    const auto entry = std::lower_bound(encode.indexOf.begin(), encode.indexOf.end(), std::pair{colour, uint8_t{0}});
    // The test against end() must come before entry is read: a colour above every key gives end().
    if (rgba[3] != 0xFF || entry == encode.indexOf.end() || entry->first != colour) return x;
    encode.indices[x] = entry->second;
  }
  return -1;
}

/* Holds no object with a destructor, so that a longjmp out of libpng skips none. */
bool encodeRows(PngEncode& encode) {
  // A libpng error in any call below comes back here as a nonzero return; the details are in
  // encode, not in locals, whose values may be lost by the jump.
  if (setjmp(png_jmpbuf(encode.png))) return false;
  const bool indexed = !encode.indexOf.empty();
  png_set_write_fn(encode.png, &encode, appendBytes, flushNothing);
  // The header goes first, since libpng checks the palette against its colour type and depth; PLTE
  // and tRNS must both be set before png_write_info writes them out.
  png_set_IHDR(encode.png, encode.info, encode.width, encode.height, encode.bitDepth, encode.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!encode.plte.empty()) {
    png_set_PLTE(encode.png, encode.info, encode.plte.data(), static_cast<int>(encode.plte.size()));
  }
  if (!encode.trns.empty()) {
    png_set_tRNS(encode.png, encode.info, encode.trns.data(), static_cast<int>(encode.trns.size()), nullptr);
  }
  png_write_info(encode.png, encode.info);
  /* One index a byte in, packed as the depth says. */
  if (encode.bitDepth < 8) png_set_packing(encode.png);
  for (uint32_t y = 0; y < encode.height; ++y) {
    // The product starts in 64 bits, so large images do not wrap the offset.
    const uint8_t* row = encode.rgba.data() + uint64_t{encode.width} * encode.samples * y;
    if (indexed) {
      encode.strayX = indexRow(encode, row);
      if (encode.strayX >= 0) {
        encode.strayY = y;
        // Leaves a partly written PNG in the output, which encodeAll clears.
        return false;
      }
      row = encode.indices.data();
    }
    png_write_row(encode.png, row);
  }
  png_write_end(encode.png, nullptr);
  return true;
}

/* The checks and the encode both kinds share; encode holds the pixels. */
Result encodeAll(PngEncode& encode, std::vector<uint8_t>& png) {
  const uint32_t width = encode.width;
  const uint32_t height = encode.height;
  if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
    return refused("a PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be written");
  }
  // Only too few bytes are refused; any beyond the last row are ignored.
  if (encode.rgba.size() < uint64_t{width} * encode.samples * height) {
    return refused("the pixels are shorter than " + std::to_string(width) + " x " + std::to_string(height) +
                   " x " + std::to_string(encode.samples) + " bytes");
  }
  // Cleared only after the checks, so a refusal above leaves the caller's vector as it was.
  png.clear();
  encode.out = &png;
  // Sized once for a full row, because indexRow stores by position and does not grow it.
  if (!encode.indexOf.empty()) encode.indices.resize(width);
  encode.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encode, recordError, ignoreWarning);
  if (encode.png != nullptr) encode.info = png_create_info_struct(encode.png);
  // Covers both failures, as info also stays null when png could not be created.
  if (encode.info == nullptr) return refused("libpng structures could not be created");
  if (!encodeRows(encode)) {
    png.clear();
    if (encode.strayX >= 0) {
      return refused("the pixel at " + std::to_string(encode.strayX) + ", " + std::to_string(encode.strayY) +
                     " is not an opaque colour of the palette");
    }
    return refused(encode.cause);
  }
  return {};
}

}  // namespace

Result encodePng(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png) {
  PngEncode encode;
  encode.rgba = rgba;
  encode.width = width;
  encode.height = height;
  return encodeAll(encode, png);
}

Result encodeIndexedPng(std::span<const uint8_t> rgba, std::span<const uint32_t> palette, uint32_t width,
                        uint32_t height, std::vector<uint8_t>& png) {
  if (palette.empty() || palette.size() > PNG_MAX_PALETTE_LENGTH) {
    return refused("a palette of " + std::to_string(palette.size()) + " entries cannot be written");
  }
  PngEncode encode;
  encode.rgba = rgba;
  encode.width = width;
  encode.height = height;
  for (size_t i = 0; i < palette.size(); ++i) {
    // The top byte is dropped, so 0xFF102030 and 0x00102030 count as the same colour.
    const uint32_t colour = palette[i] & 0xFFFFFF;
    encode.plte.push_back(
        {static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8), static_cast<png_byte>(colour)});
    encode.indexOf.emplace_back(colour, static_cast<uint8_t>(i));
  }
  // Pairs order by colour, then index, as the binary search in indexRow needs. Palette red, green,
  // red sorts to (0x00FF00, 1), (0xFF0000, 0), (0xFF0000, 2), so a red pixel gets index 0.
  std::sort(encode.indexOf.begin(), encode.indexOf.end());
  encode.colourType = PNG_COLOR_TYPE_PALETTE;
  // Chosen by entry count: 4 entries take 2 bits, 5 take 4, and 17 take 8.
  encode.bitDepth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  return encodeAll(encode, png);
}

Result encodePngSamples(std::span<const uint8_t> samples, uint32_t width, uint32_t height, PngColour colour,
                        int bitDepth, std::span<const RasterColor> palette, std::vector<uint8_t>& png) {
  static constexpr std::pair<PngColour, int> kTypes[] = {{PngColour::kGrey, PNG_COLOR_TYPE_GRAY},
                                                         {PngColour::kGreyAlpha, PNG_COLOR_TYPE_GRAY_ALPHA},
                                                         {PngColour::kRgb, PNG_COLOR_TYPE_RGB},
                                                         {PngColour::kRgba, PNG_COLOR_TYPE_RGB_ALPHA},
                                                         {PngColour::kPalette, PNG_COLOR_TYPE_PALETTE}};
  PngEncode encode;
  encode.rgba = samples;
  encode.width = width;
  encode.height = height;
  encode.samples = samplesOf(colour);
  for (const auto& [type, code] : kTypes) {
    if (type == colour) encode.colourType = code;
  }
  // For the other colour types bitDepth and palette are ignored, and the depth stays 8.
  if (colour != PngColour::kPalette) return encodeAll(encode, png);
  const bool depth = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
  // The depth is tested first so that the shift sees only 1, 2, 4 or 8. At 2 bits at most 4
  // entries pass.
  if (!depth || palette.empty() || palette.size() > std::min<size_t>(PNG_MAX_PALETTE_LENGTH, size_t{1} << bitDepth)) {
    return refused("a palette of " + std::to_string(palette.size()) + " entries at " + std::to_string(bitDepth) +
                   " bits cannot be written");
  }
  const uint64_t count = uint64_t{width} * height;
  // Stops at the shorter of the two lengths, so short samples are not read past their end;
  // encodeAll then refuses them.
  for (uint64_t i = 0; i < std::min<uint64_t>(count, samples.size()); ++i) {
    if (samples[i] >= palette.size()) {
      return refused("the index " + std::to_string(samples[i]) + " at pixel " + std::to_string(i) +
                     " is not in the palette of " + std::to_string(palette.size()) + " entries");
    }
  }
  encode.bitDepth = bitDepth;
  bool opaque = true;
  for (const RasterColor& entry : palette) {
    encode.plte.push_back({static_cast<png_byte>(entry.red), static_cast<png_byte>(entry.green),
                           static_cast<png_byte>(entry.blue)});
    encode.trns.push_back(static_cast<png_byte>(entry.alpha));
    opaque = opaque && entry.alpha == 0xFF;
  }
  // One entry that is not opaque keeps the alphas of all entries, in step with PLTE.
  if (opaque) encode.trns.clear();
  return encodeAll(encode, png);
}

Result writePngFile(const std::string& target, std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  std::vector<uint8_t> png;
  const Result encoded = encodePng(rgba, width, height, png);
  // The PNG is complete in memory before the target is touched, so a failed encode writes nothing.
  return encoded.ok() ? writeWholeFile(target, png.data(), png.size()) : encoded;
}
