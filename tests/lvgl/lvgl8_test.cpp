/* pixorant convert --lvgl-version 8 read as LVGL 8 and its firmware read
   it, by this test alone: every format at every depth written as C source,
   compiled by gcc (C99, pedantic, warnings as errors) against a stand-in
   lvgl.h whose lv_img_dsc_t is written here from LVGL 8's header layout,
   and linked with a program that prints each descriptor's header word,
   data_size and data as the compiler laid them out; the word's bit fields
   and the data decoded here, pixel by pixel, against a known picture; each
   format's .bin the same word and data. A true colour file stops the
   compiler under other lv_conf.h settings. Then the refusals. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "lvgl8_formats.h"
#include "program_runner.h"

namespace {

// The ways checkData judges a pixel. kColour, kColourAlpha and kKeyed go with a non-null depth in
// kVariants and are read as whole bytes; kIndexed and kAlpha go with a null one and are read as
// packed bits. kKeyed is laid out as kColour and differs only in the colours expected where alpha
// is below 128.
enum class Kind { kColour, kColourAlpha, kKeyed, kIndexed, kAlpha };

/* One format at one depth, from LVGL 8's lv_img_buf.h and lv_color.h. */
struct Variant {
  const char* format;
  const char* depth; /* --lvgl-depth; null: the format has none */
  // Expected in the five lowest bits of the header word, and the same as the code
  // lvgl::v8::kFormats gives the format.
  uint32_t cf;
  Kind kind;
  // For TRUE_COLOR_ALPHA this is the colour's depth alone. Since the meaning hangs on depth being
  // null or not, code that wants LV_COLOR_DEPTH must look at depth first, as flags does.
  int bits;     /* LV_COLOR_DEPTH, or the bits of an index or an alpha */
  // Turns round the two colour bytes only; the alpha byte of TRUE_COLOR_ALPHA stays third.
  bool swapped; /* LV_COLOR_16_SWAP */
};

// An entry's position names its folder, object file and symbol (v0, v1 and so on) and is also the
// place of its line in the linked program's output, so the list has to be walked in the same order
// when building and when reading back. A new row of lvgl::v8::kFormats needs exactly one entry
// here.
const Variant kVariants[] = {
    {"TRUE_COLOR", "8", 4, Kind::kColour, 8, false},
    {"TRUE_COLOR", "16", 4, Kind::kColour, 16, false},
    {"TRUE_COLOR", "16-swap", 4, Kind::kColour, 16, true},
    {"TRUE_COLOR", "32", 4, Kind::kColour, 32, false},
    {"TRUE_COLOR_ALPHA", "8", 5, Kind::kColourAlpha, 8, false},
    {"TRUE_COLOR_ALPHA", "16", 5, Kind::kColourAlpha, 16, false},
    {"TRUE_COLOR_ALPHA", "16-swap", 5, Kind::kColourAlpha, 16, true},
    {"TRUE_COLOR_ALPHA", "32", 5, Kind::kColourAlpha, 32, false},
    {"TRUE_COLOR_CHROMA_KEYED", "8", 6, Kind::kKeyed, 8, false},
    {"TRUE_COLOR_CHROMA_KEYED", "16", 6, Kind::kKeyed, 16, false},
    {"TRUE_COLOR_CHROMA_KEYED", "16-swap", 6, Kind::kKeyed, 16, true},
    {"TRUE_COLOR_CHROMA_KEYED", "32", 6, Kind::kKeyed, 32, false},
    {"INDEXED_1BIT", nullptr, 7, Kind::kIndexed, 1, false},
    {"INDEXED_2BIT", nullptr, 8, Kind::kIndexed, 2, false},
    {"INDEXED_4BIT", nullptr, 9, Kind::kIndexed, 4, false},
    {"INDEXED_8BIT", nullptr, 10, Kind::kIndexed, 8, false},
    {"ALPHA_1BIT", nullptr, 11, Kind::kAlpha, 1, false},
    {"ALPHA_2BIT", nullptr, 12, Kind::kAlpha, 2, false},
    {"ALPHA_4BIT", nullptr, 13, Kind::kAlpha, 4, false},
    {"ALPHA_8BIT", nullptr, 14, Kind::kAlpha, 8, false},
};

