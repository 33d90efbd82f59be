/* The palette formats in pixorant convert, run as the program: palette
   images keep their palette and indices exactly (palette PNGs, indexed and
   run-length coded BMPs), every palette format and dither converts and
   verifies, pictures of few colours come out exact, a shared or given
   palette is the one every image's table holds, the bytes are the same for
   any -j, and the refusals of palette files and options name the cause. */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The alpha byte is always 0xFF. Each channel wraps at 256 (x * 7 passes 255 from x = 37), and the
// XOR in blue changes from pixel to pixel, so even a small picture holds far more colours than a
// 16-entry table.
uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

/* A picture of exactly `colours` distinct opaque colours (at most 256),
   in bands; with rgb565 each colour one that RGB565 shows exactly (its
   bits repeated, as the display widens them). */
std::function<uint32_t(int, int)> bands(int colours, bool rgb565 = false) {
  return [colours, rgb565](int x, int y) {
    // Each row shifts the bands by three, so the colours run diagonally. k stays below colours,
    // and the distinct colours below rest on k being under 256.
    const uint32_t k = static_cast<uint32_t>((x + 3 * y) % colours);
    // k alone fills the red byte, which keeps the colours distinct; k = 3 gives 0xFF03FC6F.
    if (!rgb565) return 0xFF000000u | k << 16 | (255 - k) << 8 | ((k * 37) & 0xFF);
    // k % 32 and k / 32 together identify k, so red and green alone keep the colours apart. With k
    // at most 255, green reaches at most 7 * 9 = 63 and fits its six bits.
    const uint32_t red = k % 32, green = (k / 32) * 9, blue = (k * 7) % 32;
    // Widening repeats the top bits in the low ones. For k = 33 the fields are 1, 9 and 7, which
    // become 0x08, 0x24 and 0x39.
    return 0xFF000000u | (red << 3 | red >> 2) << 16 | (green << 2 | green >> 4) << 8 | (blue << 3 | blue >> 2);
  };
}

// Entries are 0xRRGGBB without alpha. They are deliberately usable as an order check: the list is
// not ascending, so a table that was sorted differs from one that was kept.
const std::vector<uint32_t> kSourcePalette = {0x102030, 0xF0E0D0, 0x00FF00, 0x808080, 0xFF0000};

/* Index of each pixel of the palette fixtures. */
uint8_t indexAt(int x, int y) { return static_cast<uint8_t>((x * 2 + y) % 5); }

/* An 8-bit BMP whose pixels are RLE8 coded: each pixel a run of one,
   each row ended, then the end of the bitmap. */
std::vector<uint8_t> makeRle8Bmp(int width, int height) {
  std::vector<uint8_t> data;
  // The height written to the header is positive, which in a BMP means the bottom row comes first,
  // so rows are emitted from the last to the first.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) data.insert(data.end(), {1, indexAt(x, y)});
    data.insert(data.end(), {0, 0});
  }
  // The last row ended with the end-of-line pair 0, 0. Changing its second byte to 1 makes it the
  // end-of-bitmap pair 0, 1. This needs a height of at least 1, as data must not be empty.
  data.back() = 1;
  const uint32_t entries = static_cast<uint32_t>(kSourcePalette.size());
  // File header, info header and the colour table precede the pixels: 14 + 40 + 4 * 5 = 74 bytes.
  // The vector starts zeroed, so header fields not set below are zero.
  const uint32_t offset = 14 + 40 + 4 * entries;
  std::vector<uint8_t> file(offset);
  // BMP fields are little-endian, so the lowest byte goes first, whatever the byte order of the
  // host.
  const auto put32 = [&file](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, offset + static_cast<uint32_t>(data.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 8;
  put32(30, 1); /* BI_RLE8 */
  put32(34, static_cast<uint32_t>(data.size()));
  // The number of colours used must be given: a zero here would mean a full table of 256 entries
  // for 8 bits, and the pixel data starts after only five.
  put32(46, entries);
  // Little-endian storage of 0xRRGGBB yields the B, G, R, 0 order of a BMP table; 0x102030 is
  // stored as 30 20 10 00.
  for (uint32_t k = 0; k < entries; ++k) put32(54 + 4 * k, kSourcePalette[k]);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// One sample per pixel, row by row from the top and not packed, so the same list serves both the
// 8-bit and the 4-bit PNG.
std::vector<uint16_t> paletteSamples(int width, int height) {
  std::vector<uint16_t> samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) samples.push_back(indexAt(x, y));
  }
  return samples;
}

