/* pixorant convert's LVGL images read by the tests' own reader of the
   layout (lvgl_support.h): the header fields and the stride --align gives
   for every format of the table, RLE's literals capped at 127 blocks and a
   padded last block written as a literal (the two streams LVGL's converter
   gets wrong), auto's choice, and what the dry run and the manifest say. */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "lvgl_formats.h"
#include "lvgl_support.h"
#include "program_runner.h"

namespace {

using lvgl_test::ImageFile;

/* 37 x 5, varying colour and alpha: an odd width, so that every format's
   rows pad to 16 bytes. */
uint32_t pattern(int x, int y) {
  // Alpha sits in the top byte, then red, green and blue. The masks wrap a value into its byte: at
  // x = 7, y = 0 alpha is 280 & 0xFF = 24. The casts keep the shift by 24 unsigned.
  return uint32_t((x * 40 + y * 7) & 0xFF) << 24 | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 50) & 0xFF) << 8 |
         uint32_t((x * y) & 0xFF);
}

// Runs the converter inside work's directory and parses what it wrote: p.png gives out/p.bin. A
// second call for the same picture reuses that path, so callers keep the parsed image, not the
// file. A file that does not parse comes back as a default ImageFile, which lets the caller's
// expectations report it.
ImageFile convertOne(const TempDir& work, const std::string& png, std::vector<std::string> args) {
  const std::vector<std::string> jobs = testJobsArgs();
  args.insert(args.end(), jobs.begin(), jobs.end());
  args.insert(args.end(), {"-q", "-k", "lvgl-bin", "-o", "out", png});
  const ProgramResult run = runConvert(work.path, args);
  // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function returning an
  // ImageFile cannot do.
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string stem = png.substr(0, png.rfind('.'));
  return lvgl_test::parseImage(readBytes(work.file("out/" + stem + ".bin"))).value_or(ImageFile{});
}

TEST(LvglLayout, HeaderAndStrideOfEveryFormatWithAlign16) {
  TempDir work;
  writeBytes(work.file("p.png"), makePng(37, 5, 6, 8, pattern));
  for (const lvgl::Format& format : lvgl::kFormats) {
    const FormatRow& row = *lvgl::rowOf(format);
    const std::string name(format.name);
    std::vector<std::string> args = {"-f", name, "--align", "16"};
    // Formats marked kFlag are converted with --premultiply and must then carry 0x01 in the
    // header's flags; the others run without the option and must show 0.
    const bool premultiplied = format.premultiply == lvgl::Premultiply::kFlag;
    if (premultiplied) args.push_back("--premultiply");
    const ImageFile plain = convertOne(work, "p.png", args);
    // Bits round up to bytes, then bytes to a multiple of 16: at 1 bit per pixel 37 pixels take
    // (37 + 7) / 8 = 5 bytes and a stride of 16, at 16 bits 74 bytes and a stride of 80.
    const size_t rowBytes = (37 * static_cast<size_t>(format.bitsPerPixel) + 7) / 8;
    const size_t stride = (rowBytes + 15) / 16 * 16;
    EXPECT_EQ(plain.magic, 0x19) << name;
    EXPECT_EQ(plain.cf, format.code) << name;
    EXPECT_EQ(plain.flags, premultiplied ? 0x01 : 0x00) << name;
    EXPECT_EQ(plain.width, 37) << name;
    EXPECT_EQ(plain.height, 5) << name;
    EXPECT_EQ(plain.stride, stride) << name;
    // The alpha plane has one byte per pixel and follows the whole colour plane. Its rows are half
    // the colour stride: 80 gives 40, of which 37 hold pixels and 3 are padding.
    const size_t alphaStride = row.alphaBuffer ? stride / 2 : 0;
    const size_t table = static_cast<size_t>(row.paletteTableBytes);
    // The palette comes first, then five colour rows, then five alpha rows if the format has them.
    // This has to be an ASSERT, as the loops below index the payload on the strength of its size.
    ASSERT_EQ(plain.payload.size(), table + 5 * (stride + alphaStride)) << name;
    for (size_t y = 0; y < 5; ++y) {
      for (size_t x = rowBytes; x < stride; ++x) EXPECT_EQ(plain.payload[table + y * stride + x], 0) << name << " row " << y;
      for (size_t x = 37; x < alphaStride; ++x) {
        EXPECT_EQ(plain.payload[table + 5 * stride + y * alphaStride + x], 0) << name << " alpha row " << y;
      }
    }
    for (const char* coding : {"rle", "lz4"}) {
      args.insert(args.end(), {"-c", coding});
      const ImageFile coded = convertOne(work, "p.png", args);
      // Takes "-c" and its value off again, so that the next coding starts from the plain
      // arguments.
      args.resize(args.size() - 2);
      EXPECT_EQ(coded.flags, plain.flags | 0x08) << name << " " << coding;
      EXPECT_EQ(coded.stride, stride) << name << " " << coding;
      EXPECT_EQ(coded.method, std::string_view(coding) == "rle" ? 1u : 2u) << name << " " << coding;
      EXPECT_EQ(coded.dataBytes, plain.payload.size()) << name << " " << coding;
      // Unpacking must return the uncompressed payload byte for byte, palette and row padding
      // included.
      EXPECT_EQ(lvgl_test::dataOf(coded, lvgl::rleBlockBytes(format)), plain.payload) << name << " " << coding;
    }
  }
}

