/* Writes the starting corpus of every fuzz target: small valid inputs of each
   kind the target reads, built by the test fixtures and the codec itself.
     pixorant_fuzz_seeds DIRECTORY   ->  DIRECTORY/<target>/<input>  */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "pixorant_image.h"
#include "vantrel_variants.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// main sets this from its argument before it calls the first seed function. addStartingInput
// builds each path from it, so a seed written earlier would land relative to the current
// directory.
fs::path root;

// target names the subdirectory and name the file in it, so names must differ within one target.
// The directory is created on demand; create_directories accepts one that already exists and
// throws on failure, which nothing here catches, so the run ends there.
void addStartingInput(const char* target, const std::string& name, const Bytes& bytes) {
  const fs::path directory = root / target;
  fs::create_directories(directory);
  writeBytes((directory / name).string(), bytes);
}

// Opaque 0xAARRGGBB colour: red follows x, green follows y and blue follows both, so swapped
// channels, rows or columns show up. At (3, 2) red is 120, green 120 and blue 125, giving
// 0xFF78787D. The masks make a channel wrap instead of spilling into its neighbour: x = 7 gives
// 280, kept as 24.
uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 40) & 0xFF) << 16 | uint32_t((y * 60) & 0xFF) << 8 | uint32_t((x + y) * 25 & 0xFF);
}

// The gradient's colours with an alpha that varies by position. It starts at 0 for (0, 0), reaches
// 250 at (5, 0) and wraps after 255, so (4, 2) gives 260, kept as 4.
uint32_t translucent(int x, int y) { return (uint32_t((x * 50 + y * 30) & 0xFF) << 24) | (gradient(x, y) & 0xFFFFFF); }

uint32_t flat(int, int) { return 0xFF3366CCu; }

// Colours as 0xRRGGBB. The first two must stay distinct, because the 1-bit files take just that
// prefix; the 4-bit and 8-bit files use all 16.
const std::vector<uint32_t> kPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                        0x00FFFF, 0xFF00FF, 0x808080, 0x400000, 0x004000, 0x000040,
                                        0xC0C0C0, 0x804000, 0x008040, 0x400080};

