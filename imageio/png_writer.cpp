/* RGBA PNG encoding with libpng into memory. */
#include "png_writer.h"

#include <png.h>

#include <new>

#include "output_file.h"

namespace {

/* Everything an encode holds, owned outside the function that calls
   setjmp, so that a libpng error (a longjmp back there) leaves nothing
   behind. */
struct PngEncode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t>* out = nullptr;
  std::vector<png_const_bytep> rows;
  std::string cause;

  PngEncode() = default;
  PngEncode(const PngEncode&) = delete;
  PngEncode& operator=(const PngEncode&) = delete;
  ~PngEncode() {
    if (png != nullptr) png_destroy_write_struct(&png, &info);
  }
};

[[noreturn]] void recordError(png_structp png, png_const_charp message) {
  auto* encode = static_cast<PngEncode*>(png_get_error_ptr(png));
  encode->cause = std::string("libpng: ") + message;
  png_longjmp(png, 1);
}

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

void flushNothing(png_structp) {}

Result refused(const std::string& cause) { return failure(kResultRefused, {}, cause); }

/* Holds no object with a destructor, so that a longjmp out of libpng skips none. */
bool encodeRows(PngEncode& encode, uint32_t width, uint32_t height) {
  if (setjmp(png_jmpbuf(encode.png))) return false;
  png_set_write_fn(encode.png, &encode, appendBytes, flushNothing);
  png_set_IHDR(encode.png, encode.info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(encode.png, encode.info);
  png_write_image(encode.png, const_cast<png_bytepp>(encode.rows.data()));
  png_write_end(encode.png, nullptr);
  return true;
}

}  // namespace

Result encodePng(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& png) {
  const uint64_t rowBytes = uint64_t{width} * 4;
  if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
    return refused("a PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be written");
  }
  if (rgba.size() < rowBytes * height) {
    return refused("the pixels are shorter than " + std::to_string(width) + " x " + std::to_string(height) +
                   " x 4 bytes");
  }
  png.clear();
  PngEncode encode;
  encode.out = &png;
  encode.rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) encode.rows[y] = rgba.data() + rowBytes * y;
  encode.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encode, recordError, ignoreWarning);
  if (encode.png != nullptr) encode.info = png_create_info_struct(encode.png);
  if (encode.info == nullptr) return refused("libpng structures could not be created");
  if (!encodeRows(encode, width, height)) {
    png.clear();
    return refused(encode.cause);
  }
  return {};
}

Result writePngFile(const std::string& target, std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  std::vector<uint8_t> png;
  const Result encoded = encodePng(rgba, width, height, png);
  return encoded.ok() ? writeWholeFile(target, png.data(), png.size()) : encoded;
}
