/* The floors the convert command benchmark measures beside the program:
     convert_floor make-png OUTDIR BMP...   each 24-bit BMP as an RGB PNG
     convert_floor decode PNG...            decodes every PNG with libpng alone
     convert_floor write DIR SIZE...        writes one file of each size
   decode and write do what a conversion cannot avoid (reading the pixels,
   writing the output bytes), so a run's time divided by theirs shows what
   the conversion adds. Exit status 0, or 1 with a line on stderr. */
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

uint32_t le32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

bool readAll(const char* path, std::vector<unsigned char>& bytes) {
  File file(std::fopen(path, "rb"));
  if (!file) return false;
  unsigned char block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.insert(bytes.end(), block, block + got);
  return true;
}

/* A bottom-up 24-bit BMP (the samples the project makes) as an RGB PNG. */
bool makePng(const char* bmpPath, const std::string& pngPath) {
  std::vector<unsigned char> bmp;
  if (!readAll(bmpPath, bmp) || bmp.size() < 54 || le32(bmp, 28) % 65536 != 24) return false;
  const uint32_t offset = le32(bmp, 10);
  const int width = static_cast<int>(le32(bmp, 18));
  const int height = static_cast<int>(le32(bmp, 22));
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || offset + stride * height > bmp.size()) return false;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = bmp.data() + offset + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      unsigned char* out = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      out[0] = row[x * 3 + 2];
      out[1] = row[x * 3 + 1];
      out[2] = row[x * 3];
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, pngPath.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool decodePng(const char* path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) return false;
  image.format = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

bool writeFile(const std::string& path, size_t size) {
  static const std::vector<char> block(1 << 20, '0');
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  for (size_t left = size; left > 0;) {
    const size_t part = std::min(left, block.size());
    if (std::fwrite(block.data(), 1, part, file.get()) != part) return false;
    left -= part;
  }
  return std::fclose(file.release()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  for (int i = mode == "decode" ? 2 : 3; i < argc; ++i) {
    bool ok = false;
    if (mode == "make-png") {
      ok = makePng(argv[i], std::string(argv[2]) + "/" + std::filesystem::path(argv[i]).stem().string() + ".png");
    } else if (mode == "decode") {
      ok = decodePng(argv[i]);
    } else if (mode == "write") {
      ok = writeFile(std::string(argv[2]) + "/f" + std::to_string(i), std::strtoull(argv[i], nullptr, 10));
    }
    if (!ok) {
      std::fprintf(stderr, "convert_floor: %s %s failed\n", mode.c_str(), argv[i]);
      return 1;
    }
  }
  if (mode != "make-png" && mode != "decode" && mode != "write") {
    std::fprintf(stderr, "usage: %s make-png OUTDIR BMP... | decode PNG... | write DIR SIZE...\n", argv[0]);
    return 1;
  }
  return 0;
}