/* What an image's C source needs of lvgl.h, from LVGL 8's layout. */
constexpr const char* kStandInLvgl = R"(#ifndef STAND_IN_LVGL_H
#define STAND_IN_LVGL_H
#include <stdint.h>
#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8
#define LV_COLOR_SIZE 8
#define LV_IMG_PX_SIZE_ALPHA_BYTE 2
#elif LV_COLOR_DEPTH == 16
#define LV_COLOR_SIZE 16
#define LV_IMG_PX_SIZE_ALPHA_BYTE 3
#elif LV_COLOR_DEPTH == 32
#define LV_COLOR_SIZE 32
#define LV_IMG_PX_SIZE_ALPHA_BYTE 4
#endif
#define LV_ATTRIBUTE_LARGE_CONST
enum {
  LV_IMG_CF_TRUE_COLOR = 4, LV_IMG_CF_TRUE_COLOR_ALPHA, LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED,
  LV_IMG_CF_INDEXED_1BIT, LV_IMG_CF_INDEXED_2BIT, LV_IMG_CF_INDEXED_4BIT, LV_IMG_CF_INDEXED_8BIT,
  LV_IMG_CF_ALPHA_1BIT, LV_IMG_CF_ALPHA_2BIT, LV_IMG_CF_ALPHA_4BIT, LV_IMG_CF_ALPHA_8BIT
};
typedef struct {
  uint32_t cf : 5;
  uint32_t always_zero : 3;
  uint32_t reserved : 2;
  uint32_t w : 11;
  uint32_t h : 11;
} lv_img_header_t;
typedef struct {
  lv_img_header_t header;
  uint32_t data_size;
  const uint8_t* data;
} lv_img_dsc_t;
#endif
)";

// Seven pixels fill no whole byte at 1, 2 or 4 bits: rows of 7, 14 and 28 bits are padded to 1, 2
// and 4 bytes, and rows run together without padding would put the second row's pixels at the
// wrong bits.
constexpr int kWidth = 7;
constexpr int kHeight = 3;
/* Opaque, 0xC0, 0x80 (drawn opaque when keyed), 0x7F (keyed) and a
   transparent white. */
constexpr uint32_t kColours[] = {0xFFC86432, 0xC020E0A0, 0x80123456, 0x7F8040F0, 0x00FFFFFF};

/* A format of 2^bits entries gets as many colours at most, so that its
   palette holds the picture exactly. */
int coloursFor(const Variant& v) { return v.kind == Kind::kIndexed ? std::min(5, 1 << v.bits) : 5; }
// Each row starts two colours further on: with five colours row 1 begins at kColours[2] and row 2
// at kColours[4], so rows mixed up show. With INDEXED_1BIT's two colours the step cancels out and
// the three rows are alike.
uint32_t colourAt(const Variant& v, int x, int y) { return kColours[(x + 2 * y) % coloursFor(v)]; }

std::string flags(const Variant& v) {
  const int depth = v.depth == nullptr ? 16 : v.bits;
  return "-DLV_COLOR_DEPTH=" + std::to_string(depth) + " -DLV_COLOR_16_SWAP=" + (v.swapped ? "1" : "0");
}

/* The data a variant holds for the picture, decoded pixel by pixel; "" when
   it is right, else the first fault. */