/* The table entry k of a little-endian pal*_32 .bin (stored B, G, R, FF). */
uint32_t entryOf(const std::vector<uint8_t>& bin, size_t k) {
  // The top byte is masked off so that an entry compares directly with the 0xRRGGBB values of the
  // source palette.
  return le32(bin, 4 * k) & 0xFFFFFF;
}

json readJson(const std::string& path) {
  std::ifstream in(path);
  // With exceptions turned off, a missing or malformed file yields a discarded value instead of a
  // throw here.
  return json::parse(in, nullptr, false);
}

ProgramResult convert(const TempDir& work, std::vector<std::string> args) {
  return runConvert(work.path, std::move(args));
}

TEST(ConvertPalette, PaletteImagesKeepTheirPaletteAndIndices) {
  // The odd width leaves half a byte over at the end of each 4-bit row, so the row rounding is
  // tested too. Seven pixels are also enough for every row to use all five indices.
  constexpr int kWidth = 7, kHeight = 5;
  TempDir work;
  fs::create_directory(work.file("in"));
  writeBytes(work.file("in/p8.png"),
             makePngFromSamples(kWidth, kHeight, 3, 8, paletteSamples(kWidth, kHeight), {kSourcePalette}));
  writeBytes(work.file("in/p4.png"),
             makePngFromSamples(kWidth, kHeight, 3, 4, paletteSamples(kWidth, kHeight), {kSourcePalette}));
  writeBytes(work.file("in/i8.bmp"), makeIndexedBmp(kWidth, kHeight, 8, kSourcePalette, indexAt, 5));
  writeBytes(work.file("in/i4.bmp"), makeIndexedBmp(kWidth, kHeight, 4, kSourcePalette, indexAt, 5));
  writeBytes(work.file("in/r8.bmp"), makeRle8Bmp(kWidth, kHeight));
  for (const char* format : {"pal256_32", "pal16_32"}) {
    SCOPED_TRACE(format);
    const bool bytewise = std::string(format) == "pal256_32";
    const ProgramResult run = convert(work, {"-f", format, "-k", "bin", "-o", "out", "--manifest", "m.json", "in"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const size_t tableEntries = bytewise ? 256 : 16;
    for (const char* stem : {"p8", "p4", "i8", "i4", "r8"}) {
      SCOPED_TRACE(stem);
      const std::vector<uint8_t> bin = readBytes(work.file(std::string("out/") + stem + ".bin"));
      // For 256 entries this is 1024 + 35 = 1059 bytes. For 16 entries it is 64 + 5 * 4 = 84, each
      // row taking four whole bytes.
      ASSERT_EQ(bin.size(), 4 * tableEntries + (bytewise ? kWidth * kHeight : kHeight * ((kWidth + 1) / 2)));
      for (size_t k = 0; k < kSourcePalette.size(); ++k) EXPECT_EQ(entryOf(bin, k), kSourcePalette[k]) << k;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          // In the 4-bit layout the even pixel sits in the high half of its byte. Pixel (3, 1) is
          // in byte 64 + 4 + 1 = 69, low half, and must hold (6 + 1) % 5 = 2.
          const uint8_t stored = bytewise ? bin[4 * tableEntries + y * kWidth + x]
                                          : (bin[4 * tableEntries + y * ((kWidth + 1) / 2) + x / 2] >> (x % 2 ? 0 : 4)) & 15;
          ASSERT_EQ(stored, indexAt(x, y)) << x << "," << y;
        }
      }
    }
    // dump() without an indent writes no spaces, which is why the searched text has none after the
    // colon.
    EXPECT_NE(readJson(work.file("m.json")).dump().find("\"maxError\":0"), std::string::npos);
    // Both formats write the same file names, so the folder is emptied to keep the next round from
    // reading files of this one.
    fs::remove_all(work.file("out"));
  }
  /* --requantise makes a palette of the same colours, in its own order
     (ascending). */
  const ProgramResult again = convert(work, {"-f", "pal256_32", "-k", "bin", "--requantise", "-o", "out", "in/p8.png"});
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  const std::vector<uint8_t> bin = readBytes(work.file("out/p8.bin"));
  // Entry 0 tells the two orders apart, as a kept palette would start with 0x102030. The highest
  // colour, 0xFF0000, is entry 4 in either order.
  EXPECT_EQ(entryOf(bin, 0), 0x00FF00u);
  EXPECT_EQ(entryOf(bin, 4), 0xFF0000u);
}

