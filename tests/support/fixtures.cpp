/* Fixture builders: bytes of small image files made from colour functions. */
#include "fixtures.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// Builds image files in memory and supplies the file helpers the tests use around them. The BMP
// makers append to one vector in file order: headers first, then any colour table or masks, then
// the rows, so the sizes given to putHeaders must match what is appended after it. PNG colours
// become 16-bit samples in makePng, and makePngFromSamples checks them and drives libpng; makeJpeg
// feeds libjpeg one row at a time. Both libraries report errors by longjmp, which is turned into
// an exception here. For reading back, storedPixel, le16 and le32 fetch little-endian fields with
// bounds checks.
void putLe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The low half goes first, so 0x11223344 is stored as 44 33 22 11.
void putLe32(std::vector<uint8_t>& out, uint32_t value) {
  putLe16(out, value & 0xFFFFu);
  putLe16(out, value >> 16);
}

uint8_t redOf(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
uint8_t greenOf(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
uint8_t blueOf(uint32_t c) { return static_cast<uint8_t>(c); }
uint8_t alphaOf(uint32_t c) { return static_cast<uint8_t>(c >> 24); }
// The sum is taken in int, so 255 + 255 + 255 does not wrap, and the division rounds down: pure
// red gives 85.
uint8_t greyOf(uint32_t c) { return static_cast<uint8_t>((redOf(c) + greenOf(c) + blueOf(c)) / 3); }

// Rounds the row's bits up to whole 32-bit words. Five pixels of 24 bits are 120 bits: (120 + 31)
// / 32 is 4 words, or 16 bytes. The product is formed in 64 bits so that a large width does not
// overflow int.
uint32_t paddedRow(int width, int bits) {
  return static_cast<uint32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
}

/* 14-byte file header plus a 40-byte (or 12-byte core) info header. */
void putHeaders(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t tableBytes, uint32_t imageBytes,
                uint32_t clrUsed, bool core, uint32_t compression = 0) {
  const uint32_t infoSize = core ? 12 : 40;
  // Pixels start after both headers and the table: 256 entries of 4 bytes put them at 14 + 40 +
  // 1024 = 1078. The same number plus imageBytes is the file size.
  const uint32_t offBits = 14 + infoSize + tableBytes;
  out.push_back('B');
  out.push_back('M');
  putLe32(out, offBits + imageBytes);
  putLe32(out, 0);
  putLe32(out, offBits);
  putLe32(out, infoSize);
  // The core header ends after four 16-bit fields, so sizes are cut to their low 16 bits, and
  // imageBytes serves only the file size while compression and clrUsed are dropped.
  if (core) {
    putLe16(out, static_cast<uint32_t>(width));
    putLe16(out, static_cast<uint32_t>(height));
    putLe16(out, 1);
    putLe16(out, static_cast<uint32_t>(bits));
    return;
  }
  putLe32(out, static_cast<uint32_t>(width));
  // A negative height passes through the unsigned cast as two's complement: -2 becomes 0xFFFFFFFE,
  // which reads back as -2 in a signed field.
  putLe32(out, static_cast<uint32_t>(height));
  putLe16(out, 1);
  putLe16(out, static_cast<uint32_t>(bits));
  putLe32(out, compression);
  putLe32(out, imageBytes);
  putLe32(out, 2835);
  putLe32(out, 2835);
  putLe32(out, clrUsed);
  putLe32(out, 0);
}

// Entries are stored blue, green, red. The fourth, zero byte exists only in the 4-byte form, so
// entryBytes must agree with the table size given to putHeaders.
void putColourTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& paletteRgb, uint32_t entryBytes) {
  for (uint32_t c : paletteRgb) {
    out.push_back(blueOf(c));
    out.push_back(greenOf(c));
    out.push_back(redOf(c));
    if (entryBytes == 4) out.push_back(0);
  }
}

/* Rows with y = 0 the top row, in BMP file order. */
template <typename RowWriter>
void putRows(std::vector<uint8_t>& out, int height, bool topDown, uint32_t stride, RowWriter writeRow) {
  for (int k = 0; k < height; ++k) {
    // k counts rows in file order and y is the picture row. With height 3, a bottom-up file asks
    // for rows 2, 1, 0.
    const int y = topDown ? k : height - 1 - k;
    const size_t start = out.size();
    writeRow(y);
    // Pads with zeros up to the stride, measured from this row's own start. A writer must append
    // at most stride bytes, because resize would cut off the excess.
    out.resize(start + stride, 0);
  }
}

// libpng calls this for each piece of output it produces; the io pointer is the vector registered
// with png_set_write_fn, and pieces are appended in the order they come.
void pngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Owns the two libpng structures, so that an exception thrown after construction still releases
// them through the destructor.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWriter() {
    // With null error callbacks libpng keeps its default handling, which jumps to png_jmpbuf; the
    // caller must call setjmp on that buffer before making further png calls.
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png ? png_create_info_struct(png) : nullptr;
    // info is requested only when png exists, so a null info stands for the failure of either
    // call.
    if (info == nullptr) throw std::runtime_error("png_create_write_struct failed");
  }
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