std::string checkData(const Variant& v, const std::vector<uint8_t>& data) {
  const auto channel = [](uint32_t colour, int shift) { return (colour >> shift) & 0xFF; };
  std::ostringstream fault;
  const bool trueColour = v.depth != nullptr;
  // At 8 and 16 alpha adds a byte of its own, so a TRUE_COLOR_ALPHA pixel takes 2 and 3 bytes; at
  // 32 alpha sits in the fourth byte and the pixel stays at 4.
  const size_t pixelBytes = trueColour ? size_t(v.bits / 8 + (v.kind == Kind::kColourAlpha && v.bits < 32 ? 1 : 0)) : 0;
  // 2^bits entries of 4 bytes stand before the first row, whether the picture uses them or not: 8
  // bytes at 1 bit, 1024 at 8.
  const size_t table = v.kind == Kind::kIndexed ? 4u << v.bits : 0;
  // Packed rows end on a whole byte: 7 pixels of 2 bits are 14 bits, and (14 + 7) / 8 gives 2
  // bytes.
  const size_t rowBytes = trueColour ? kWidth * pixelBytes : (kWidth * size_t(v.bits) + 7) / 8;
  // Has to come before the loops, which index data unchecked. INDEXED_2BIT, for one, must have 16
  // + 3 * 2 = 22 bytes.
  if (data.size() != table + kHeight * rowBytes) return "size " + std::to_string(data.size());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t source = colourAt(v, x, y);
      const uint32_t a = channel(source, 24), r = channel(source, 16), g = channel(source, 8), b = channel(source, 0);
      // Written ahead, so that a return below adds only what is wrong; a pixel that passes empties
      // it again.
      fault << "pixel " << x << ", " << y << ": ";
      if (!trueColour) {
        const size_t bit = size_t(x) * size_t(v.bits);
        // The leftmost pixel lies in the highest bits of a byte. At 2 bits x = 3 starts at bit 6,
        // so byte 0 is shifted by 8 - 2 - 6 = 0; x = 4 starts at bit 8 and takes byte 1 shifted by
        // 6.
        const uint32_t value = (data[table + y * rowBytes + bit / 8] >> (8 - v.bits - bit % 8)) & ((1u << v.bits) - 1);
        // The level is the top bits of the alpha, cut and not rounded: 0x7F gives 0 at 1 bit, 1 at
        // 2 bits and 7 at 4 bits.
        if (v.kind == Kind::kAlpha && value != a >> (8 - v.bits)) return fault.str() + "alpha " + std::to_string(value);
        if (v.kind == Kind::kIndexed) {
          /* B G R A entries; a transparent pixel's is 0. */
          const uint8_t* entry = &data[4 * value];
          const uint32_t shown = uint32_t(entry[3]) << 24 | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 |
                                 entry[0];
          // An exact match can be asked for because coloursFor keeps the picture within the
          // palette. The transparent white must come back as 0, its colour dropped; it occurs only
          // at 4 and 8 bits, where all five colours are used.
          if (shown != (a == 0 ? 0 : source)) return fault.str() + "entry " + std::to_string(value);
        }
        fault.str("");
        continue;
      }
      const uint8_t* p = &data[y * rowBytes + x * pixelBytes];
      // kColours has an alpha on either side of this limit: 0x7F must turn into the key, 0x80 must
      // keep its colour.
      const bool keyed = v.kind == Kind::kKeyed && a < 128;
      /* LV_COLOR_CHROMA_KEY 0x00FF00 at the depth. */
      const uint32_t want[3] = {keyed ? 0 : r, keyed ? 255 : g, keyed ? 0 : b};
      // Red, green and blue as read from the data; kept holds the same three of the expected
      // colour, cut to the bits the depth has room for.
      uint32_t got[3];
      uint32_t kept[3];
      if (v.bits == 8) {
        // Three bits of red, three of green and two of blue, from the top. 0xC86432 keeps 6, 3 and
        // 0, which make the byte 0xCC.
        got[0] = p[0] >> 5, got[1] = (p[0] >> 2) & 7, got[2] = p[0] & 3;
        kept[0] = want[0] >> 5, kept[1] = want[1] >> 5, kept[2] = want[2] >> 6;
      } else if (v.bits == 16) {
        // The low byte comes first unless swapped. 0xC86432 keeps 25, 25 and 6, the unit 0xCB26:
        // bytes 26 CB, or CB 26 for 16-swap.
        const uint32_t unit = v.swapped ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
        got[0] = unit >> 11, got[1] = (unit >> 5) & 63, got[2] = unit & 31;
        kept[0] = want[0] >> 3, kept[1] = want[1] >> 2, kept[2] = want[2] >> 3;
      } else {
        // Blue comes first in memory, and nothing is cut at this depth, so the channels must match
        // in full.
        got[0] = p[2], got[1] = p[1], got[2] = p[0];
        kept[0] = want[0], kept[1] = want[1], kept[2] = want[2];
      }
      if (!std::equal(got, got + 3, kept)) return fault.str() + "colour";
      // The last byte of a pixel is alpha for TRUE_COLOR_ALPHA and a filler for the others at
      // depth 32. Elsewhere it belongs to the colour, and neither check below looks at it.
      const uint32_t alphaByte = p[pixelBytes - 1];
      if (v.kind == Kind::kColourAlpha && alphaByte != a) return fault.str() + "alpha " + std::to_string(alphaByte);
      if (v.bits == 32 && v.kind != Kind::kColourAlpha && alphaByte != 0xFF) return fault.str() + "byte 3 not FF";
      fault.str("");
    }
  }
  return {};
}

