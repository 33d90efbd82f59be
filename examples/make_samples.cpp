/* Writes the sample images the demo converts, or a set of large images for
   the conversion benchmark:
     pixorant_make_samples DIR                      a few small 24/32-bit BMPs
     pixorant_make_samples DIR COUNT WIDTH HEIGHT   COUNT 24-bit photo-like BMPs
   The files are written with the converter's own BMP writer. */
#include "bitmap_file.h"
#include "raster_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using ColourAt = std::function<uint32_t(int x, int y)>; /* 0xAARRGGBB, y = 0 top */

// Fills a bottom-up bitmap in memory by asking colourAt for each pixel from the top row down, then
// saves it. Callers take 0 as success; a failed allocation returns 1040 with no message, a failed
// save prints its cause first.
int writeSample(const std::string& path, int width, int height, int bits, const ColourAt& colourAt) {
  DibImage dib;
  const int bytesPerPixel = bits / 8;
  // BMP rows end on a 4-byte boundary: 3 pixels at 24 bits take 9 bytes, so the stride is 12.
  dib.stride = (width * bytesPerPixel + 3) / 4 * 4;
  dib.header = BitmapInfoHeader{40, width, height, 1, static_cast<uint16_t>(bits), 0,
                                static_cast<uint32_t>(dib.stride * height), 0, 0, 0, 0};
  const size_t size = static_cast<size_t>(dib.stride) * height;
  if (allocateBuffer(dib.pixels, size) != 0) return 1040;
  std::memset(dib.pixels.get(), 0, size);  /* row padding */
  for (int y = 0; y < height; ++y) {
    // The positive height in the header means the bottom row comes first, so y = 0 lands in the
    // last row of the buffer.
    uint8_t* row = dib.pixels.get() + static_cast<size_t>(height - 1 - y) * dib.stride;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colourAt(x, y);
      uint8_t* p = row + x * bytesPerPixel;
      // Bytes go blue, green, red; a 24-bit sample drops the alpha.
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
      if (bytesPerPixel == 4) p[3] = c >> 24;
    }
  }
  const Result result = saveBmpFile(dib, path.c_str());
  if (!result.ok()) {
    std::fprintf(stderr, "pixorant_make_samples: cannot write %s: %s (%d)\n", path.c_str(), result.cause.c_str(),
                 result.code);
  }
  return result.code;
}

// Parts are not masked, so each must be 0..255 or it spills into its neighbours.
uint32_t rgb(int r, int g, int b, int a = 255) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

/* Smooth shading with a little deterministic noise, like a photograph. */
uint32_t photoLike(int x, int y, int width, int height, uint32_t salt) {
  uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ salt;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  // The top three bits of the hash give noise of 0..7.
  const int noise = static_cast<int>(h >> 29);
  // The masks keep each sum in its own byte by wrapping: 254 + 7 = 261 becomes 5.
  return rgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF, ((x + y) / 4 + noise) & 0xFF);
}

int writeDemoSet(const std::string& dir) {
  int result = writeSample(dir + "/gradient.bmp", 64, 48, 24,
                           [](int x, int y) { return rgb(x * 4, y * 5, 255 - x * 4); });
  if (result == 0) {
    result = writeSample(dir + "/badge.bmp", 32, 32, 32, [](int x, int y) {
      const int dx = x - 16, dy = y - 16, d2 = dx * dx + dy * dy;
      // Opaque inside radius 12, then fading to the edge at radius 16: d2 = 200 gives 143, and 255
      // gives 33, so alpha stays in range.
      const int alpha = d2 < 144 ? 255 : d2 < 256 ? 255 - (d2 - 144) * 2 : 0;
      return rgb(230, 60, 40, alpha);
    });
  }
  if (result == 0) {
    result = writeSample(dir + "/stripes.bmp", 80, 20, 24,
                         [](int x, int) { return x < 40 ? rgb(0, 0, 255) : rgb(255, 255, 255); });
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s DIR [COUNT WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (argc == 2) return writeDemoSet(dir) == 0 ? 0 : 1;
  // atoi gives 0 for text that is no number, which the next check rejects.
  const int count = std::atoi(argv[2]), width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  if (count < 1 || width < 1 || height < 1) return 2;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/image_%02d.bmp", i);
    // The index salts only the noise, so images differ slightly yet every run repeats them.
    if (writeSample(dir + name, width, height, 24, [&](int x, int y) {
          return photoLike(x, y, width, height, static_cast<uint32_t>(i));
        }) != 0) {
      return 1;
    }
  }
  return 0;
}