/* BMP files of every layout the readers accept, under either rule. */
std::vector<std::pair<std::string, Bytes>> bmpFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  for (int bits : {24, 32}) {
    // At 24 bits these widths need 3, 9 and 15 bytes a row, which BMP pads to 4, 12 and 16, so
    // padding of one and of three bytes occurs. At 32 bits a row never needs padding.
    for (int width : {1, 3, 5}) {
      const std::string size = std::to_string(width) + "x3";
      files.push_back({"rgb" + std::to_string(bits) + "_" + size + ".bmp",
                       makeTrueColourBmp(width, 3, bits, bits == 32 ? translucent : gradient)});
    }
    files.push_back({"rgb" + std::to_string(bits) + "_topdown.bmp", makeTrueColourBmp(4, 2, bits, gradient, true)});
    files.push_back({"rgb" + std::to_string(bits) + "_flat.bmp", makeTrueColourBmp(8, 2, bits, flat)});
  }
  // Indices stay in 0 to 15, so each has an entry in the 16-colour palette. Each row starts two
  // further on: (5, 2) gives 9, and (14, 1) wraps to 0.
  auto indexAt = [](int x, int y) { return static_cast<uint8_t>((x + 2 * y) % 16); };
  for (int bits : {1, 4, 8}) {
    const std::vector<uint32_t> palette(kPalette.begin(), kPalette.begin() + (bits == 1 ? 2 : 16));
    // Brings the index below the palette's size. With two colours, (3, 1) goes from 5 to 1; with
    // 16 colours the remainder changes nothing. It holds palette by reference and so may be used
    // only within this loop pass.
    auto index = [&](int x, int y) { return static_cast<uint8_t>(indexAt(x, y) % palette.size()); };
    // Ten pixels take 2, 5 or 10 bytes at 1, 4 or 8 bits, so each depth needs row padding, and the
    // 1-bit row also ends inside a byte. The 8-bit file has just 16 colours, so most byte values
    // would have no entry.
    files.push_back({"indexed" + std::to_string(bits) + ".bmp", makeIndexedBmp(10, 3, bits, palette, index,
                                                                               static_cast<uint32_t>(palette.size()))});
  }
  // All 256 entries are supplied, so any 8-bit index has a colour.
  files.push_back({"indexed8_default_table.bmp",
                   makeIndexedBmp(3, 2, 8, std::vector<uint32_t>(256, 0x123456), indexAt)});
  files.push_back({"indexed8_core.bmp",
                   makeIndexedBmp(3, 2, 8, std::vector<uint32_t>(256, 0x654321), indexAt, 0, true)});
  /* What pixorant convert takes besides: runs with an absolute run, a
     delta and an early end, a top-down indexed file, a V5 header, and bit
     fields: RGB565 after a 40-byte header, 16-bit BI_RGB, ARGB8888 in a V5
     header and BI_ALPHABITFIELDS of 10-bit colours and a 2-bit alpha. */
  files.push_back({"rle8.bmp", makeRunLengthBmp(5, 3, 8, kPalette, {0x05, 2, 0, 0, 0, 3, 7, 8, 9, 0, 0x02,
                                                                    4,    0, 0, 0, 2, 1, 1, 1, 6, 0, 1})});
  // Row by row: 0x05 0x23 is a run of five pixels alternating 2 and 3; 0 5 announces five literal
  // pixels 7, 8, 9, 4, 4, whose three bytes get a fourth to reach an even count; 0x01 0x50 is a
  // single pixel 5. The closing 0 1 ends the bitmap with four pixels of the last row unset. 0 0
  // ends a line.
  files.push_back(
      {"rle4.bmp",
       makeRunLengthBmp(5, 3, 4, kPalette, {0x05, 0x23, 0, 0, 0, 5, 0x78, 0x94, 0x40, 0, 0, 0, 0x01, 0x50, 0, 1})});
  // Seven 4-bit pixels fill three and a half bytes, so the last half byte of each row is unused.
  files.push_back({"indexed4_topdown.bmp", makeIndexedBmp(7, 3, 4, kPalette, indexAt, 16, false, true)});
  files.push_back({"rgb24_v5.bmp", withInfoHeaderSize(makeTrueColourBmp(3, 2, 24, gradient), 124)});
  files.push_back({"rgb565.bmp", makeBitFieldsBmp(5, 3, 16, 3, {0xF800, 0x07E0, 0x001F}, gradient)});
  // Compression 0 carries no masks; at 16 bits BMP then means five bits per colour with the top
  // bit unused.
  files.push_back({"rgb555_bi_rgb.bmp", makeBitFieldsBmp(3, 2, 16, 0, {}, gradient, 40, true)});
  files.push_back({"argb32_v5.bmp",
                   makeBitFieldsBmp(4, 2, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, translucent, 124)});
  // The masks place red in bits 20 to 29, green in 10 to 19, blue in 0 to 9 and alpha in the top
  // two, so no channel is eight bits wide and alpha has just four levels.
  files.push_back(
      {"rgb10a2.bmp", makeBitFieldsBmp(3, 2, 32, 6, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, translucent)});
  return files;
}

// Both targets take their whole input as the BMP file, so the bytes go in without control bytes in
// front.
void bmpSeeds() {
  for (const auto& [name, bytes] : bmpFiles()) {
    addStartingInput("bmp_reader", name, bytes);
    addStartingInput("bitmap_loader", name, bytes);
  }
}

/* Control bytes of the source_convert target, then a true-colour file. */
void sourceConvertSeeds() {
  struct Control {
    const char* name;
    // Written ahead of the BMP unchanged. The copy below uses the literal length 6, which must
    // follow any change of this size.
    uint8_t bytes[6];
  };
  const Control controls[] = {
      {"565", {0, 1, 0, 0, 0, 0}},           {"565_align4_dither", {0, 4, 0, 0, 1, 0}},
      {"8888_premultiplied", {10, 8, 0, 0, 2, 0}}, {"422", {11, 1, 0, 0, 0, 0}},
      {"pal256", {6, 1, 0, 0, 0, 9}},        {"pal2", {8, 1, 0, 0, 0, 1}},
      {"a4_forced16", {21, 1, 16, 0, 0, 0}}, {"a1_little", {22, 1, 0, 0, 4, 0}},
      {"a8_forced8", {20, 1, 8, 0, 0, 0}},   {"888_a", {18, 2, 0, 0, 3, 0}},
  };
  for (const Control& control : controls) {
    for (int bits : {24, 32}) {
      for (int width : {2, 5}) {
        Bytes bytes(control.bytes, control.bytes + 6);
        // Width 5 also selects the top-down order, so both row orders are covered without another
        // loop. Ten controls, two depths and two widths make 40 seeds.
        const Bytes bmp = makeTrueColourBmp(width, 3, bits, bits == 32 ? translucent : gradient, width == 5);
        bytes.insert(bytes.end(), bmp.begin(), bmp.end());
        addStartingInput("source_convert", std::string(control.name) + "_" + std::to_string(bits) + "_w" +
                                   std::to_string(width) + ".bin", bytes);
      }
    }
  }
}

