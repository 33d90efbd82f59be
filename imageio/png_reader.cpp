/* PNG input through libpng into a raster. */
#include "png_reader.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "bitmap_file.h"
#include "bytes.h"
#include "file_util.h"
#include "messages.h"
#include "output_file.h"

namespace {

/* Deflate expands at most 1032 times (a 258-byte match in two bits), so
   larger declared rows cannot be in the file. */
constexpr uint64_t kMaxDeflateRatio = 1032;

/* Everything a decode holds, owned by readPngImage so that a libpng error
   (a longjmp back into decodePng) leaves nothing behind. */
struct PngDecode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  FILE* stream = nullptr;
  uint64_t fileLength = 0;
  std::unique_ptr<png_bytep[]> rows;
  ByteBuffer pixels;
  SourcePalette palette;  /* a palette file's, on request */
  std::string cause;

  ~PngDecode() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, &endInfo);
  }
};

[[noreturn]] void recordError(png_structp png, png_const_charp message) {
  auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
  if (decode->cause.empty()) decode->cause = std::string("libpng: ") + message;
  png_longjmp(png, 1);
}

/* libpng's reads from the stream; a short one names its cause. */
void readBytes(png_structp png, png_bytep data, size_t length) {
  auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, decode->stream) == length) return;
  decode->cause = std::ferror(decode->stream) ? std::strerror(errno) : "the file ends early";
  png_error(png, decode->cause.c_str());
}

/* Ancillary-chunk complaints of real files (sRGB profiles and the like) do not
   change the pixels. */
void ignoreWarning(png_structp, png_const_charp) {}

int refuse(PngDecode& decode, const std::string& cause) {
  decode.cause = cause;
  return kResultRefused;
}

int refuseSize(PngDecode& decode, png_uint_32 width, png_uint_32 height) {
  return refuse(decode, "declared size " + std::to_string(width) + " x " + std::to_string(height) +
                            " is too large for the file or for memory");
}

/* Any colour type and depth widened to 8-bit RGB or RGBA by libpng's own
   transforms: palette entries and grey become RGB, grey under 8 bits is
   scaled up, a tRNS chunk (palette alphas or a grey or RGB colour key,
   matched on the full 16-bit samples) becomes an alpha channel, and 16-bit
   samples go to the nearest 8-bit value. png_set_scale_16 rounds that way;
   png_set_strip_16 would keep the high byte, a step off for many values
   (0x01FF gives 1 where 2 is nearer). gAMA, sBIT and bKGD are not applied:
   samples keep their stored values, as 8-bit RGB ones do. */
void widenToTrueColour(png_structp png) {
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_scale_16(png);
}

/* The palette's entries, with their tRNS alphas, into decode.palette and
   room for one index per pixel; false when memory runs out. */
bool keepPalette(PngDecode& decode, png_uint_32 width, png_uint_32 height) {
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(decode.png, decode.info, &palette, &entries);
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_get_tRNS(decode.png, decode.info, &alphas, &alphaCount, nullptr);
  try {
    decode.palette.entries.resize(static_cast<size_t>(entries));
    decode.palette.indices.resize(size_t{width} * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int i = 0; i < entries; ++i) {
    decode.palette.entries[i] = {palette[i].red, palette[i].green, palette[i].blue, i < alphaCount ? alphas[i] : 255};
  }
  return true;
}

/* The kept indices expanded into the rows (BGRA with a tRNS chunk, else
   BGR), as libpng's expansion gives them; 1 for an index past the palette. */
int expandIndices(PngDecode& decode, int32_t width, int32_t height, int32_t channels, int32_t stride) {
  const std::vector<RasterColor>& entries = decode.palette.entries;
  const uint8_t* index = decode.palette.indices.data();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = decode.pixels.get() + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x, ++index, out += channels) {
      if (*index >= entries.size()) {
        return refuse(decode, "pixel index " + std::to_string(*index) + " lies past the palette of " +
                                  std::to_string(entries.size()) + " entries");
      }
      const RasterColor& entry = entries[*index];
      out[0] = static_cast<uint8_t>(entry.blue);
      out[1] = static_cast<uint8_t>(entry.green);
      out[2] = static_cast<uint8_t>(entry.red);
      if (channels == 4) out[3] = static_cast<uint8_t>(entry.alpha);
    }
    std::memset(out, 0, static_cast<size_t>(stride - width * channels));
  }
  return kResultOk;
}