std::string name(const Variant& v) { return std::string(v.format) + (v.depth ? std::string(" ") + v.depth : ""); }

// Three passes: convert and compile each variant, link the objects with a generated main.c, then
// hold the lines it prints and the .bin files against kVariants. The first two use ASSERT, since a
// variant that does not convert or compile leaves the program nothing to link.
TEST(Lvgl8, EveryFormatCompilesAndReadsBackAsLvgl8ReadsIt) {
  /* Every row of the table is a variant here. */
  for (const lvgl::v8::Format& format : lvgl::v8::kFormats) {
    const auto* depth = lvgl::v8::depthOf(format.depth);
    // Exactly one match: 0 means a format or depth this test would pass over, 2 an entry listed
    // twice.
    EXPECT_EQ(std::count_if(std::begin(kVariants), std::end(kVariants),
                            [&](const Variant& v) {
                              return v.format == format.name && v.cf == format.code &&
                                     (depth == nullptr ? v.depth == nullptr : v.depth && v.depth == depth->name);
                            }),
              1)
        << format.name;
  }
  TempDir work;
  // strlen leaves the terminating zero of the string out of the header file.
  writeBytes(work.file("lvgl.h"), std::vector<uint8_t>(kStandInLvgl, kStandInLvgl + std::strlen(kStandInLvgl)));
  std::string declarations, calls;
  std::vector<std::string> objects;
  for (size_t i = 0; i < std::size(kVariants); ++i) {
    const Variant& v = kVariants[i];
    // The picture is called p.png for each variant, so a folder of its own and a symbol prefix
    // keep them apart: the fourth becomes v3_p, and the objects can be linked into one program.
    const std::string id = "v" + std::to_string(i);
    std::filesystem::create_directories(work.file("in/" + id));
    writeBytes(work.file("in/" + id + "/p.png"),
               makePng(kWidth, kHeight, 6, 8, [&](int x, int y) { return colourAt(v, x, y); }));
    for (const char* kind : {"lvgl", "lvgl-bin"}) {
      std::vector<std::string> args = {"-q",
                                       "-k",
                                       kind,
                                       "--lvgl-version",
                                       "8",
                                       "-f",
                                       v.format,
                                       "--symbol-prefix",
                                       id + "_",
                                       "-o",
                                       std::string(kind) + "/" + id,
                                       "in/" + id};
      if (v.depth != nullptr) args.insert(args.end(), {"--lvgl-depth", v.depth});
      const ProgramResult run = runConvert(work.path, args);
      ASSERT_EQ(run.exitStatus, 0) << name(v) << ": " << run.err;
    }
    const std::string compile = std::string(CLIENT_C_COMPILER) +
                                " -std=c99 -pedantic -Wall -Wextra -Werror -DLV_LVGL_H_INCLUDE_SIMPLE -I. " + flags(v) +
                                " -c lvgl/" + id + "/p.c -o " + id + ".o";
    // The shell joins stderr to stdout, so compiled.out holds the compiler's messages for the
    // failure text.
    const ProgramResult compiled = runProgram(work.path, "/bin/sh", {"-c", compile + " 2>&1"});
    ASSERT_EQ(compiled.exitStatus, 0) << name(v) << ": " << compile << "\n" << compiled.out;
    objects.push_back(id + ".o");
    declarations += "extern const lv_img_dsc_t " + id + "_p;\n";
    calls += "  show(&" + id + "_p);\n";
  }
  // The header is copied out as one word, so that the test sees the bits as they were laid out and
  // not the fields by name. The typedef gets an array size of -1, which stops the compiler, should
  // the header not be 4 bytes. Each image gives one line of decimal numbers: the word, data_size,
  // then data_size bytes.
  const std::string main =
      "#include <stdio.h>\n#include <string.h>\n#include \"lvgl.h\"\n" + declarations +
      "typedef char header_is_one_word[sizeof(lv_img_header_t) == 4 ? 1 : -1];\n"
      "static void show(const lv_img_dsc_t* image) {\n"
      "  uint32_t word, i;\n  memcpy(&word, &image->header, sizeof word);\n"
      "  printf(\"%lu %lu\", (unsigned long)word, (unsigned long)image->data_size);\n"
      "  for (i = 0; i < image->data_size; ++i) printf(\" %u\", (unsigned)image->data[i]);\n  printf(\"\\n\");\n}\n"
      "int main(void) {\n" +
      calls + "  return 0;\n}\n";
  writeBytes(work.file("main.c"), std::vector<uint8_t>(main.begin(), main.end()));
  std::string link = std::string(CLIENT_C_COMPILER) +
                     " -std=c99 -pedantic -Wall -Wextra -Werror -DLV_COLOR_DEPTH=16 -I. main.c -o show";
  for (const std::string& object : objects) link += " " + object;
  const ProgramResult linked = runProgram(work.path, "/bin/sh", {"-c", link + " 2>&1"});
  ASSERT_EQ(linked.exitStatus, 0) << link << "\n" << linked.out;
  const ProgramResult shown = runProgram(work.path, work.file("show"), {});
  ASSERT_EQ(shown.exitStatus, 0) << shown.err;

  std::istringstream lines(shown.out);
  for (size_t i = 0; i < std::size(kVariants); ++i) {
    const Variant& v = kVariants[i];
    SCOPED_TRACE(name(v));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream fields(line);
    uint64_t word = 0, dataSize = 0;
    fields >> word >> dataSize;
    std::vector<uint8_t> data;
    for (unsigned byte = 0; fields >> byte;) data.push_back(static_cast<uint8_t>(byte));
    /* cf:5 always_zero:3 reserved:2 w:11 h:11, from bit 0 up. */
    EXPECT_EQ(word & 0x1F, v.cf);
    EXPECT_EQ((word >> 5) & 0x1F, 0u) << "always_zero and reserved";
    // TRUE_COLOR at 7 x 3 gives 4 | 7 << 10 | 3 << 21 = 0x601C04, so its .bin starts 04 1C 60 00.
    EXPECT_EQ((word >> 10) & 0x7FF, uint64_t{kWidth});
    EXPECT_EQ(word >> 21, uint64_t{kHeight});
    // The program prints as many bytes as data_size says, so this shows only that the line was
    // read whole; checkData tells whether the size suits the picture.
    EXPECT_EQ(dataSize, data.size());
    EXPECT_EQ(checkData(v, data), "");
    /* The .bin: the word least significant byte first, then the same data. */
    const std::vector<uint8_t> bin = readBytes(work.file("lvgl-bin/v" + std::to_string(i) + "/p.bin"));
    ASSERT_GE(bin.size(), 4u);
    EXPECT_EQ(bin[0] | bin[1] << 8 | bin[2] << 16 | uint64_t{bin[3]} << 24, word);
    EXPECT_EQ(std::vector<uint8_t>(bin.begin() + 4, bin.end()), data);
  }
}