/* libjpeg's default error exit ends the process; a fixture error should fail the test. */
struct JpegFailure {
  // Must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and jpegFail casts
  // it back to the whole JpegFailure.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg expects its error exit not to return. The jump makes the setjmp in makeJpeg return 1,
// and cleanup happens there.
void jpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// A palette pixel is a single index, hence one channel. An unknown colour type throws here, before
// libpng is set up.
int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: throw std::invalid_argument("makePng: colour type");
  }
}

/* Samples of one pixel in PNG order, before widening to the bit depth. */
void pixelSamples(uint32_t c, int colourType, std::vector<uint8_t>& samples) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: samples = {greyOf(c)}; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: samples = {greyOf(c), alphaOf(c)}; break;
    case PNG_COLOR_TYPE_RGB: samples = {redOf(c), greenOf(c), blueOf(c)}; break;
    // Reached for RGBA, and for an unknown type as well, which channelsOf then refuses once
    // makePng passes its samples on. Palette pixels do not come here, since makePng handles them
    // itself.
    default: samples = {redOf(c), greenOf(c), blueOf(c), alphaOf(c)}; break;
  }
}

}  // namespace

std::vector<uint8_t> makeTrueColourBmp(int width, int height, int bitCount,
                                       const std::function<uint32_t(int x, int y)>& colourAt, bool topDown) {
  if (bitCount != 24 && bitCount != 32) throw std::invalid_argument("makeTrueColourBmp: bit count");
  const uint32_t stride = paddedRow(width, bitCount);
  std::vector<uint8_t> out;
  // The sign of the height lives only in the header; stride, image size and putRows work with the
  // positive height. A 3 x 2 file at 24 bits has a stride of 12 and is 54 + 24 = 78 bytes long.
  putHeaders(out, width, topDown ? -height : height, bitCount, 0, stride * static_cast<uint32_t>(height), 0,
             false);
  // colourAt is called in file order, so for a bottom-up file its first call is for the last
  // picture row. A colour function that keeps state will notice.
  putRows(out, height, topDown, stride, [&](int y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colourAt(x, y);
      out.push_back(blueOf(c));
      out.push_back(greenOf(c));
      out.push_back(redOf(c));
      if (bitCount == 32) out.push_back(alphaOf(c));
    }
  });
  return out;
}

std::vector<uint8_t> makeIndexedBmp(int width, int height, int bitCount, const std::vector<uint32_t>& paletteRgb,
                                    const std::function<uint8_t(int x, int y)>& indexAt, uint32_t clrUsed,
                                    bool coreHeader, bool topDown) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) throw std::invalid_argument("makeIndexedBmp: bit count");
  const uint32_t entryBytes = coreHeader ? 3 : 4;
  const uint32_t stride = paddedRow(width, bitCount);
  std::vector<uint8_t> out;
  // The table size comes from the palette itself and not from clrUsed, so the pixel offset stays
  // right even when a test gives a clrUsed that disagrees.
  putHeaders(out, width, topDown ? -height : height, bitCount, static_cast<uint32_t>(paletteRgb.size()) * entryBytes,
             stride * static_cast<uint32_t>(height), clrUsed, coreHeader);
  putColourTable(out, paletteRgb, entryBytes);
  putRows(out, height, topDown, stride, [&](int y) {
    uint32_t packed = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
      // The mask keeps a too large index from spilling into its neighbours' bits. At 4 bits the
      // indices 1, 2, 3 give the byte 0x12 and leave 3 pending.
      packed = (packed << bitCount) | (indexAt(x, y) & ((1u << bitCount) - 1));
      filled += bitCount;
      // Depths 1, 4 and 8 all divide 8, so filled lands on 8 exactly and no pixel straddles two
      // bytes.
      if (filled == 8) {
        out.push_back(static_cast<uint8_t>(packed));
        packed = 0;
        filled = 0;
      }
    }
    // The last partial byte is moved up to the high bits: a pending 4-bit 3 becomes 0x30, and the
    // 1-bit indices 1, 0, 1 become 0xA0.
    if (filled > 0) out.push_back(static_cast<uint8_t>(packed << (8 - filled)));
  });
  return out;
}