/* The alpha palettes keep a palette PNG's tRNS alpha in its entries (B, G,
   R, A little-endian; an entry of alpha 0 as 0x00000000, the colour of
   transparent pixels) and its indices, pad the table with transparent
   white, and quantise an RGBA picture with its alpha, its transparent
   pixels on one entry; the opaque tables keep no alpha. */
TEST(ConvertPalette, AlphaPalettesKeepAlphaAndPadWithTransparentWhite) {
  constexpr int kWidth = 7, kHeight = 5;
  TempDir work;
  fs::create_directory(work.file("in"));
  // One alpha per source entry: opaque ones, partial ones and a zero at entry 2, whose colour
  // 0x00FF00 is not itself zero.
  const std::vector<uint8_t> alphas = {0xFF, 0x80, 0x00, 0x40, 0xFF};
  writeBytes(work.file("in/t4.png"), makePngFromSamples(kWidth, kHeight, 3, 4, paletteSamples(kWidth, kHeight),
                                                        {kSourcePalette, alphas}));
  for (const char* format : {"pal16_8888", "pal16_32"}) {
    SCOPED_TRACE(format);
    const bool alpha = std::string(format) == "pal16_8888";
    const ProgramResult run = convert(work, {"-f", format, "-k", "bin", "-o", "out", "in/t4.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<uint8_t> bin = readBytes(work.file("out/t4.bin"));
    ASSERT_EQ(bin.size(), 64u + kHeight * ((kWidth + 1) / 2));
    for (size_t k = 0; k < 16; ++k) {
      const bool kept = k < kSourcePalette.size();
      // Entry 1 becomes 0x80F0E0D0 in the alpha table and 0xFFF0E0D0 in the opaque one. Entries
      // from 5 on are padding: transparent white or opaque black.
      uint32_t expected = kept ? kSourcePalette[k] | uint32_t{alpha ? alphas[k] : uint8_t{0xFF}} << 24
                               : alpha ? 0x00FFFFFFu : 0xFF000000u;
      // Only kept entries are cleared at alpha 0. Padding also has alpha 0 in the alpha table but
      // must stay 0x00FFFFFF. In the opaque table no kept entry has alpha 0, so entry 2 remains
      // 0xFF00FF00.
      if (kept && expected >> 24 == 0) expected = 0;
      EXPECT_EQ(le32(bin, 4 * k), expected) << k;
    }
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ((bin[64 + y * ((kWidth + 1) / 2) + x / 2] >> (x % 2 ? 0 : 4)) & 15, indexAt(x, y)) << x << "," << y;
      }
    }
    fs::remove_all(work.file("out"));
  }

  /* Three colours at three alphas and transparent pixels of two colours:
     four entries, the transparent pixels on 0x00000000. */
  writeBytes(work.file("in/rgba.png"), makePng(8, 4, 6, 8, [](int x, int y) {
               const uint32_t colours[] = {0xFF102030u, 0x80A0B0C0u, 0x20FF0000u, 0x00FFFFFFu, 0x00123456u};
               return colours[(x + y) % 5];
             }));
  const ProgramResult run = convert(work, {"-f", "pal4_8888", "-k", "bin", "-o", "out", "--manifest", "m.json",
                                           "in/rgba.png"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<uint8_t> bin = readBytes(work.file("out/rgba.bin"));
  // Four entries of four bytes, then four rows of eight 2-bit pixels, which take two bytes each.
  ASSERT_EQ(bin.size(), 16u + 4u * 2u);
  // The entries are in ascending order as 32-bit values with alpha on top, so the transparent one
  // comes first.
  const uint32_t table[] = {0x00000000u, 0x20FF0000u, 0x80A0B0C0u, 0xFF102030u};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(le32(bin, 4 * k), table[k]) << k;
  /* Row 0: colours 0 1 2 3 4 0 1 2 are entries 3 2 1 0 0 3 2 1. */
  EXPECT_EQ(bin[16], 0xE4);
  // The first pixel takes the highest two bits. Entries 3 2 1 0 are 11 10 01 00, or 0xE4, and 0 3
  // 2 1 are 00 11 10 01, or 0x39.
  EXPECT_EQ(bin[17], 0x39);

  /* A given palette keeps its tRNS alpha too; a shared one is every image's table. */
  fs::remove_all(work.file("out"));
  ASSERT_EQ(convert(work, {"-f", "pal16_8888", "-k", "bin", "--palette", "in/t4.png", "-o", "out", "in/rgba.png"})
                .exitStatus,
            0);
  const std::vector<uint8_t> given = readBytes(work.file("out/rgba.bin"));
  ASSERT_EQ(given.size(), 64u + 4u * 4u);
  // Byte offsets 4 and 12 are entries 1 and 3, whose alphas in t4.png are 0x80 and 0x40. The last
  // entry, 15, shows that a given palette is padded like a kept one.
  EXPECT_EQ(le32(given, 4), kSourcePalette[1] | 0x80000000u);
  EXPECT_EQ(le32(given, 12), kSourcePalette[3] | 0x40000000u);
  EXPECT_EQ(le32(given, 4 * 15), 0x00FFFFFFu);
  fs::remove_all(work.file("out"));
  // The folder holds both t4.png and rgba.png, so one palette has to serve a palette image and an
  // RGBA one.
  ASSERT_EQ(convert(work, {"-f", "pal4_8888", "-k", "bin", "--shared-palette", "-o", "out", "in"}).exitStatus, 0);
  const std::vector<uint8_t> a = readBytes(work.file("out/rgba.bin")), b = readBytes(work.file("out/t4.bin"));
  ASSERT_GE(a.size(), 16u);
  ASSERT_GE(b.size(), 16u);
  // The first 16 bytes are the four-entry table; the size checks above keep these iterators within
  // the data.
  EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 16), std::vector<uint8_t>(b.begin(), b.begin() + 16));
}