/* RLE streams whose last run is where LVGL's converter fails. */
TEST(LvglLayout, RleCapsLiteralsAndEndsOnALiteral) {
  struct Case {
    const char* what;
    int width;
    int height;
    const char* format;
    std::function<uint32_t(int, int)> colour;
    std::vector<uint8_t> stream; /* expected exactly */
  };
  // Alphas 1 to 120 differ from pixel to pixel and 200 is not among them, so no run forms before x
  // = 120.
  const auto ramp = [](int x, int) { return uint32_t(x < 120 ? x + 1 : 200) << 24; };
  // Bit 7 of a control byte marks a literal and the low seven bits count its blocks. The first
  // literal takes alphas 1 to 120 and seven of the 200s; the other nine follow as a second
  // literal, 127 + 9 = 136.
  std::vector<uint8_t> capped = {0x80 | 127};
  for (int x = 0; x < 127; ++x) capped.push_back(static_cast<uint8_t>(ramp(x, 0) >> 24));
  capped.push_back(0x80 | 9);
  capped.insert(capped.end(), 9, 200);
  // In the second stream 37, 0, 0 repeats a zero block 37 times, which covers 74 bytes; 0x81, 0, 0
  // is a literal of one block, holding byte 75 and its padding.
  const Case cases[] = {
      /* 120 different alphas, then 16 equal: one literal of 136 blocks to
         the converter, whose count spills into bit 7 */
      {"literal past 127 at the end", 136, 1, "A8", ramp, capped},
      /* 25 transparent pixels: colour plane and alpha plane zero, 75 bytes
         in 2-byte blocks, the last one padded */
      {"repeat over the padded block", 5, 5, "RGB565A8", [](int, int) { return 0u; }, {37, 0, 0, 0x81, 0, 0}},
  };
  for (const Case& c : cases) {
    TempDir work;
    writeBytes(work.file("p.png"), makePng(c.width, c.height, 6, 8, c.colour));
    const ImageFile plain = convertOne(work, "p.png", {"-f", c.format});
    const ImageFile coded = convertOne(work, "p.png", {"-f", c.format, "-c", "rle"});
    EXPECT_EQ(coded.stream, c.stream) << c.what;
    // The size recorded is that of the data without the block padding: 75 for the second case, not
    // 76.
    EXPECT_EQ(coded.dataBytes, plain.payload.size()) << c.what;
    EXPECT_EQ(lvgl_test::dataOf(coded, lvgl::rleBlockBytes(*lvgl::findFormat(c.format))), plain.payload) << c.what;
  }
}