std::vector<uint8_t> makeRunLengthBmp(int width, int height, int bitCount, const std::vector<uint32_t>& paletteRgb,
                                      const std::vector<uint8_t>& codes) {
  if (bitCount != 4 && bitCount != 8) throw std::invalid_argument("makeRunLengthBmp: bit count");
  const auto entries = static_cast<uint32_t>(paletteRgb.size());
  std::vector<uint8_t> out;
  // Compression 1 is RLE8 and 2 is RLE4. The codes are neither checked nor padded, so a test can
  // supply a malformed stream.
  putHeaders(out, width, height, bitCount, entries * 4, static_cast<uint32_t>(codes.size()), entries, false,
             bitCount == 8 ? 1 : 2);
  putColourTable(out, paletteRgb, 4);
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

std::vector<uint8_t> withInfoHeaderSize(std::vector<uint8_t> bmp, uint32_t infoSize) {
  // 54 bytes are the file header plus a 40-byte information header. The lower bound on infoSize
  // also keeps the unsigned subtraction below from wrapping.
  if (infoSize < 40 || bmp.size() < 54) throw std::invalid_argument("withInfoHeaderSize: size");
  const uint32_t grown = infoSize - 40;
  bmp.insert(bmp.begin() + 54, grown, 0);
  const auto field = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  const auto read = [&](size_t at) {
    return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 | uint32_t(bmp[at + 3]) << 24;
  };
  // File size and pixel offset both grow by the inserted bytes. Going from 40 to 108 adds 68, so
  // an offset of 54 becomes 122.
  field(2, read(2) + grown);
  field(10, read(10) + grown);
  field(14, infoSize);
  return bmp;
}

std::vector<uint8_t> makeBitFieldsBmp(int width, int height, int bitCount, uint32_t compression,
                                      const std::vector<uint32_t>& masks,
                                      const std::function<uint32_t(int x, int y)>& valueAt, uint32_t infoSize,
                                      bool topDown) {
  if (bitCount != 16 && bitCount != 32) throw std::invalid_argument("makeBitFieldsBmp: bit count");
  const auto maskBytes = static_cast<uint32_t>(4 * masks.size());
  // Three masks take 12 bytes, so a larger header needs at least 52; anything between 40 and that
  // would have the masks run past its end.
  if (infoSize != 40 && infoSize < 40 + maskBytes) throw std::invalid_argument("makeBitFieldsBmp: header size");
  const uint32_t stride = paddedRow(width, bitCount);
  /* A larger header holds the masks and its own zeros, in place of the words after a 40-byte one. */
  const uint32_t afterInfo = infoSize == 40 ? maskBytes : infoSize - 40;
  std::vector<uint8_t> out;
  putHeaders(out, width, topDown ? -height : height, bitCount, afterInfo, stride * static_cast<uint32_t>(height), 0,
             false, compression);
  // putHeaders has written 40 as the header size; the real size replaces it in place, at byte 14.
  for (size_t i = 0; i < 4; ++i) out[14 + i] = static_cast<uint8_t>(infoSize >> (8 * i));
  for (uint32_t mask : masks) putLe32(out, mask);
  // In either layout the masks start at byte 54. This fills the rest of a larger header with zeros
  // and changes nothing when infoSize is 40.
  out.resize(14 + 40 + afterInfo, 0);
  putRows(out, height, topDown, stride, [&](int y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t value = valueAt(x, y);
      if (bitCount == 16) {
        putLe16(out, value & 0xFFFFu);
      } else {
        putLe32(out, value);
      }
    }
  });
  return out;
}