// The third and fourth makePng arguments are PNG's colour type and bit depth: 0 grey, 2 RGB, 3
// palette, 4 grey with alpha, 6 RGB with alpha.
void imageSeeds() {
  addStartingInput("png_reader", "rgb.png", makePng(5, 3, 2, 8, gradient));
  addStartingInput("png_reader", "rgba.png", makePng(5, 3, 6, 8, translucent));
  // Interlacing works on 8 by 8 tiles. Nine pixels each way reach into a second tile, so the first
  // pass holds four pixels rather than one.
  addStartingInput("png_reader", "rgb_interlaced.png", makePng(9, 9, 2, 8, gradient, true));
  addStartingInput("png_reader", "rgb_plte.png", makePng(4, 2, 2, 8, gradient, false, true));
  addStartingInput("png_reader", "grey.png", makePng(4, 2, 0, 8, gradient));
  addStartingInput("png_reader", "grey_alpha.png", makePng(4, 2, 4, 8, translucent));
  addStartingInput("png_reader", "palette.png", makePng(4, 2, 3, 8, gradient));
  addStartingInput("png_reader", "rgb16.png", makePng(3, 2, 2, 16, gradient));
  // With three rows the third interlace pass, which starts at row 4, is empty, and 2-bit samples
  // leave passes with partly filled bytes.
  addStartingInput("png_reader", "grey2_interlaced.png",
                   makePngFromSamples(5, 3, 0, 2, {0, 1, 2, 3, 0, 3, 2, 1, 0, 1, 1, 1, 2, 2, 3}, {}, true));
  // Three colours but two alphas: index 0 is transparent, 1 half transparent, and 2 has no alpha
  // of its own, which PNG defines as opaque.
  addStartingInput("png_reader", "palette4_trns.png",
                   makePngFromSamples(4, 2, 3, 4, {0, 1, 2, 1, 2, 0, 1, 2}, {{0x102030, 0x405060, 0x708090}, {0x00, 0x80}}));
  // The transparent key 1, 2, 3 equals the first pixel and not the second, so both outcomes occur.
  addStartingInput("png_reader", "rgb_key.png", makePngFromSamples(2, 1, 2, 8, {1, 2, 3, 4, 5, 6}, {{}, {}, {1, 2, 3}}));
  addStartingInput("jpeg_reader", "rgb.jpg", makeJpeg(5, 3, 3, gradient));
  addStartingInput("jpeg_reader", "rgb_16x16.jpg", makeJpeg(16, 16, 3, gradient, 50));
  // Neither 17 nor 9 is a multiple of JPEG's 8-sample block, so the right and bottom blocks are
  // partly outside the image.
  addStartingInput("jpeg_reader", "rgb_odd.jpg", makeJpeg(17, 9, 3, translucent, 75));
  addStartingInput("jpeg_reader", "grey.jpg", makeJpeg(8, 8, 1, gradient));
}

/* Samples with runs that cross line starts and the largest 1-byte count. */
Bytes runSamples() {
  Bytes samples;
  // 300 equal bytes exceed 255, so a one-byte count cannot hold them in one run.
  for (int i = 0; i < 300; ++i) samples.push_back(7);
  // Short runs of three equal bytes, with values 0 to 20, then a single 21.
  for (int i = 0; i < 64; ++i) samples.push_back(static_cast<uint8_t>(i / 3));
  // As single bytes these never repeat, but as two-byte samples they are one run of 24, since they
  // start at the even offset 364.
  for (int i = 0; i < 48; ++i) samples.push_back(static_cast<uint8_t>(i % 2 == 0 ? 0xAA : 0x55));
  return samples;
}