/* Holds no object with a destructor, so that a longjmp out of libpng skips none. */
int decodePng(PngDecode& decode, DecodeRequest request, Raster& raster) {
  if (setjmp(png_jmpbuf(decode.png))) return kResultRefused;
  png_set_read_fn(decode.png, &decode, readBytes);
  png_read_info(decode.png, decode.info);
  const png_uint_32 width = png_get_image_width(decode.png, decode.info);
  const png_uint_32 height = png_get_image_height(decode.png, decode.info);
  const int bitDepth = png_get_bit_depth(decode.png, decode.info);
  const int colourType = png_get_color_type(decode.png, decode.info);
  png_colorp palette = nullptr;
  int paletteEntries = 0;
  png_get_PLTE(decode.png, decode.info, &palette, &paletteEntries);
  if (request.accept == InputAccept::kBatchRule &&
      (paletteEntries != 0 || bitDepth != 8 ||
       (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA))) {
    return refuse(decode, "unsupported PNG (bit depth " + std::to_string(bitDepth) + ", colour type " +
                              std::to_string(colourType) + ", " + std::to_string(paletteEntries) +
                              " palette entries); only 8-bit RGB or RGBA without a palette is accepted");
  }
  /* The stored rows bound what the file can hold; checked before libpng
     sizes its row buffers from the declared width. */
  if (uint64_t{height} * png_get_rowbytes(decode.png, decode.info) >
      (decode.fileLength + 1024) * kMaxDeflateRatio) {
    return refuseSize(decode, width, height);
  }
  /* Kept indices are read one byte each and expanded here, to the rows
     libpng's own expansion gives. */
  const bool keepIndices = request.keepIndices && colourType == PNG_COLOR_TYPE_PALETTE;
  if (keepIndices) {
    png_set_packing(decode.png);
  } else if (request.accept == InputAccept::kEveryValidFile) {
    widenToTrueColour(decode.png);
  }
  png_set_bgr(decode.png);
  png_set_interlace_handling(decode.png);
  png_read_update_info(decode.png, decode.info);

  const png_size_t rowBytes = png_get_rowbytes(decode.png, decode.info);
  const int32_t channels = !keepIndices                                          ? png_get_channels(decode.png, decode.info)
                           : png_get_valid(decode.png, decode.info, PNG_INFO_tRNS) ? 4
                                                                                    : 3;
  const uint64_t pixelBytes = keepIndices ? uint64_t{width} * static_cast<uint64_t>(channels) : rowBytes;
  if (pixelBytes > INT32_MAX - 3) return refuse(decode, "row too long");
  const int32_t stride = static_cast<int32_t>(bytes::roundUp<uint64_t>(pixelBytes, 4));
  const uint64_t size = uint64_t{height} * static_cast<uint64_t>(stride);
  if (size > kMaxDecodedImageBytes) return refuseSize(decode, width, height);

  decode.rows.reset(new (std::nothrow) png_bytep[height > 0 ? height : 1]);
  if (!decode.rows || allocateBuffer(decode.pixels, size) != kResultOk ||
      (keepIndices && !keepPalette(decode, width, height))) {
    decode.cause = "out of memory";
    return kResultOutOfMemory;
  }
  uint8_t* const target = keepIndices ? decode.palette.indices.data() : decode.pixels.get();
  const uint64_t targetStride = keepIndices ? uint64_t{width} : static_cast<uint64_t>(stride);
  for (png_uint_32 i = 0; i < height; ++i) decode.rows[i] = target + uint64_t{i} * targetStride;
  png_read_image(decode.png, decode.rows.get());
  png_read_end(decode.png, decode.endInfo);
  if (keepIndices) {
    const int code = expandIndices(decode, static_cast<int32_t>(width), static_cast<int32_t>(height), channels, stride);
    if (code != kResultOk) return code;
  } else {
    for (png_uint_32 i = 0; i < height; ++i) {
      std::memset(decode.rows[i] + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
    }
  }
  ownRows(raster, std::move(decode.pixels), static_cast<int32_t>(width), static_cast<int32_t>(height), 8 * channels,
          stride);
  raster.sourcePalette = std::move(decode.palette);
  return kResultOk;
}

}  // namespace

Result readPngImage(Raster& raster, const char* path) {
  FilePtr stream;
  Result opened = openRegularFile(path, stream);
  if (!opened.ok()) return opened;
  return decodePngTrueColour(raster, stream.get(), path, {.accept = InputAccept::kBatchRule});
}

Result decodePngTrueColour(Raster& raster, FILE* stream, const char* name, DecodeRequest request) {
  raster = Raster{};
  int result = kResultRefused;
  PngDecode decode;
  decode.stream = stream;
  decode.fileLength = streamLength(stream);
  decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, recordError, ignoreWarning);
  if (decode.png != nullptr) decode.info = png_create_info_struct(decode.png);
  if (decode.info != nullptr) decode.endInfo = png_create_info_struct(decode.png);
  if (decode.endInfo == nullptr) {
    decode.cause = "libpng structures could not be created";
  } else {
    result = decodePng(decode, request, raster);
  }
  if (result == kResultOk) return {};
  raster = Raster{};
  return failure(result, name, decode.cause.empty() ? "unknown error" : decode.cause);
}