uint32_t storedPixel(const std::vector<uint8_t>& bmp, int x, int y) {
  const auto field = [&](size_t at, int bytes) {
    uint32_t value = 0;
    // Starts at the highest byte and shifts down to the lowest. at() throws std::out_of_range when
    // the field lies beyond the file.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | bmp.at(at + static_cast<size_t>(i));
    return value;
  };
  const auto height = static_cast<int>(field(22, 4));
  const auto bits = static_cast<int>(field(28, 2));
  // The bottom row is stored first. In a 3 x 2 file of 16 bits the stride is 8, so pixel (1, 0)
  // lies 8 + 2 = 10 bytes after the pixel offset.
  const size_t row = static_cast<size_t>(height - 1 - y) * paddedRow(static_cast<int>(field(18, 4)), bits);
  return field(field(10, 4) + row + static_cast<size_t>(x) * (bits / 8), bits / 8);
}

std::vector<uint8_t> makePng(int width, int height, int colourType, int bitDepth,
                             const std::function<uint32_t(int x, int y)>& colourAt, bool interlaced,
                             bool withPlte) {
  if (bitDepth != 8 && bitDepth != 16) throw std::invalid_argument("makePng: bit depth");
  if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth != 8) throw std::invalid_argument("makePng: palette depth");
  // 257 is 0x0101, which repeats the byte in both halves: 0x80 becomes 0x8080 and 255 becomes
  // 65535, so full scale stays full scale.
  const uint16_t scale = bitDepth == 16 ? 257 : 1;

  PngChunks chunks;
  if (withPlte && colourType != PNG_COLOR_TYPE_PALETTE) chunks.palette = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
  std::vector<uint16_t> samples;
  std::vector<uint8_t> pixel;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colourAt(x, y);
      if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // Alpha is dropped before the search, so colours that differ only in alpha share one
        // entry.
        const uint32_t rgb = c & 0xFFFFFFu;
        auto& palette = chunks.palette;
        const auto found = std::find(palette.begin(), palette.end(), rgb);
        if (found == palette.end() && palette.size() == 256) {
          throw std::invalid_argument("makePng: more than 256 colours");
        }
        // For a new colour, found is the end, and its distance is the index the colour is about to
        // get. The distance must be taken before push_back, which may invalidate found. Red, blue,
        // red gives 0, 1, 0.
        samples.push_back(static_cast<uint16_t>(found - palette.begin()));
        if (found == palette.end()) palette.push_back(rgb);
        continue;
      }
      pixelSamples(c, colourType, pixel);
      for (uint8_t s : pixel) samples.push_back(static_cast<uint16_t>(s * scale));
    }
  }
  return makePngFromSamples(width, height, colourType, bitDepth, samples, chunks, interlaced);
}

std::vector<uint8_t> makePngFromSamples(int width, int height, int colourType, int bitDepth,
                                        const std::vector<uint16_t>& samples, const PngChunks& chunks,
                                        bool interlaced) {
  const size_t rowSamples = static_cast<size_t>(width) * static_cast<size_t>(channelsOf(colourType));
  // The exact count keeps the indexing below within samples; a 4 x 2 RGB image needs 12 x 2 = 24.
  if (samples.size() != rowSamples * static_cast<size_t>(height)) {
    throw std::invalid_argument("makePngFromSamples: sample count");
  }
  /* One byte per sample under 8 bits (png_set_packing packs them), two
     big-endian bytes at 16. */
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t i = 0; i < rowSamples; ++i) {
      const uint16_t sample = samples[y * rowSamples + i];
      if (bitDepth == 16) rows[y].push_back(static_cast<uint8_t>(sample >> 8));
      rows[y].push_back(static_cast<uint8_t>(sample));
    }
  }
  std::vector<png_color> palette;
  for (uint32_t rgb : chunks.palette) palette.push_back({redOf(rgb), greenOf(rgb), blueOf(rgb)});
  png_color_16 key{};
  if (chunks.colourKey.size() == 1) key.gray = chunks.colourKey[0];
  if (chunks.colourKey.size() == 3) {
    key.red = chunks.colourKey[0];
    key.green = chunks.colourKey[1];
    key.blue = chunks.colourKey[2];
  }

  std::vector<png_bytep> pointers;
  // libpng gets bare pointers into rows, so rows must not be changed or resized from here until
  // the image is written.
  for (auto& row : rows) pointers.push_back(row.data());
  std::vector<uint8_t> out;
  PngWriter writer;
  /* Everything the png calls touch lives before the recovery point. */
  if (setjmp(png_jmpbuf(writer.png))) throw std::runtime_error("makePng: libpng refused the image");
  png_set_write_fn(writer.png, &out, pngWriteToVector, nullptr);
  png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
               colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(writer.png, writer.info, palette.data(), static_cast<int>(palette.size()));
  // Palette images use the alpha list, grey and RGB images the single key colour; both travel in
  // the same tRNS chunk.
  if (!chunks.paletteAlpha.empty() || !chunks.colourKey.empty()) {
    png_set_tRNS(writer.png, writer.info, chunks.paletteAlpha.data(), static_cast<int>(chunks.paletteAlpha.size()),
                 chunks.colourKey.empty() ? nullptr : &key);
  }
  png_write_info(writer.png, writer.info);
  // Packing is a transformation of the rows, set after the header chunks and before the pixels.
  // Without it libpng would take the one-byte samples for already packed data.
  if (bitDepth < 8) png_set_packing(writer.png);
  // Takes the whole image at once and runs the Adam7 passes itself when interlacing was asked for.
  png_write_image(writer.png, pointers.data());
  png_write_end(writer.png, nullptr);
  return out;
}