void vantrelSeeds() {
  const Bytes samples = runSamples();
  for (int32_t flag = 0; flag <= 1; ++flag) {
    for (const VantrelVariant& variant : kVantrelVariants) {
      // Rounds down to whole samples. The 412 bytes stay 412 for two-byte samples and become 411
      // for three-byte ones.
      const uint32_t length = static_cast<uint32_t>(samples.size()) / variant.sampleBytes * variant.sampleBytes;
      // Room for one record per sample, the case where no two neighbours are equal. Only the part
      // encode reports as written goes into the seed.
      Bytes stream(length / variant.sampleBytes * variant.recordBytes());
      const uint32_t written = variant.encode(samples.data(), length, 16, stream.data(),
                                              static_cast<uint32_t>(stream.size()), flag);
      Bytes decodeSeed(2 + written);
      // The decoded length goes in front as 16 bits, low byte first: 412 becomes 0x9C, 0x01.
      // Longer samples must stay below 65536 bytes, or the casts drop the upper bits.
      decodeSeed[0] = static_cast<uint8_t>(length);
      decodeSeed[1] = static_cast<uint8_t>(length >> 8);
      std::copy_n(stream.begin(), written, decodeSeed.begin() + 2);
      std::string name = variant.name;
      // The parameter is unsigned char because tolower is undefined for negative values other than
      // EOF.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      addStartingInput("vantrel_decode", name + (flag ? "_le" : "_be"), decodeSeed);
    }
  }
  // Width 1 puts each sample on its own line, 16 splits the long run, and 1000 exceeds the 412
  // samples, so no line is completed.
  for (uint16_t lineWidth : {1, 16, 1000}) {
    for (uint8_t flag : {0, 1}) {
      for (uint8_t shortfall : {0, 3}) {
        Bytes bytes = {static_cast<uint8_t>(lineWidth), static_cast<uint8_t>(lineWidth >> 8), flag, shortfall};
        const Bytes samples = runSamples();
        bytes.insert(bytes.end(), samples.begin(), samples.end());
        addStartingInput("vantrel_roundtrip", "w" + std::to_string(lineWidth) + "_f" + std::to_string(flag) + "_s" +
                                      std::to_string(shortfall), bytes);
      }
    }
  }
}