/* A true colour file compiles under the lv_conf.h settings it was written
   for and stops the compiler under any other; LV_COLOR_DEPTH 1 reads the
   bytes of 8. */
TEST(Lvgl8, TheDepthGuardStopsOtherSettings) {
  // defines is all the compiler hears of lv_conf.h. A macro left out counts as 0 in an #if, so a
  // 16-swap file under LV_COLOR_DEPTH=16 alone must be stopped.
  struct Case {
    const char* format;
    const char* depth;
    const char* defines;
    bool compiles;
  };
  const Case cases[] = {
      {"TRUE_COLOR", "16", "-DLV_COLOR_DEPTH=16 -DLV_COLOR_16_SWAP=0", true},
      {"TRUE_COLOR", "16", "-DLV_COLOR_DEPTH=16 -DLV_COLOR_16_SWAP=1", false},
      {"TRUE_COLOR", "16", "-DLV_COLOR_DEPTH=32", false},
      {"TRUE_COLOR_ALPHA", "16-swap", "-DLV_COLOR_DEPTH=16 -DLV_COLOR_16_SWAP=1", true},
      {"TRUE_COLOR_ALPHA", "16-swap", "-DLV_COLOR_DEPTH=16", false},
      {"TRUE_COLOR_CHROMA_KEYED", "8", "-DLV_COLOR_DEPTH=1", true},
      {"TRUE_COLOR_CHROMA_KEYED", "8", "-DLV_COLOR_DEPTH=16", false},
      {"ALPHA_4BIT", nullptr, "-DLV_COLOR_DEPTH=32", true},
  };
  TempDir work;
  writeBytes(work.file("lvgl.h"), std::vector<uint8_t>(kStandInLvgl, kStandInLvgl + std::strlen(kStandInLvgl)));
  // Opaque pixels from 0x102030 to 0x102033. None converts to the chroma key at depth 8, which
  // would make the conversion itself fail.
  writeBytes(work.file("p.png"), makePng(3, 2, 6, 8, [](int x, int y) { return 0xFF102030u + uint32_t(x + y); }));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q", "-k", "lvgl", "--lvgl-version", "8", "-f", c.format, "-o", "out", "p.png"};
    if (c.depth != nullptr) args.insert(args.end(), {"--lvgl-depth", c.depth});
    ASSERT_EQ(runConvert(work.path, args).exitStatus, 0) << c.format;
    const ProgramResult compiled = runProgram(
        work.path, "/bin/sh",
        {"-c", std::string(CLIENT_C_COMPILER) +
                   " -std=c99 -pedantic -Wall -Wextra -Werror -DLV_LVGL_H_INCLUDE_SIMPLE " + "-I. " + c.defines +
                   " -c out/p.c -o p.o 2>&1"});
    EXPECT_EQ(compiled.exitStatus == 0, c.compiles) << c.format << " " << c.defines << "\n" << compiled.out;
    // The message must name the --lvgl-depth the file was made with, which also tells the guard's
    // error from any other compile error. c.depth is not null here, since the one case without a
    // depth compiles.
    if (!c.compiles) {
      EXPECT_NE(compiled.out.find(std::string("--lvgl-depth ") + c.depth), std::string::npos) << compiled.out;
    }
  }
}