std::vector<uint8_t> makeJpeg(int width, int height, int components,
                              const std::function<uint32_t(int x, int y)>& colourAt, int quality) {
  if (components != 1 && components != 3) throw std::invalid_argument("makeJpeg: components");
  std::vector<uint8_t> row(static_cast<size_t>(width) * components);
  jpeg_compress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  // jpeg_std_error fills in every handler, so the replacement has to follow it, and both must
  // precede jpeg_create_compress, which can already report an error.
  failure.manager.error_exit = jpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw std::runtime_error("makeJpeg: libjpeg refused the image");
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so that is set first; they also set a quality of their
  // own, so jpeg_set_quality has to come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colourAt(x, y);
      if (components == 1) {
        row[static_cast<size_t>(x)] = greyOf(c);
      } else {
        row[static_cast<size_t>(x) * 3] = redOf(c);
        row[static_cast<size_t>(x) * 3 + 1] = greenOf(c);
        row[static_cast<size_t>(x) * 3 + 2] = blueOf(c);
      }
    }
    JSAMPROW rowPointer = row.data();
    // The row is consumed during the call, so the same buffer serves the next line.
    jpeg_write_scanlines(&info, &rowPointer, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and size are final only after jpeg_finish_compress. The library allocated the buffer
  // with malloc and jpeg_destroy_compress leaves it alone, hence the separate free.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this one check reports it as well as a
  // failed write.
  if (!file) throw std::runtime_error("writeBytes: cannot write " + path);
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  // Stream buffer iterators take every byte, whitespace included. An empty file gives the same
  // empty vector as a missing one.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
  // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
  char pattern[] = "/tmp/pixorant-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("TempDir: mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  // The error_code overloads keep a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  /* The batch command run on the directory itself writes converted_<name>
     beside it. */
  const std::filesystem::path directory(path);
  // For /tmp/pixorant-test-abc123 this is /tmp/converted_pixorant-test-abc123; removing a path
  // that does not exist is no error.
  std::filesystem::remove_all(directory.parent_path() / ("converted_" + directory.filename().string()), ignored);
}

std::string TempDir::file(const std::string& name) const { return path + "/" + name; }

// The low half comes from offset and the high half from offset + 2. Each half is checked by le16,
// so a field cut short throws.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint32_t>(le16(bytes, offset)) | (static_cast<uint32_t>(le16(bytes, offset + 2)) << 16);
}

uint16_t le16(const std::vector<uint8_t>& bytes, size_t offset) {
  // The last valid offset is size - 2. Bytes 34 12 read as 0x1234.
  if (offset + 2 > bytes.size()) throw std::out_of_range("le16: offset past the end");
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::vector<std::string> testJobsArgs() {
  const char* jobs = std::getenv("PIXORANT_TEST_JOBS");
  // An empty variable counts as unset. Any other value is passed on as text, without a check that
  // it is a number.
  if (jobs == nullptr || *jobs == '\0') return {};
  return {"--jobs", jobs};
}