TEST(LvglLayout, AutoKeepsTheSmallestAndTheManifestSaysWhich) {
  std::string why;
  // Missing reference inputs fail the test here, with why as the message, instead of skipping it.
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  const std::string inputs = lvgl_test::referenceDir() + "/inputs";
  std::map<std::string, std::map<std::string, size_t>> sizes; /* stem, coding: bytes after the header */
  for (const char* coding : {"none", "rle", "lz4"}) {
    // The coding's name doubles as the output directory, so the three runs do not overwrite one
    // another.
    const ProgramResult run = runConvert(work.path, {"-q", "-f", "a1", "-k", "lvgl-bin", "-c", coding, "-o", coding, inputs});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(work.file(coding))) {
      // 12 bytes are the image header. What a compressed file adds before its stream stays
      // counted, so the codings compare by what they really cost.
      sizes[entry.path().stem().string()][coding] = std::filesystem::file_size(entry.path()) - 12;
    }
  }
  const ProgramResult run =
      runConvert(work.path, {"-q", "-f", "a1", "-k", "lvgl-bin", "-c", "auto", "-o", "auto", "--manifest", "m.json", inputs});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json manifest = nlohmann::json::parse(readText(work.file("m.json")));
  EXPECT_EQ(manifest["format"], "A1");
  EXPECT_EQ(manifest["kind"], "lvgl-bin");
  std::set<std::string> chosen;
  for (const nlohmann::json& file : manifest["files"]) {
    const std::string stem = std::filesystem::path(file["relative"].get<std::string>()).stem().string();
    const std::map<std::string, size_t>& each = sizes.at(stem);
    // On a tie min_element gives the first in key order, which may not be the converter's pick.
    // The checks below therefore compare sizes, not names.
    const auto smallest =
        std::min_element(each.begin(), each.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::string choice = file["compression"]["choice"];
    chosen.insert(choice);
    EXPECT_EQ(file["writtenBytes"], smallest->second) << stem;
    EXPECT_EQ(each.at(choice), smallest->second) << stem << ": " << choice;
    EXPECT_EQ(file["compression"]["code"], std::to_string(choice == "none" ? 0 : choice == "rle" ? 1 : 2)) << stem;
    EXPECT_EQ(file["plainBytes"], each.at("none")) << stem;
  }
  // Makes sure the inputs exercise all three outcomes of auto.
  EXPECT_EQ(chosen.size(), 3u) << "the inputs take each coding";
}

TEST(LvglLayout, DryRunNamesOneOutputPerImage) {
  TempDir work;
  std::filesystem::create_directories(work.file("in/ui"));
  writeBytes(work.file("in/ui/logo-2.png"), makePng(4, 4, 6, 8, pattern));
  for (const auto& [kind, name] : {std::pair{"lvgl", "out/ui/logo-2.c"}, std::pair{"lvgl-bin", "out/ui/logo-2.bin"}}) {
    const ProgramResult run = runConvert(work.path, {"-f", "argb8888", "-k", kind, "-o", "out", "--dry-run", "in"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Comparing the whole output also rules out a second line for another file.
    EXPECT_EQ(run.out, "in/ui/logo-2.png -> " + std::string(name) + "\n") << kind;
  }
  const ProgramResult written = runConvert(work.path, {"-q", "-f", "argb8888", "-k", "lvgl", "-o", "out", "in"});
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  const std::string source = readText(work.file("out/ui/logo-2.c"));
  // The symbol is built from the path below the input directory: ui/logo-2 becomes img_ui_logo_2,
  // with the slash and the hyphen turned into underscores. The attribute macro takes the same name
  // in capitals.
  EXPECT_NE(source.find("uint8_t img_ui_logo_2_map[] = {"), std::string::npos) << source;
  EXPECT_NE(source.find("const lv_image_dsc_t img_ui_logo_2 = {"), std::string::npos);
  EXPECT_NE(source.find("#ifndef LV_ATTRIBUTE_IMG_UI_LOGO_2\n"), std::string::npos);
}

}  // namespace