TEST(ConvertPalette, EveryFormatAndDitherConvertsAndVerifies) {
  TempDir work;
  fs::create_directory(work.file("in"));
  writeBytes(work.file("in/gradient.png"), makePng(40, 30, 6, 8, [](int x, int y) {
               // Alpha rises from 0 at the left to 39 * 6 = 234 at the right, so transparent and
               // partly transparent pixels meet every format.
               return (gradient(x, y) & 0xFFFFFF) | uint32_t(x * 6) << 24;
             }));
  writeBytes(work.file("in/photo.jpg"), makeJpeg(24, 16, 3, gradient));
  // A width of 33 is no multiple of 2, 4 or 8, so rows of the packed index formats end in a partly
  // filled byte.
  writeBytes(work.file("in/wide.bmp"), makeTrueColourBmp(33, 3, 24, gradient));
  for (const char* format : {"pal256_32", "pal16_32", "pal2_32", "pal256_16", "pal256_8888", "pal16_8888",
                             "pal4_8888", "pal2_8888"}) {
    for (const char* dither : {"none", "ordered", "floyd-steinberg", "atkinson"}) {
      SCOPED_TRACE(std::string(format) + " " + dither);
      for (const char* kind : {"c", "bin"}) {
        const ProgramResult run = convert(work, {"-f", format, "--dither", dither, "-k", kind, "-o", "out", "in"});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
      }
    }
  }
}

TEST(ConvertPalette, PicturesOfFewColoursComeOutExact) {
  struct Case {
    const char* format;
    int colours;
  };
  const Case cases[] = {{"pal2_32", 2}, {"pal16_32", 16}, {"pal16_32", 9}, {"pal256_32", 256}, {"pal256_16", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.colours));
    TempDir work;
    // The 200 colours must be ones RGB565 shows exactly; otherwise rounding the table entries
    // would give an error even with a perfect palette.
    const bool rgb565 = std::string(c.format) == "pal256_16";
    writeBytes(work.file("bands.png"), makePng(64, 48, 2, 8, bands(c.colours, rgb565)));
    // When every pixel matches an entry there is no error to spread, so diffusion must leave the
    // result as exact as no dither.
    for (const char* dither : {"none", "floyd-steinberg"}) {
      const ProgramResult run =
          convert(work, {"-f", c.format, "--dither", dither, "-o", "out", "--manifest", "m.json", "bands.png"});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      const json manifest = readJson(work.file("m.json"));
      EXPECT_EQ(manifest["files"][0]["maxError"], 0) << dither;
    }
  }
}

