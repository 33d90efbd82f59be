/* Test fixtures shared by every module's tests: BMP, PNG and JPEG files built
   in memory from a colour function (PNG and JPEG written by libpng/libjpeg),
   byte-file helpers, a self-removing temporary directory and little-endian
   field readers. Colours are 0xAARRGGBB; (x, y) with y = 0 the top row.
   Every function returns owned values; nothing here is shared between calls. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/* A BITMAPINFOHEADER file, bottom-up unless topDown (negative biHeight);
   rows padded to 4 bytes with zeros; 32-bit pixels keep the colour's alpha. */
std::vector<uint8_t> makeTrueColourBmp(int width, int height, int bitCount /*24 or 32*/,
    const std::function<uint32_t(int x, int y)>& colourAt, bool topDown = false);

/* Indices packed most significant bits first. Every entry of paletteRgb is
   written (4 bytes each, or 3 with the 12-byte core header); biClrUsed is
   clrUsed exactly as given, so a test can make it disagree with the table. */
std::vector<uint8_t> makeIndexedBmp(int width, int height, int bitCount /*1,4,8*/,
                                    const std::vector<uint32_t>& paletteRgb,
                                    const std::function<uint8_t(int x, int y)>& indexAt, uint32_t clrUsed = 0,
                                    bool coreHeader = false, bool topDown = false);

/* RLE8 (bitCount 8) or RLE4 (4) pixel data as given in codes, after a
   40-byte header (biClrUsed and the table: paletteRgb; biSizeImage: the
   codes' length); a negative height is stored as it is (top-down). */
std::vector<uint8_t> makeRunLengthBmp(int width, int height, int bitCount, const std::vector<uint32_t>& paletteRgb,
                                      const std::vector<uint8_t>& codes);

/* A file of a 40-byte information header with that header grown to
   infoSize bytes (zeros after the first 40: 108 V4, 124 V5), the colour
   table and pixels moved along. */
std::vector<uint8_t> withInfoHeaderSize(std::vector<uint8_t> bmp, uint32_t infoSize);

/* 16- or 32-bit pixels stored as valueAt gives them (its low 2 or 4 bytes),
   of biCompression compression (0 BI_RGB, 3 BI_BITFIELDS, 6
   BI_ALPHABITFIELDS) with the mask words (red, green, blue and any alpha):
   after a 40-byte header when infoSize is 40, else from byte 40 of a header
   of infoSize bytes (V4 108, V5 124; zeros after them). Bottom-up unless
   topDown. */
std::vector<uint8_t> makeBitFieldsBmp(int width, int height, int bitCount, uint32_t compression,
                                      const std::vector<uint32_t>& masks,
                                      const std::function<uint32_t(int x, int y)>& valueAt, uint32_t infoSize = 40,
                                      bool topDown = false);

/* The stored value of pixel (x, y) of a bottom-up 16- or 32-bit BMP file. */
uint32_t storedPixel(const std::vector<uint8_t>& bmp, int x, int y);

/* colourType 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA; bitDepth 8 or 16.
   Grey is the mean of red, green and blue; a palette file (3, 8 bits) holds the
   distinct colours in order of first appearance (at most 256). withPlte adds a
   suggested palette to an RGB/RGBA file. 16-bit samples are value x 257. */
std::vector<uint8_t> makePng(int width, int height, int colourType, int bitDepth,
    const std::function<uint32_t(int x, int y)>& colourAt, bool interlaced = false, bool withPlte = false);

/* The chunks makePngFromSamples writes besides IHDR and the pixels. */
struct PngChunks {
  std::vector<uint32_t> palette{};     /* PLTE, 0xRRGGBB each; suggested for RGB/RGBA */
  std::vector<uint8_t> paletteAlpha{}; /* tRNS of a palette image */
  std::vector<uint16_t> colourKey{};   /* tRNS of grey (1 sample) or RGB (3), at the bit depth */
};

/* Any colour type and bit depth (1, 2, 4, 8, 16) from its samples, row by
   row from the top, each at the bit depth (palette images: indices). */
std::vector<uint8_t> makePngFromSamples(int width, int height, int colourType, int bitDepth,
    const std::vector<uint16_t>& samples, const PngChunks& chunks = {}, bool interlaced = false);

/* Baseline JPEG; components 1 writes grey (mean of red, green, blue). */
std::vector<uint8_t> makeJpeg(int width, int height, int components /*1 or 3*/,
    const std::function<uint32_t(int x, int y)>& colourAt, int quality = 95);

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);   // empty when missing

struct TempDir {          // a fresh directory under /tmp, removed recursively on destruction (with the
                          // converted_<name> a batch run on it leaves beside it)
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string file(const std::string& name) const;   // path + "/" + name
};

// "--jobs N" for a `pixorant convert` run when the environment holds
// PIXORANT_TEST_JOBS=N (the ThreadSanitizer run sets 4, so that every
// conversion runs on that many threads), else nothing.
std::vector<std::string> testJobsArgs();

// Little-endian field access for asserting on written files.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t le16(const std::vector<uint8_t>& bytes, size_t offset);