/* Argument vectors, NUL-separated, as the process receives them. */
/* Little-endian fields, as the fuzz targets read them. */
void put16(Bytes& bytes, uint32_t value) {
  // Keeps only the low 16 bits and drops the rest silently; put32 relies on this when it passes
  // its whole value first.
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(Bytes& bytes, uint32_t value) {
  // Low half first, so 0x12345678 is stored as 78 56 34 12.
  put16(bytes, value);
  put16(bytes, value >> 16);
}

/* SRLE and flagged runs of the layouts in docs/formats.md, and whole
   records of every coding (vantrel_runs, record_decode). */
void runsSeeds() {
  struct Stream {
    const char* name;
    uint8_t coding; /* 0 SRLE, 1 or 2 flagged runs with counts of that many bytes; bit 7 little-endian */
    Bytes bytes;
  };
  // The leading 0xFF counts the 255 bytes the loop appends, the most a one-byte count can state.
  // Further bytes follow so that the stream goes on after a full block.
  Bytes literal255{0xFF};
  for (int i = 0; i < 255; ++i) literal255.push_back(static_cast<uint8_t>(i));
  literal255.insert(literal255.end(), {0x02, 9, 9, 0xFF, 0x03});
  const Stream streams[] = {
      {"srle_example", 0, {0x01, 0x41, 0x02, 0x02, 0x42, 0x43}},
      {"srle_full_blocks", 0, literal255},
      {"flagged8", 0x81, {0x00, 0x7F, 0x80, 0x40, 0x03, 0x05, 0x86, 0x07, 0x08}},
      {"flagged16", 0x02, {0x7F, 0x10, 0x20, 0x30, 0x01, 0x00, 0xC0, 0x11, 0x22, 0x33}},
  };
  for (const Stream& stream : streams) {
    // The seed is the coding byte, this capacity as 16 bits and then the stream. 7 is far below
    // the 255 literals of the long stream, while 4096 exceeds them.
    for (const uint16_t capacity : {0, 7, 4096}) {
      Bytes seed{stream.coding};
      put16(seed, capacity);
      seed.insert(seed.end(), stream.bytes.begin(), stream.bytes.end());
      addStartingInput("vantrel_runs", std::string(stream.name) + "_" + std::to_string(capacity), seed);
    }
  }

  struct Record {
    const char* name;
    uint32_t attributes;
    uint8_t width, height, format;
    Bytes image, alpha;
  };
  // Payload sizes follow the dimensions. In pal2_32_srle the count 9 covers two 4-byte palette
  // entries and one byte of three 1-bit indices; a8_plain has 3 x 2 alpha bytes and no image.
  const Record records[] = {
      {"rgb565_vantrel", PIXORANT_LAYOUT_ATTRIBUTES(0, PIXORANT_CODING_VANTREL, 1, PIXORANT_CODING_NONE, 0), 2, 2,
       PIXORANT_FORMAT_RGB565, {0x12, 0x34, 0x02, 0x56, 0x78, 0x02}, {}},
      {"rgb565_a8_plain_vantrel", PIXORANT_LAYOUT_ATTRIBUTES(1, PIXORANT_CODING_PLAIN, 0, PIXORANT_CODING_VANTREL, 3), 2,
       1, PIXORANT_FORMAT_RGB565_A8, {1, 2, 3, 4}, {0x7F, 0x02, 0x00, 0x00}},
      {"argb8888_srle", PIXORANT_LAYOUT_ATTRIBUTES(1, PIXORANT_CODING_SRLE, 0, PIXORANT_CODING_NONE, 0), 2, 1,
       PIXORANT_FORMAT_ARGB8888, {0x08, 0x22, 0x11, 0x44, 0x33, 0xBB, 0xAA, 0xDD, 0xCC}, {}},
      {"pal2_32_srle", PIXORANT_LAYOUT_ATTRIBUTES(1, PIXORANT_CODING_SRLE, 0, PIXORANT_CODING_NONE, 0), 3, 1,
       PIXORANT_FORMAT_PAL2_32, {0x09, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x40}, {}},
      {"rgb888_flagged", PIXORANT_LAYOUT_ATTRIBUTES(0, PIXORANT_CODING_FLAGGED, 1, PIXORANT_CODING_NONE, 0), 3, 1,
       PIXORANT_FORMAT_RGB888, {0x00, 0x7F, 0x80, 0x40, 0x03}, {}},
      {"a8_plain", PIXORANT_LAYOUT_ATTRIBUTES(0, PIXORANT_CODING_NONE, 0, PIXORANT_CODING_PLAIN, 0), 3, 2,
       PIXORANT_FORMAT_A8, {}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Record& record : records) {
    Bytes seed;
    put32(seed, record.attributes);
    seed.insert(seed.end(), {record.width, record.height, record.format});
    // Only the image's length is stored. The alpha bytes are whatever follows the image, so they
    // must come last, and an empty image writes 0 here.
    put16(seed, static_cast<uint32_t>(record.image.size()));
    seed.insert(seed.end(), record.image.begin(), record.image.end());
    seed.insert(seed.end(), record.alpha.begin(), record.alpha.end());
    addStartingInput("record_decode", record.name, seed);
  }
}

void commandLineSeeds() {
  // The values sit at the capacity limits: PremultipliedAlpha gets 16 characters for a capacity of
  // 16, which is too long as the terminator needs one, while BitFieldEndian gets 7 for 8 and just
  // fits. The target consumes the first byte as its other capacity, so the letter p gives 112 % 64
  // = 48.
  const std::vector<std::string> lines = {
      std::string("pixorant\0-565\0in\0" "0\0" "1\0" "0\0" "0\0" "0\0" "0", 26),
      "pixorant -565 in 0 1 0 0 0 0 /PremultipliedAlpha:yes /HeaderType:T_IMAGE_INF /StrideAlign:4",
      "pixorant -A1 in 0 1 0 0 0 0 /BitFieldEndian:LITTLE /Width:0x20 /width:16",
      "pixorant -565 in 0 1 0 0 0 0 /HeaderType:\"T_IMAGE_INF\" /HeaderType /StrideAlign:8",
      "pixorant -565 in 0 1 0 0 0 0 /PremultipliedAlpha:0123456789abcdef /BitFieldEndian:1234567",
      "pixorant \"a b\" /StrideAlign:\"4 /Width:-5",
  };
  int index = 0;
  for (const std::string& line : lines) {
    Bytes bytes(line.begin(), line.end());
    // Each space becomes an element separator, also one between quotes, so "a b" reaches the
    // target as two elements.
    for (uint8_t& byte : bytes) {
      if (byte == ' ') byte = 0;
    }
    addStartingInput("find_switch", "line" + std::to_string(index++), bytes);
  }
}

/* C sources as the writers print them, with a piece size and byte order
   in front. */
void cArraySeeds() {
  // The first source has the writers' own layout. The second adds suffixes, attributes and a
  // trailing comma, and names alpha_a in a comment, in a string and in a declaration without a
  // body, none of which defines the array.
  const std::string sources[] = {
      "#include \"a.h\"\n/* This data created from a.bmp file by Pixorant. */\n"
      "const uint8_t image_a[] = {\n0x00, 0x1f, 0xe0, 0x07, 0x00, 0xf8, 0xff, 0xff, 0x12, 0x34, \n"
      "0x56, 0x78,  /* end of line:1 */\n};\nconst uint8_t alpha_a[] PIXORANT_SECTION(\".img\") = "
      "{\n0x80, 0xff, \n};\n",
      "static const unsigned short image_a[2] __attribute__((aligned(4))) = { 0x1234, 0xABCDu, };\n"
      "// alpha_a[] = {0x01};\nconst char* s = \"alpha_a[] = {\";\nextern const unsigned char alpha_a[];\n",
  };
  int index = 0;
  for (const std::string& source : sources) {
    // The target adds one, so these stand for pieces of 1, 7 and 64 bytes.
    for (const uint8_t piece : {0, 6, 63}) {
      Bytes bytes(2 + source.size());
      bytes[0] = piece;
      // index counts on across both sources, so the byte order alternates from seed to seed: the
      // first source gets 0, 1, 0 and the second 1, 0, 1. It must be read before the increment in
      // the file name.
      bytes[1] = static_cast<uint8_t>(index & 1);
      std::copy(source.begin(), source.end(), bytes.begin() + 2);
      addStartingInput("c_arrays", "source" + std::to_string(index++), bytes);
    }
  }
}

void settingsSeeds() {
  const std::string hyphens = ";" + std::string(46, '-');
  const std::string defaults = hyphens + "\r\n; Pixorant \"Para_config.dat\"\r\n" + hyphens +
                               "\r\n\r\n[DIR NAME1] = c:\\\r\n[DIR OUTFILE] = 0\r\n[DIR INFILE] = 0\r\n"
                               "[DIR DITHER] = 0\r\n[DIR NEST] = 3\r\n[DIR ENDIANNESS] = 0\r\n"
                               "[Compression] = invisible\r\n[Dithering] = visible\r\n";
  addStartingInput("settings_loader", "defaults.dat", Bytes(defaults.begin(), defaults.end()));
  // The same keys as a hand edit might leave them: no equals sign, a doubled one, an empty value,
  // trailing letters, a negative number, other letter case, a trailing space and an extra key.
  const std::string edited = "[DIR NAME1] = c:\\\r\n[DIR OUTFILE]12abc\r\n[DIR INFILE] ==1\r\n"
                             "[DIR DITHER] =\r\n[DIR NEST]4\r\n[DIR ENDIANNESS] = -1\r\n"
                             "[Compression] = Invisible \r\n[Dithering] = visible\r\n[extra] = 1\r\n";
  addStartingInput("settings_loader", "edited.dat", Bytes(edited.begin(), edited.end()));
  std::string lfOnly = defaults;
  // Erasing one character at the match removes the carriage return and leaves the line feed at
  // that position, so the search can go on from there.
  for (size_t at = lfOnly.find("\r\n"); at != std::string::npos; at = lfOnly.find("\r\n", at)) lfOnly.erase(at, 1);
  addStartingInput("settings_loader", "lf_only.dat", Bytes(lfOnly.begin(), lfOnly.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  root = argv[1];
  // The calls may run in any order, since each writes to target directories no other call uses.
  bmpSeeds();
  sourceConvertSeeds();
  imageSeeds();
  vantrelSeeds();
  runsSeeds();
  commandLineSeeds();
  settingsSeeds();
  cArraySeeds();
  return 0;
}
