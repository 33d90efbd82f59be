/* Builders of the malformed-input corpus: a few valid files made by the test
   fixtures, then each field or byte range changed on its own. */
#include "bad_corpus.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = BadInput::Kind;

constexpr int kRefused = 1;
// The test expects an "is error" line on stdout for this code, but none for 525 below.
constexpr int kUnsupportedImage = 514;
constexpr int kCannotReadStream = 525;

// The colour depends on position alone, so rebuilt files have the same pixels. For x = 1, y = 2
// the channels are 40, 120 and 75, which gives 0xFF28784B.
uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 40) & 0xFF) << 16 | uint32_t((y * 60) & 0xFF) << 8 |
         uint32_t(((x + y) * 25) & 0xFF);
}

// Little-endian, as BMP fields are. The at() calls throw on an offset outside the file, so a wrong
// offset stops the build of the corpus instead of damaging memory.
void put16(Bytes& bytes, size_t at, uint32_t value) {
  bytes.at(at) = static_cast<uint8_t>(value);
  bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void put32(Bytes& bytes, size_t at, uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// PNG stores its integers with the high byte first, the reverse of put32.
void putBe32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Works on its own copy, so one valid file can serve many cases. The length is clamped because
// resize would otherwise extend the file with zeros.
Bytes cut(Bytes bytes, size_t length) {
  bytes.resize(std::min(length, bytes.size()));
  return bytes;
}

// Inverts the bits set in mask: 'M' ^ 'A' as the mask turns an M into an A.
Bytes flipped(Bytes bytes, size_t at, uint8_t mask) {
  bytes.at(at) ^= mask;
  return bytes;
}

/* Field offsets of the 14-byte file header and the 40-byte info header. */
enum BmpField : size_t {
  // The offsets from kBiWidth on hold for the 40-byte header only; the 12-byte one has 16-bit
  // sizes at 18 and 20.
  kBfType = 0, kBfSize = 2, kBfOffBits = 10, kBiSize = 14, kBiWidth = 18, kBiHeight = 22,
  kBiPlanes = 26, kBiBitCount = 28, kBiCompression = 30, kBiSizeImage = 34, kBiClrUsed = 46
};

// Returns a changed copy, so calls can be nested to alter two fields of one file.
Bytes withField(Bytes bytes, size_t at, uint32_t value) {
  put32(bytes, at, value);
  return bytes;
}

// Needed for the bit count, which is two bytes wide: a 32-bit write at offset 28 would also
// overwrite the low half of the compression field at 30.
Bytes withField16(Bytes bytes, size_t at, uint32_t value) {
  put16(bytes, at, value);
  return bytes;
}

/* A 24-bit file with the 12-byte core header (16-bit width and height). */
Bytes coreHeader24(int width, int height) {
  // Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16.
  const uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
  Bytes bytes(26 + stride * uint32_t(height), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, uint32_t(bytes.size()));
  // The pixels begin at 14 + 12 = 26, directly after the headers, as there is no colour table.
  put32(bytes, 10, 26);
  put32(bytes, 14, 12);
  put16(bytes, 18, uint32_t(width));
  put16(bytes, 20, uint32_t(height));
  put16(bytes, 22, 1);
  put16(bytes, 24, 24);
  for (size_t i = 26; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  return bytes;
}

/* The byte offset of a PNG chunk's data, or of a JPEG marker. */
size_t find(const Bytes& bytes, const Bytes& pattern) {
  // Returns the start of the first match, wherever it lies. For a PNG chunk that is the type name,
  // so the caller adds 4 to reach the data.
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  // Throwing keeps a case from being built around a meaningless offset.
  if (at == bytes.end()) throw std::runtime_error("pattern not found in a corpus input");
  return size_t(at - bytes.begin());
}

Bytes pngChunk(const char* type, const Bytes& data) {
  Bytes chunk(4, 0);
  // The length field counts the data alone, not the type or the checksum.
  putBe32(chunk, 0, uint32_t(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The checksum covers type and data but not the length, hence the 4 bytes skipped. It has to be
  // computed before the chunk grows to hold it.
  const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
  chunk.resize(chunk.size() + 4);
  putBe32(chunk, chunk.size() - 4, uint32_t(crc));
  return chunk;
}

/* Signature, an IHDR of width x height 8-bit RGB, an empty IDAT, IEND. */
Bytes pngDeclaring(uint32_t width, uint32_t height) {
  Bytes bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr(13, 0);
  putBe32(ihdr, 0, width);
  putBe32(ihdr, 4, height);
  // 8 bits per sample and colour type 2, which is RGB; the remaining IHDR bytes stay zero.
  ihdr[8] = 8;
  ihdr[9] = 2;
  // Each chunk gets a matching checksum from pngChunk, so a bad CRC cannot be the reason for
  // refusing this file.
  for (const Bytes& chunk : {pngChunk("IHDR", ihdr), pngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}),
                             pngChunk("IEND", {})}) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  return bytes;
}

// Collects the cases in the order they are added. Names must be unique, because writeBadCorpus
// uses them as file names in one directory.
struct Builder {
  std::vector<BadInput> inputs;

  void add(const std::string& name, Bytes bytes, const char* inputKind, std::vector<int> results,
           bool causeOnStdout, const char* why) {
    inputs.push_back({name, Kind::kFile, std::move(bytes), inputKind, std::move(results), causeOnStdout, why});
  }
  // Shorthand for a BMP case with a single acceptable result. With causeOnStdout left false, the
  // test wants a failing file's name on stderr.
  void bmp(const std::string& name, Bytes bytes, int result, const char* why, bool causeOnStdout = false) {
    add(name + ".bmp", std::move(bytes), "0", {result}, causeOnStdout, why);
  }
};

void bmpCases(Builder& b) {
  const Bytes valid24 = makeTrueColourBmp(5, 3, 24, gradient);  /* 54 + 3 x 16 bytes */
  const std::vector<uint32_t> palette16 = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080,
                                           0x400000, 0x004000, 0x000040, 0xC0C0C0, 0x804000, 0x008040,
                                           0x400080, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  // On the 6 x 4 picture the largest index is 5 + 9 = 14, inside the 16-entry table.
  auto index = [](int x, int y) { return static_cast<uint8_t>((x + 3 * y) % 16); };
  const Bytes valid8 = makeIndexedBmp(6, 4, 8, palette16, index, 16);

  b.bmp("bmp_valid_24", valid24, 0, "control: a valid 24-bit file");
  b.bmp("bmp_valid_32", makeTrueColourBmp(4, 3, 32, gradient), 0, "control: a valid 32-bit file");
  b.bmp("bmp_valid_8", valid8, 0, "control: a valid 8-bit file with 16 colours");
  b.bmp("bmp_valid_core8", makeIndexedBmp(3, 2, 8, std::vector<uint32_t>(256, 0x336699), index, 0, true), 0,
        "control: an 8-bit file with the 12-byte core header");

  b.bmp("bmp_empty", {}, kRefused, "an empty file");
  b.bmp("bmp_signature_BA", flipped(valid24, 1, 'M' ^ 'A'), kRefused, "signature BA instead of BM");
  // Most of these lengths end exactly on a field boundary; 1 stops inside the signature and 53 is
  // one byte short of the full headers.
  for (size_t length : {1, 2, 6, 10, 14, 18, 22, 26, 28, 30, 34, 38, 42, 46, 50, 53}) {
    b.bmp("bmp_cut_" + std::to_string(length), cut(valid24, length), kRefused, "cut short inside the headers");
  }
  // Keeps the first stored row of 16 bytes and 7 bytes of the second.
  b.bmp("bmp_cut_mid_row", cut(valid24, 54 + 16 + 7), kRefused, "cut short inside the second row");
  // A row is 15 pixel bytes and 1 of padding, so no pixel is lost here, yet the file must still be
  // refused.
  b.bmp("bmp_cut_row_padding", cut(valid24, valid24.size() - 1), kRefused, "cut short in the last row's padding");
  // The table takes 16 x 4 = 64 bytes, so the cut falls in the middle of its eighth entry.
  b.bmp("bmp_cut_palette", cut(valid8, 54 + 30), kRefused, "cut short inside the colour table");
  b.bmp("bmp_cut_indexed_row", cut(valid8, valid8.size() - 5), kRefused, "8-bit file cut short in the last row");

  // 13, 39 and 41 lie right beside the two accepted sizes, 12 and 40.
  for (uint32_t size : {0u, 13u, 39u, 41u, 64u, 108u, 124u, 0xFFFFFFFFu}) {
    b.bmp("bmp_bisize_" + std::to_string(size), withField(valid24, kBiSize, size), kRefused,
          "biSize neither 40 nor 12");
  }
  b.bmp("bmp_width_0", withField(valid24, kBiWidth, 0), kRefused, "width 0: no pixels");
  b.bmp("bmp_height_0", withField(valid24, kBiHeight, 0), kRefused, "height 0: no pixels");
  b.bmp("bmp_width_negative", withField(valid24, kBiWidth, uint32_t(-5)), kRefused, "negative width");
  b.bmp("bmp_top_down", makeTrueColourBmp(5, 3, 24, gradient, true), kRefused, "top-down (negative height)");
  b.bmp("bmp_height_min", withField(valid24, kBiHeight, 0x80000000u), kRefused, "height INT32_MIN");
  b.bmp("bmp_width_max", withField(valid24, kBiWidth, 0x7FFFFFFF), kRefused,
        "width 2^31-1: the row length overflows 32 bits");
  // The product is 2^32 + 65536, which wraps to 65536 in 32 bits and would pass for a small
  // picture.
  b.bmp("bmp_product_overflow", withField(withField(valid24, kBiWidth, 65536), kBiHeight, 65537), kRefused,
        "65536 x 65537 pixels: width x height overflows 32 bits");
  {
    // 3,600,000,000 pixels fit in an unsigned 32-bit number but not in a signed one. The cut
    // leaves the headers whole, with 46 bytes after them.
    Bytes huge = withField(withField(valid24, kBiWidth, 60000), kBiHeight, 60000);
    b.bmp("bmp_huge_60000", cut(huge, 100), kRefused, "60000 x 60000 declared in a 100-byte file");
  }
  b.bmp("bmp_offset_past_end", withField(valid24, kBfOffBits, 5000), kRefused, "pixel offset past the end");
  b.bmp("bmp_offset_max", withField(valid24, kBfOffBits, 0xFFFFFFFF), kRefused, "pixel offset 2^32-1");
  b.bmp("bmp_bfsize_large", withField(valid24, kBfSize, 0x7FFFFFFF), kCannotReadStream,
        "bfSize far beyond the file", true);
  // 60 lies between the end of the headers at 54 and the real size of 102, so only 6 pixel bytes
  // fall within the declared size.
  b.bmp("bmp_bfsize_small", withField(valid24, kBfSize, 60), kRefused, "bfSize ends inside the pixel rows", true);
  b.bmp("bmp_bfsize_0", withField(valid24, kBfSize, 0), kRefused, "bfSize 0", true);
  for (uint32_t bits : {0u, 2u, 16u, 64u, 0xFFFFu}) {
    b.bmp("bmp_bitcount_" + std::to_string(bits), withField16(valid24, kBiBitCount, bits), kRefused,
          "bit count not 1, 4, 8, 24 or 32");
  }
  b.bmp("bmp_rle8", withField(valid8, kBiCompression, 1), kRefused, "run-length compressed (RLE8)");
  // The bit count is set to 4 as well, because RLE4 belongs to 4-bit files and the compression
  // should be the reason for the refusal.
  b.bmp("bmp_rle4", withField(withField16(valid8, kBiBitCount, 4), kBiCompression, 2), kRefused,
        "run-length compressed (RLE4)");
  b.bmp("bmp_bitfields_32", withField(makeTrueColourBmp(4, 3, 32, gradient), kBiCompression, 3), kRefused,
        "bit fields, 32 bits");
  b.bmp("bmp_bitfields_16", withField(withField16(valid24, kBiBitCount, 16), kBiCompression, 3), kRefused,
        "bit fields, 16 bits");
  b.bmp("bmp_compression_max", withField(valid24, kBiCompression, 0xFFFFFFFF), kRefused, "unknown compression");
  // One more than the 256 colours that 8 bits can index.
  b.bmp("bmp_clrused_257", withField(valid8, kBiClrUsed, 257), kRefused, "biClrUsed 257");
  b.bmp("bmp_clrused_max", withField(valid8, kBiClrUsed, 0xFFFFFFFF), kRefused, "biClrUsed 2^32-1");
  // 256 is a valid count for 8 bits, so the refusal has to come from the file being too short for
  // a 1024-byte table.
  b.bmp("bmp_clrused_past_end", withField(valid8, kBiClrUsed, 256), kRefused,
        "a colour table of 256 entries in a file that holds 16");
  // Expected to succeed: bfOffBits still points at the pixels, and 24-bit pixels need no table.
  b.bmp("bmp_clrused_on_24", withField(valid24, kBiClrUsed, 2), 0,
        "a 24-bit file that declares a 2-entry table: its pixels still convert from bfOffBits");
  {
    // The largest index is 5 + 3 = 8, while the table has only entries 0 and 1.
    auto high = [](int x, int y) { return static_cast<uint8_t>(x + y); };
    b.bmp("bmp_index_past_table", makeIndexedBmp(6, 4, 8, {0x000000, 0xFFFFFF}, high, 2), kRefused,
          "indices up to 8 with a 2-entry colour table");
  }
  // The valid 8-bit control shows that the 12-byte header is accepted as such; here it is the
  // combination with 24 bits that gives its own code.
  b.bmp("bmp_core_24", coreHeader24(5, 3), kUnsupportedImage, "24-bit file with the 12-byte core header", true);
  b.bmp("bmp_sizeimage_wrong", withField(valid8, kBiSizeImage, 25), 1034, "8-bit file whose biSizeImage is off by one");
}

void pngCases(Builder& b) {
  const Bytes valid = makePng(5, 3, 2, 8, gradient);
  b.add("png_valid.png", valid, "1", {0}, false, "control: a valid RGB file");
  b.add("png_empty.png", {}, "1", {kRefused}, false, "an empty file");
  // Skips the four letters of the type, so idat is the offset of the first data byte.
  const size_t idat = find(valid, {'I', 'D', 'A', 'T'}) + 4;
  // The cuts fall inside the signature, after it, after the IHDR type, after the whole IHDR chunk,
  // at and inside the image data, before the 12-byte IEND chunk and one byte before the end. The
  // constants are written as size_t because the list must have a single element type.
  for (size_t length : {size_t{4}, size_t{8}, size_t{16}, size_t{33}, idat, idat + 5, valid.size() / 2,
                        valid.size() - 12, valid.size() - 1}) {
    b.add("png_cut_" + std::to_string(length) + ".png", cut(valid, length), "1", {kRefused}, false, "cut short");
  }
  b.add("png_flip_signature.png", flipped(valid, 1, 0x20), "1", {kRefused}, false, "signature bit flipped");
  // Byte 19 is the low byte of the width, so 5 becomes 4. The checksum is left as it was and no
  // longer matches.
  b.add("png_flip_ihdr_width.png", flipped(valid, 19, 0x01), "1", {kRefused}, false, "IHDR width bit flipped (CRC)");
  b.add("png_flip_ihdr_length.png", flipped(valid, 3, 0x80), "1", {kRefused}, false, "IHDR length bit flipped");
  for (size_t offset : {size_t{0}, size_t{2}, size_t{6}}) {
    b.add("png_flip_idat_" + std::to_string(offset) + ".png", flipped(valid, idat + offset, 0x10), "1",
          {kRefused}, false, "IDAT data bit flipped (CRC)");
  }
  b.add("png_grey.png", makePng(4, 2, 0, 8, gradient), "1", {kRefused}, false, "greyscale");
  b.add("png_16bit.png", makePng(4, 2, 2, 16, gradient), "1", {kRefused}, false, "16 bits per sample");
  b.add("png_huge_60000.png", pngDeclaring(60000, 60000), "1", {kRefused}, false,
        "60000 x 60000 declared in a 70-byte file");
}

void jpegCases(Builder& b) {
  const Bytes valid = makeJpeg(16, 16, 3, gradient, 90);
  b.add("jpg_valid.jpg", valid, "2", {0}, false, "control: a valid colour file");
  b.add("jpg_empty.jpg", {}, "2", {kRefused}, false, "an empty file");
  const size_t scan = find(valid, {0xFF, 0xDA});
  // Unlike the missing end marker below, a cut that takes 40 bytes off the end reaches the scan
  // data and must be refused.
  for (size_t length : {size_t{2}, size_t{20}, size_t{100}, scan + 4, scan + 40, valid.size() - 40}) {
    b.add("jpg_cut_" + std::to_string(length) + ".jpg", cut(valid, length), "2", {kRefused}, false, "cut short");
  }
  b.add("jpg_no_end_marker.jpg", cut(valid, valid.size() - 2), "2", {0}, false,
        "only the end marker missing: every pixel is there");
  b.add("jpg_flip_soi.jpg", flipped(valid, 1, 0x08), "2", {kRefused}, false, "start marker bit flipped");
  /* Entropy-coded data has no checksum: a flipped bit may decode to other
     pixels without complaint, or be detected as corrupt. Either way the
     file must end cleanly. */
  for (size_t offset : {size_t{20}, size_t{60}, size_t{120}}) {
    // The clamp keeps the flip in front of the two-byte end marker, however short the scan is.
    const size_t at = std::min(scan + offset, valid.size() - 3);
    // Both outcomes pass, but the test then holds each to its own rules: 0 needs complete output
    // files, 1 an error line.
    b.add("jpg_flip_scan_" + std::to_string(offset) + ".jpg", flipped(valid, at, 0x41), "2", {0, kRefused}, false,
          "scan data bits flipped");
  }
  b.add("jpg_grey.jpg", makeJpeg(8, 8, 1, gradient), "2", {kRefused}, false, "greyscale");
  {
    Bytes huge = valid;
    const size_t sof = find(huge, {0xFF, 0xC0});
    // After the marker come a 2-byte length and a 1-byte precision, so the height is at sof + 5
    // and the width at sof + 7, both high byte first: 60000 is 0xEA, 0x60.
    for (size_t at : {sof + 5, sof + 7}) {
      huge.at(at) = 60000 >> 8;
      huge.at(at + 1) = 60000 & 0xFF;
    }
    b.add("jpg_huge_60000.jpg", huge, "2", {kRefused}, false, "60000 x 60000 declared in the frame header");
  }
}

}  // namespace

// Builds the whole list anew on each call, and the caller owns the copy.
std::vector<BadInput> makeBadCorpus() {
  Builder b;
  bmpCases(b);
  pngCases(b);
  jpegCases(b);
  // Result 0 here does not mean a conversion: for a directory the test expects the banner and the
  // result line, with no "is done".
  b.inputs.push_back({"dir.bmp", Kind::kDirectory, {}, "0", {0}, true, "a directory named like a BMP file"});
  b.inputs.push_back({"dir.png", Kind::kDirectory, {}, "1", {0}, true, "a directory named like a PNG file"});
  // The content is a valid picture, so the missing permission is the only fault. Kind only marks
  // the entry; whoever writes the file must remove the permission.
  b.inputs.push_back({"unreadable.bmp", Kind::kUnreadable, makeTrueColourBmp(5, 3, 24, gradient), "0", {kRefused},
                      false, "no read permission"});
  return b.inputs;
}

void writeBadCorpus(const std::string& directory) {
  namespace fs = std::filesystem;
  fs::create_directories(directory);
  std::ofstream manifest(fs::path(directory) / "MANIFEST", std::ios::binary);
  // The corpus test counts one line for this heading and one per entry, so no name or reason may
  // contain a line break.
  manifest << "# <name> <input kind> <acceptable result codes> <what is wrong>\n";
  for (const BadInput& input : makeBadCorpus()) {
    const std::string path = (fs::path(directory) / input.name).string();
    if (input.kind == Kind::kDirectory) {
      fs::create_directories(path);
    } else {
      writeBytes(path, input.bytes);
      // The mode changes only after the bytes are written, as mode 0 would stop an ordinary user
      // from opening the file. It stays that way on disk until someone resets it.
      if (input.kind == Kind::kUnreadable) chmod(path.c_str(), 0);
    }
    manifest << input.name << ' ' << input.inputKind << ' ';
    // Codes are joined by commas without spaces because a space separates the fields; the reason,
    // which contains spaces itself, comes last.
    for (size_t i = 0; i < input.results.size(); ++i) manifest << (i ? "," : "") << input.results[i];
    manifest << ' ' << input.why << '\n';
  }
}