// Status 2 goes with options refused whatever the picture, 1 with a picture the format cannot
// hold, and 0 with close neighbours of the refused cases that must still pass.
TEST(Lvgl8, Refusals) {
  struct Case {
    std::vector<std::string> args;
    const char* picture; /* "wide": 2048 x 1, "green": an opaque 0x04FC04, else 3 x 2 */
    int exitStatus;
    const char* says; /* on stderr */
  };
  const Case cases[] = {
      {{"-f", "TRUE_COLOR", "-c", "rle"}, "", 2, "LVGL 8 reads its images uncompressed"},
      {{"-f", "ALPHA_8BIT", "-c", "lz4", "-k", "lvgl-bin"}, "", 2, "rle and lz4 are LVGL 9's"},
      {{"-f", "TRUE_COLOR", "--align", "4"}, "", 2, "--align: LVGL 8's rows have no stride"},
      {{"-f", "TRUE_COLOR_ALPHA", "--premultiply"}, "", 2, "--premultiply: LVGL 8 draws no premultiplied images"},
      {{"-f", "TRUE_COLOR", "--chroma-key", "123456"}, "", 2, "applies to TRUE_COLOR_CHROMA_KEYED only"},
      {{"-f", "TRUE_COLOR", "--endian", "big"}, "", 2, "--lvgl-depth 16-swap"},
      {{"-f", "rgb565"}, "", 2, "TRUE_COLOR and TRUE_COLOR_CHROMA_KEYED at --lvgl-depth 16: name one"},
      {{"-f", "argb8565", "--lvgl-depth", "32"}, "", 2, "no LVGL 8 colour format at --lvgl-depth 32"},
      {{"-f", "TRUE_COLOR", "--lvgl-depth", "24"}, "", 2, "valid values: 8, 16, 16-swap, 32"},
      {{"-f", "I4"}, "", 2, "I4 is no LVGL 8 colour format"},
      {{"-f", "TRUE_COLOR", "--lvgl-version", "9"}, "", 2, "add --lvgl-version 8"},
      {{"-f", "RGB565", "--lvgl-version", "9", "--lvgl-depth", "16"}, "", 2, "applies with --lvgl-version 8"},
      {{"-f", "rgb565", "-k", "c", "--chroma-key", "00FF00"}, "", 2, "applies to --kind lvgl and lvgl-bin only"},
      {{"-f", "TRUE_COLOR"}, "wide", 1, "2048 x 1 pixels do not fit LVGL 8's image header"},
      {{"-f", "TRUE_COLOR_CHROMA_KEYED"}, "green", 1, "x 1, y 0 converts to the chroma key 00FF00"},
      {{"-f", "TRUE_COLOR_CHROMA_KEYED", "--chroma-key", "FF00FF"}, "green", 0, ""},
      {{"-f", "TRUE_COLOR_CHROMA_KEYED", "--lvgl-depth", "32"}, "green", 0, ""},
      {{"-f", "a8", "-c", "auto"}, "", 0, ""},
  };
  TempDir work;
  writeBytes(work.file("p.png"), makePng(3, 2, 6, 8, [](int x, int) { return 0xFF000000u | uint32_t(x * 80); }));
  // One pixel more than the header's 11-bit width can hold.
  writeBytes(work.file("wide.png"), makePng(2048, 1, 6, 8, [](int, int) { return 0xFF000000u; }));
  // Only x = 1 is visible. At depths 8 and 16 0x04FC04 is cut to the same bits as the key 00FF00
  // and clashes with it; at depth 32, or against FF00FF, it stays distinct. The transparent pixels
  // are meant to become the key and are no clash.
  writeBytes(work.file("green.png"), makePng(3, 2, 6, 8, [](int x, int) { return x == 1 ? 0xFF04FC04u : 0u; }));
  for (const Case& c : cases) {
    /* -k lvgl --lvgl-version 8 unless the case gives them. */
    std::vector<std::string> args = {"-o", "out"};
    const auto gives = [&c](const char* option) {
      return std::find(c.args.begin(), c.args.end(), option) != c.args.end();
    };
    // A default is added only where the case has no such option, so neither is given twice.
    if (!gives("-k")) args.insert(args.end(), {"-k", "lvgl"});
    if (!gives("--lvgl-version")) args.insert(args.end(), {"--lvgl-version", "8"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(std::string(*c.picture != '\0' ? c.picture : "p") + ".png");
    const ProgramResult run = runConvert(work.path, args);
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(run.exitStatus, c.exitStatus) << line << c.picture << "\n" << run.err;
    // An empty text is found in any output, so the cases of status 0 check the status alone.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << line << c.picture << "\n" << run.err;
  }
  /* 2047 is the largest side; the name of ours is LVGL 8's format. */
  writeBytes(work.file("edge.png"), makePng(2047, 1, 6, 8, [](int, int) { return 0xFF000000u; }));
  EXPECT_EQ(
      runConvert(work.path, {"-q", "-k", "lvgl", "--lvgl-version", "8", "-f", "TRUE_COLOR", "-o", "out", "edge.png"})
          .exitStatus,
      0);
  // Of the cases that convert p.png only the last, a8 with -c auto, succeeds, so out/p.c is its
  // output.
  EXPECT_NE(readText(work.file("out/p.c")).find(".header.cf = LV_IMG_CF_ALPHA_8BIT,"), std::string::npos);
}

}  // namespace