TEST(ConvertPalette, SharedAndGivenPalettesAreEveryImagesTable) {
  TempDir work;
  fs::create_directory(work.file("icons"));
  writeBytes(work.file("icons/a.png"), makePng(20, 20, 6, 8, gradient));
  writeBytes(work.file("icons/b.png"), makePng(16, 24, 2, 8, bands(40)));
  writeBytes(work.file("icons/c.jpg"), makeJpeg(16, 16, 3, [](int x, int y) { return gradient(y, x); }));

  /* One palette for the run, whatever the number of workers. */
  std::vector<uint8_t> table;
  // The run with one worker must come first: it fills table and writes the shared1 folder that the
  // run with eight is compared with.
  for (const char* jobs : {"1", "8"}) {
    const std::string out = std::string("shared") + jobs;
    const ProgramResult run = runConvert(work.path, {"-f", "pal16_32", "-k", "bin", "--shared-palette", "--dither",
                                                     "floyd-steinberg", "-j", jobs, "-o", out, "icons"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const char* stem : {"a", "b", "c"}) {
      const std::vector<uint8_t> bin = readBytes(work.file(out + "/" + stem + ".bin"));
      ASSERT_GE(bin.size(), 64u);
      if (table.empty()) table.assign(bin.begin(), bin.begin() + 64);
      EXPECT_EQ(std::vector<uint8_t>(bin.begin(), bin.begin() + 64), table) << out << " " << stem;
      // This compares the whole file, indices included, so diffusion too must not depend on the
      // number of workers.
      EXPECT_EQ(bin, readBytes(work.file(std::string("shared1/") + stem + ".bin"))) << out << " " << stem;
    }
  }

  /* The same four colours given three ways give the same bytes, the table
     in the order given. */
  const std::vector<uint32_t> given = {0xFFFFFF, 0x000000, 0x3060C0, 0xC06030};
  {
    // The enclosing block closes both streams, which flushes the files before the program reads
    // them.
    std::ofstream gpl(work.file("given.gpl"));
    // The lines vary on purpose: a tab or a space before the name, padded numbers, and a colour
    // with no name.
    gpl << "GIMP Palette\nName: test\nColumns: 4\n# comment\n255 255 255\tWhite\n  0   0   0 Black\n48 96 192\n"
           "192 96 48 Rust\n";
    std::ofstream hex(work.file("given.txt"));
    // This mixes the accepted spellings: with #, with 0x, bare, in lower case, and separated by a
    // comma, a space or a line end.
    hex << "# four colours\n#FFFFFF, 000000\n0x3060C0 c06030\n";
  }
  // Four pixels at two bits per index use each of the four entries once.
  writeBytes(work.file("given.png"), makePngFromSamples(2, 2, 3, 2, {0, 1, 2, 3}, {given}));
  std::vector<uint8_t> first;
  for (const char* file : {"given.gpl", "given.txt", "given.png"}) {
    SCOPED_TRACE(file);
    fs::remove_all(work.file("out"));
    const ProgramResult run = convert(work, {"-f", "pal16_32", "-k", "bin", "--palette", file, "-o", "out", "icons"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<uint8_t> bin = readBytes(work.file("out/b.bin"));
    ASSERT_GE(bin.size(), 64u);
    for (size_t k = 0; k < given.size(); ++k) EXPECT_EQ(entryOf(bin, k), given[k]);
    // The first form read sets the reference, and the other two must match its whole file, not
    // just the table.
    if (first.empty()) first = bin;
    EXPECT_EQ(bin, first);
  }
}

TEST(ConvertPalette, RefusalsNameTheCause) {
  TempDir work;
  writeBytes(work.file("a.png"), makePng(8, 8, 6, 8, gradient));
  const auto text = [&work](const char* name, const std::string& content) {
    // The temporary stream is destroyed at the end of the statement, so the file is complete when
    // the program runs.
    std::ofstream(work.file(name)) << content;
  };
  std::string seventeen;
  // Starting at 10 keeps every number at two digits, so each line has six hex digits: #000010 to
  // #000026, seventeen distinct colours, one more than pal16_32 holds.
  for (int k = 0; k < 17; ++k) seventeen += "#0000" + std::to_string(10 + k) + "\n";
  text("seventeen.txt", seventeen);
  // The bad colour is on the third line with the heading counted, which is the line number the
  // message must give.
  text("bad.gpl", "GIMP Palette\n255 0 0 red\n255 0 z\n");
  text("bad.txt", "FF0000\nnot-a-colour\n");
  text("empty.txt", "# nothing\n");
  writeBytes(work.file("rgb.png"), makePng(2, 2, 2, 8, gradient));
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  // Each case pairs options with words that must appear in the error output. Where rgb565 is given
  // bad.txt, the expected cause is the format, not the bad colour in the file.
  const Case cases[] = {
      {{"-f", "pal16_32", "--palette", "seventeen.txt"}, "--palette: seventeen.txt: 17 colours; format pal16_32 holds 16"},
      {{"-f", "pal16_32", "--palette", "bad.gpl"}, "bad.gpl:3: '255 0 z' is no colour"},
      {{"-f", "pal16_32", "--palette", "bad.txt"}, "bad.txt:2: 'not-a-colour' is no colour; valid: RRGGBB"},
      {{"-f", "pal16_32", "--palette", "empty.txt"}, "empty.txt: holds no colour"},
      {{"-f", "pal16_32", "--palette", "rgb.png"}, "rgb.png: the PNG has no palette"},
      {{"-f", "pal16_32", "--palette", "missing.txt"}, "missing.txt: cannot be read"},
      {{"-f", "rgb565", "--palette", "bad.txt"}, "--palette: applies to the palette formats pal256_32, pal16_32"},
      {{"-f", "rgb565", "--shared-palette"}, "--shared-palette: applies to the palette formats"},
      {{"-f", "a8", "--requantise"}, "--requantise: applies to the palette formats"},
      {{"-f", "pal2_32", "--shared-palette", "--palette", "bad.txt"}, "use either"},
      {{"-f", "pal2_32", "--dither-strength", "0.5"}, "--dither-strength: applies with --dither"},
      {{"-f", "pal2_32", "--dither", "atkinson", "--dither-strength", "2"}, "--dither-strength"},
      {{"-f", "pal2_32", "--dither", "random"}, "valid values: none, ordered, floyd-steinberg, atkinson"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out", "a.png"});
    const ProgramResult run = convert(work, args);
    EXPECT_EQ(run.exitStatus, 2) << c.words << "\n" << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    // A refused run must leave no output folder. As none is created beforehand, a folder found
    // here would have come from this or an earlier case.
    EXPECT_FALSE(fs::exists(work.file("out"))) << c.words;
  }
}

TEST(ConvertPalette, ErrorDiffusionReachesTheReducedColourFormats) {
  TempDir work;
  // The greys rise by one per pixel from 0 to 63, finer than the steps of RGB565, so rounding
  // leaves errors for diffusion to spread.
  writeBytes(work.file("a.png"), makePng(64, 8, 2, 8, [](int x, int) { return 0xFF000000u | uint32_t(x) * 0x010101u; }));
  const auto bytesWith = [&work](std::vector<std::string> dither) {
    fs::remove_all(work.file("out"));
    std::vector<std::string> args = {"-f", "rgb565", "-k", "bin", "-o", "out", "a.png"};
    args.insert(args.begin(), dither.begin(), dither.end());
    const ProgramResult run = runConvert(work.path, args);
    // EXPECT is needed here because the ASSERT macros return without a value, which a lambda
    // returning the bytes cannot do.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return readBytes(work.file("out/a.bin"));
  };
  const std::vector<uint8_t> plain = bytesWith({"--dither", "none"});
  EXPECT_NE(bytesWith({"--dither", "floyd-steinberg"}), plain);
  EXPECT_NE(bytesWith({"--dither", "atkinson"}), plain);
  // At strength 0 no error is passed on, so the bytes must equal those of plain rounding.
  EXPECT_EQ(bytesWith({"--dither", "floyd-steinberg", "--dither-strength", "0"}), plain);
}

}  // namespace
