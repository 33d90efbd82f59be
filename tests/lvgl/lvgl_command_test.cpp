/* pixorant lvgl against LVGL's converter: every reference folder (its
   README; made by the converter with the folder's options) converted again
   from the reference inputs with the same options must give the same
   files, byte for byte, for every format that has no palette and for the
   palettes the converter keeps (a palette file of the table's size); LZ4
   (another encoder) the same data; the converter's faulty RLE streams
   (README, quirks 6 and 7) left out for ones LVGL decodes right. Then the
   PNGs of --ofmt PNG against the converter's rendering of the reference
   data, and what the converter's command line gives beyond the folder:
   names, --flat, --name, its texts and exit statuses, AUTO, --background's
   spellings, --nemagfx, the inputs it does not read, collisions and
   failures that leave the others converted, the same bytes for any -j. */
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "lvgl_formats.h"
#include "lvgl_support.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using lvgl_test::ImageFile;

// Runs the lvgl subcommand with the test run's own job options. Both insertions go to the front,
// so the subcommand's name has to be inserted last to come first: lvgl, the job options, then the
// caller's arguments. A test that sets -j itself calls runPixorant directly.
ProgramResult runLvgl(const std::string& cwd, std::vector<std::string> args) {
  const std::vector<std::string> jobs = testJobsArgs();
  args.insert(args.begin(), jobs.begin(), jobs.end());
  args.insert(args.begin(), "lvgl");
  return runPixorant(cwd, args);
}

// The tests that read below the reference folder assert referenceFound first, so that a missing
// folder is reported as such and not as a failed conversion.
std::string inputsDir() { return lvgl_test::referenceDir() + "/inputs"; }
std::string outputsDir() { return lvgl_test::referenceDir() + "/outputs"; }

/* The options a reference folder was made with: CF_COMPRESS_OFMT, then
   _VARIANT for a variant. */
struct Folder {
  // The whole folder name, used again as the name of our output folder, so that ours and theirs
  // differ only in the root.
  std::string name;
  std::string cf;
  std::string compress;
  std::string ofmt;
  // A key of kVariants; empty when the folder was made without further options.
  std::string variant;
};
// Maps the variant in a folder's name to the options that repeat it. A reference folder with a
// variant not listed here fails the test instead of being converted with the wrong options.
const std::map<std::string, std::vector<std::string>> kVariants = {{"", {}},
                                                                   {"premultiply", {"--premultiply"}},
                                                                   {"align16", {"--align", "16"}},
                                                                   {"rgb565dither", {"--rgb565dither"}},
                                                                   {"bgwhite", {"--background", "0xFFFFFF"}}};

// Splits at the compression's name, because the colour format may itself hold a "_":
// RGB565_SWAPPED_NONE_BIN has the format RGB565_SWAPPED. A name without one of the three
// compressions gives nullopt.
std::optional<Folder> folderOf(const std::string& name) {
  for (const std::string compress : {"NONE", "RLE", "LZ4"}) {
    const size_t at = name.find("_" + compress + "_");
    if (at == std::string::npos) continue;
    Folder folder{name, name.substr(0, at), compress, {}, {}};
    // The 2 skips the underscores on both sides. In A4_RLE_BIN_align16 the match is at 2, so the
    // rest starts at 2 + 3 + 2 = 7 and is BIN_align16.
    const std::string rest = name.substr(at + compress.size() + 2);
    folder.ofmt = rest.substr(0, rest.find('_'));
    if (rest.find('_') != std::string::npos) folder.variant = rest.substr(rest.find('_') + 1);
    return folder;
  }
  return std::nullopt;
}

// The input names without folder or extension, which the output files share. They are sorted
// because a directory iterator promises no order.
std::vector<std::string> referenceStems() {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(inputsDir())) stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

/* The converter's RLE streams that give LVGL other data than the image's
   (README: quirk 6, then quirk 7). */
const std::set<std::string> kFaultyStreams = {
    "A4_RLE_BIN_align16/icon0010_acquila_architet",
    "I4_RLE_BIN_align16/gradient_rgba40x30",
    "RGB565A8_RLE_BIN/icon1010_clear_left",
    "RGB565A8_RLE_C/icon1010_clear_left",
    "RGB565A8_RLE_BIN_premultiply/icon1010_clear_left",
    "RGB565A8_RLE_BIN_rgb565dither/icon1010_clear_left",
};

/* A .bin file's payload, or a C array's items, with its header as the
   reader wants it: compressed or not. */
ImageFile payloadFile(const std::vector<uint8_t>& payload, bool compressed) {
  // A header of 12 bytes in which only the compressed flag varies. The sizes stay 0: the caller
  // wants the data unpacked and does not look at rows.
  std::vector<uint8_t> bytes = {0x19, 0, static_cast<uint8_t>(compressed ? 0x08 : 0x00), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(payload.begin(), payload.end(), std::back_inserter(bytes));
  // Bytes that do not parse give an empty image, so a broken file shows as unequal data and does
  // not end the test with an exception.
  return lvgl_test::parseImage(bytes).value_or(ImageFile{});
}

// Brings both output kinds to the same bytes: the array items of a C source, or a .bin without its
// header. That lets a C file be compared with the data of a .bin.
std::vector<uint8_t> payloadOf(const std::string& path, const std::string& ofmt) {
  if (ofmt == "C") return lvgl_test::splitCSource(readText(path)).bytes;
  return lvgl_test::parseImage(readBytes(path)).value_or(ImageFile{}).payload;
}

// Converts all folders before comparing any. A compressed or C folder is checked against the
// uncompressed .bin folder of the same format and variant, which the directory's order may bring
// later.
TEST(LvglCommand, EveryReferenceFolderAsLvglsConverterWroteIt) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  std::vector<Folder> folders;
  for (const auto& entry : fs::directory_iterator(outputsDir())) {
    const std::optional<Folder> folder = folderOf(entry.path().filename().string());
    ASSERT_TRUE(folder.has_value()) << entry.path();
    std::vector<std::string> args = {"--cf", folder->cf, "--compress", folder->compress, "--ofmt", folder->ofmt};
    // Asserted before kVariants.at, which would throw on an unknown variant.
    ASSERT_TRUE(kVariants.contains(folder->variant)) << folder->name;
    const std::vector<std::string>& variant = kVariants.at(folder->variant);
    args.insert(args.end(), variant.begin(), variant.end());
    args.insert(args.end(), {"-o", work.file(folder->name), inputsDir()});
    const ProgramResult run = runLvgl(work.path, args);
    ASSERT_EQ(run.exitStatus, 0) << folder->name << "\n" << run.err;
    EXPECT_EQ(run.out, "done 8 files\n") << folder->name;
    /* A palette format warns of the palettes its table pads, as the converter does. */
    std::istringstream lines(run.err);
    // No other text may appear on stderr. The table size follows from the digit in the format's
    // name: 1 << 4 = 16 for I4, 1 << 8 = 256 for I8. AUTO does not start with "I", so a warning
    // there fails.
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(folder->cf.starts_with("I") && line.starts_with("WARNING:root:") &&
                  line.find(" palette: ") != std::string::npos &&
                  line.ends_with(", extended to: " + std::to_string(1 << (folder->cf[1] - '0'))))
          << folder->name << ": " << line;
    }
    folders.push_back(*folder);
  }
  // Pins the number of folders, since an incomplete reference would otherwise pass with fewer
  // comparisons.
  ASSERT_EQ(folders.size(), 133u);
  // Found by decoding, not taken from kFaultyStreams, so that the comparison at the end notices a
  // stream too many as well as one missing.
  std::set<std::string> faulty;
  size_t sameBytes = 0;
  for (const Folder& folder : folders) {
    const lvgl::Format* format = lvgl::findFormat(folder.cf); /* null: AUTO */
    // AUTO counts as a palette format, because it may choose one for an input; its files are then
    // compared in full only where the palette is kept.
    const bool palette = format == nullptr || lvgl::rowOf(*format)->group == kGroupPalette;
    // The unit the RLE stream repeats, needed to unpack it. AUTO has no single format to ask and
    // uses 1.
    const size_t block = format != nullptr ? lvgl::rleBlockBytes(*format) : 1;
    const bool compressed = folder.compress != "NONE";
    const std::string extension = folder.ofmt == "C" ? ".c" : ".bin";
    // The uncompressed counterpart: A4_RLE_BIN_align16 is checked against A4_NONE_BIN_align16. The
    // variant must stay, as it changes the data.
    const std::string plainFolder = folder.cf + "_NONE_BIN" + (folder.variant.empty() ? "" : "_" + folder.variant);
    for (const std::string& stem : referenceStems()) {
      const std::string what = folder.name + "/" + stem;
      const std::string ourPath = work.file(what + extension);
      const std::string theirPath = outputsDir() + "/" + what + extension;
      const std::vector<uint8_t> ours = readBytes(ourPath);
      const std::vector<uint8_t> theirs = readBytes(theirPath);
      /* The header (the descriptor of a C source) is the converter's, AUTO's choice among the palettes too. */
      if (folder.ofmt == "C") {
        // Compares the text around the array items, which holds for compressed files too, whatever
        // their items are.
        const lvgl_test::CSource ourText = lvgl_test::splitCSource(readText(ourPath));
        const lvgl_test::CSource theirText = lvgl_test::splitCSource(readText(theirPath));
        EXPECT_EQ(ourText.before, theirText.before) << what;
        EXPECT_EQ(ourText.after, theirText.after) << what;
      } else {
        // The first 12 bytes are taken by iterator below, which needs that many to be there.
        ASSERT_GE(ours.size(), 12u) << what;
        EXPECT_EQ(std::vector<uint8_t>(ours.begin(), ours.begin() + 12),
                  std::vector<uint8_t>(theirs.begin(), theirs.begin() + 12))
            << what << ": header";
      }
      const ImageFile ourImage = payloadFile(payloadOf(ourPath, folder.ofmt), compressed);
      const ImageFile theirImage = payloadFile(payloadOf(theirPath, folder.ofmt), compressed);
      const std::vector<uint8_t> ourPlain = payloadOf(work.file(plainFolder + "/" + stem + ".bin"), "BIN");
      const std::vector<uint8_t> theirPlain = payloadOf(outputsDir() + "/" + plainFolder + "/" + stem + ".bin", "BIN");
      // Unpacks our file as LVGL would; a stream that cannot be unpacked gives nullopt and so
      // differs from the plain data. This check runs for palette and LZ4 files too, before the
      // exceptions below leave the loop.
      const std::optional<std::vector<uint8_t>> ourData = lvgl_test::dataOf(ourImage, block);
      EXPECT_EQ(ourData, ourPlain) << what << ": LVGL does not get the image's data from our file";
      // Their file is faulty when it does not unpack to their own uncompressed data. It has to be
      // recorded ahead of the palette exception, because kFaultyStreams names an I4 file.
      const bool theirsFaulty = lvgl_test::dataOf(theirImage, block) != theirPlain;
      if (theirsFaulty) faulty.insert(what);
      /* The palettes Pixorant quantises differ from pngquant's; a palette file of the table's size is kept. */
      if (palette && !(stem == "palette16" && (folder.cf == "I4" || folder.cf == "AUTO"))) continue;
      // Here the files need not match byte for byte, so the uncompressed data of both sides are
      // compared instead. That keeps a real difference in the pixels from hiding behind a
      // different encoder.
      if (folder.compress == "LZ4" || theirsFaulty) {
        EXPECT_EQ(ourPlain, theirPlain) << what << ": not the converter's data";
        if (theirsFaulty) {
          // An equal file would repeat the stream that LVGL unpacks wrongly.
          EXPECT_NE(ours, theirs) << what << ": the converter's faulty stream is copied";
        }
        continue;
      }
      EXPECT_EQ(ours, theirs) << what;
      ++sameBytes;
    }
  }
  EXPECT_EQ(faulty, kFaultyStreams);
  // A floor on the exact comparisons, so that a change to the exceptions above cannot quietly
  // leave most files out.
  EXPECT_GT(sameBytes, 500u);
}

/* A PNG decoded by libpng as RGBA, with its IHDR's bit depth and colour type. */
struct DecodedPng {
  int bitDepth = 0;
  // -1 is no PNG colour type, whereas 0 is grey; a file too short to have a header therefore
  // matches no expected type.
  int colourType = -1;
  std::vector<std::array<uint8_t, 4>> pixels;
};
DecodedPng decodePng(const std::vector<uint8_t>& file) {
  DecodedPng decoded;
  // 8 bytes of signature and 25 of the IHDR chunk: length 4, name 4, contents 13, checksum 4.
  // Width and height fill bytes 16 to 23, so the bit depth is byte 24 and the colour type byte 25.
  if (file.size() < 33) return decoded;
  decoded.bitDepth = file[24];
  decoded.colourType = file[25];
  png_image image{};
  // libpng's simplified reader wants the structure zeroed and its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return decoded;
  // Has libpng turn grey, palette and RGB files into the same four bytes a pixel. PNG_IMAGE_SIZE
  // depends on the format, so it must be set before the buffer is made.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // A file that fails to decode comes back without pixels, which the caller's count of pixels
  // catches.
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return decoded;
  for (size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    decoded.pixels.push_back({rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]});
  }
  return decoded;
}

/* How the converter renders a format's data as a PNG (its to_png): the
   colour type and depth, and each pixel from the uncompressed data of the
   reference's .bin file (5- and 6-bit levels widened as v | v << 3 and
   v | v << 2, ARGB8888_PREMULTIPLIED premultiplied once more). RGB565A8's
   PNG is broken there (no pixels): ours shows the image. */
struct Rendering {
  std::string cf;
  // PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
  int colourType;
  int bitDepth;
};
const Rendering kRenderings[] = {
    {"L8", 0, 8},       {"AL88", 4, 8},
    {"A1", 6, 8},       {"A2", 6, 8},
    {"A4", 6, 8},       {"A8", 6, 8},
    {"RGB565", 2, 8},   {"RGB565_SWAPPED", 2, 8},
    {"RGB565A8", 6, 8}, {"ARGB8565", 6, 8},
    {"RGB888", 2, 8},   {"XRGB8888", 6, 8},
    {"ARGB8888", 6, 8}, {"ARGB8888_PREMULTIPLIED", 6, 8},
    {"I4", 3, 4},
};

// Reads one pixel of the reference's uncompressed data and returns it as R, G, B, A. The formats
// are told apart by name, and what no branch takes is read as four bytes B, G, R, A at the end:
// XRGB8888, ARGB8888 and ARGB8888_PREMULTIPLIED.
std::array<uint8_t, 4> renderedPixel(const std::string& cf, const ImageFile& image, size_t x, size_t y) {
  const std::vector<uint8_t>& d = image.payload;
  // 16 entries of 4 bytes stand before the rows of I4.
  const size_t table = cf == "I4" ? 64 : 0;
  const size_t at = table + y * image.stride;
  // Not the usual repeat of the top bits: the level 16 of 5 bits gives 128 | 16 = 144, where v <<
  // 3 | v >> 2 would give 132. The ends still fit, 0 giving 0 and 31 giving 255.
  const auto widened = [](uint32_t v, int bits) { return static_cast<uint8_t>((v << (8 - bits) | v) & 0xFF); };
  const auto rgb565 = [&](uint32_t v, uint8_t alpha) {
    return std::array<uint8_t, 4>{widened(v >> 11, 5), widened((v >> 5) & 0x3F, 6), widened(v & 0x1F, 5), alpha};
  };
  if (cf == "L8") return {d[at + x], d[at + x], d[at + x], 255};
  if (cf == "AL88") return {d[at + 2 * x], d[at + 2 * x], d[at + 2 * x], d[at + 2 * x + 1]};
  // The length of 2 keeps this to A1, A2, A4 and A8; AL88 and the ARGB formats start with the same
  // letter.
  if (cf.starts_with("A") && cf.size() == 2) {
    const int bits = cf[1] - '0';
    // Pixels are packed from the highest bits down. At A2, x = 5 starts at bit 10: byte 1, shifted
    // by 8 - 2 - 2 = 4.
    const uint32_t level = (d[at + x * bits / 8] >> (8 - bits - static_cast<int>(x * bits % 8))) & ((1u << bits) - 1);
    // Black with the level stretched to 0 to 255: level 2 of A2 gives 2 * 255 / 3 = 170, level 8
    // of A4 gives 136.
    return {0, 0, 0, static_cast<uint8_t>(level * 255 / ((1u << bits) - 1))};
  }
  if (cf == "I4") {
    // An even x is in the high half of the byte, an odd one in the low half.
    const size_t index = (d[at + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
    // The entries are stored B, G, R, A and returned as R, G, B, A.
    return {d[4 * index + 2], d[4 * index + 1], d[4 * index], d[4 * index + 3]};
  }
  if (cf == "RGB565") return rgb565(d[at + 2 * x] | d[at + 2 * x + 1] << 8, 255);
  if (cf == "RGB565_SWAPPED") return rgb565(d[at + 2 * x] << 8 | d[at + 2 * x + 1], 255);
  if (cf == "RGB565A8") {
    // The alpha bytes follow all the colour rows as a plane of their own. Its rows are half the
    // colour stride, since a colour takes two bytes and an alpha one.
    return rgb565(d[at + 2 * x] | d[at + 2 * x + 1] << 8, d[image.height * image.stride + y * image.stride / 2 + x]);
  }
  if (cf == "ARGB8565") return rgb565(d[at + 3 * x] | d[at + 3 * x + 1] << 8, d[at + 3 * x + 2]);
  if (cf == "RGB888") return {d[at + 3 * x + 2], d[at + 3 * x + 1], d[at + 3 * x], 255};
  std::array<uint8_t, 4> pixel = {d[at + 4 * x + 2], d[at + 4 * x + 1], d[at + 4 * x], d[at + 4 * x + 3]};
  if (cf == "ARGB8888_PREMULTIPLIED") {
    // Cuts and does not round: 100 at alpha 128 gives 12800 / 255 = 50. Alpha itself is left as it
    // is.
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(pixel[c] * pixel[3] / 255);
  }
  return pixel;
}

TEST(LvglCommand, PngsAreTheConvertersRendering) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  for (const Rendering& rendering : kRenderings) {
    // RLE is asked for although the result is held against uncompressed data: compression must
    // make no difference to a PNG.
    const ProgramResult run = runLvgl(
        work.path, {"--cf", rendering.cf, "--ofmt", "PNG", "--compress", "RLE", "-o", rendering.cf, inputsDir()});
    ASSERT_EQ(run.exitStatus, 0) << rendering.cf << "\n" << run.err;
    for (const std::string& stem : referenceStems()) {
      if (rendering.cf == "I4" && stem != "palette16") continue; /* pngquant's palettes */
      const std::string what = rendering.cf + "/" + stem;
      const DecodedPng png = decodePng(readBytes(work.file(what + ".png")));
      EXPECT_EQ(png.colourType, rendering.colourType) << what;
      EXPECT_EQ(png.bitDepth, rendering.bitDepth) << what;
      const ImageFile image =
          lvgl_test::parseImage(readBytes(outputsDir() + "/" + rendering.cf + "_NONE_BIN/" + stem + ".bin")).value();
      // Guards the indexing below, and fails for a PNG that could not be decoded, which has no
      // pixels.
      ASSERT_EQ(png.pixels.size(), size_t{image.width} * image.height) << what;
      for (size_t y = 0; y < image.height; ++y) {
        for (size_t x = 0; x < image.width; ++x) {
          // ASSERT ends the test at the first wrong pixel, so a wrong format does not report
          // thousands of them.
          ASSERT_EQ(png.pixels[y * image.width + x], renderedPixel(rendering.cf, image, x, y))
              << what << " at " << x << "," << y;
        }
      }
    }
  }
}

/* Every file below dir, "/"-separated, sorted. */
std::vector<std::string> filesBelow(const std::string& dir) {
  std::vector<std::string> files;
  // A folder that was not made counts as empty, which lets a test expect that nothing was written.
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 may have; hence the
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

/* writeBytes into a directory made first. */
void writeInput(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  writeBytes(path, bytes);
}

// Opaque, with a different colour for each pixel of a small picture: (2, 1) is 0xFF3C2880. Past y
// = 6 the green value would exceed 255 and run into red.
uint32_t gradient(int x, int y) { return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 40) << 8 | 0x80; }

TEST(LvglCommand, NamesMirroredOrFlatAsTheConverterGivesThem) {
  TempDir work;
  writeInput(work.file("in/a-b.v2.png"), makePng(4, 3, 6, 8, gradient));
  writeInput(work.file("in/sub/c.png"), makePng(4, 3, 2, 8, gradient));
  // Not a picture: the expected lists below leave it out, and the run must neither fail nor warn
  // over it.
  writeInput(work.file("in/notes.txt"), {'x'});
  /* The C names: the file's name up to its first ".", "-" as "_"; or --name. */
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string cName; /* of the first file */
  };
  // Without -o the files go to output/. The last two cases differ only in --ofmt C: --name renames
  // a C file and its symbols, but leaves the name of a .bin alone.
  const Case cases[] = {
      {{"--ofmt", "C", "in"}, {"a-b.v2.c", "sub/c.c"}, "a_b"},
      {{"--ofmt", "C", "--flat", "in"}, {"a-b.v2.c", "c.c"}, "a_b"},
      {{"in"}, {"a-b.v2.bin", "sub/c.bin"}, ""},
      {{"--ofmt", "PNG", "--flat", "in"}, {"a-b.v2.png", "c.png"}, ""},
      {{"--ofmt", "C", "--name", "logo", "in/sub/c.png"}, {"logo.c"}, "logo"},
      {{"--name", "logo", "in/sub/c.png"}, {"c.bin"}, ""},
  };
  for (const Case& each : cases) {
    // Files of the case before would otherwise be listed with this one's.
    fs::remove_all(work.file("output"));
    std::vector<std::string> args = {"--cf", "RGB565"};
    args.insert(args.end(), each.args.begin(), each.args.end());
    const ProgramResult run = runLvgl(work.path, args);
    const std::string what = ::testing::PrintToString(each.args);
    ASSERT_EQ(run.exitStatus, 0) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "done " + std::to_string(each.files.size()) + " files\n") << what;
    EXPECT_EQ(run.err, "") << what;
    EXPECT_EQ(filesBelow(work.file("output")), each.files) << what;
    if (each.cName.empty()) continue;
    const std::string text = readText(work.file("output/" + each.files.front()));
    // The name must appear in the attribute's guard, in capitals (LV_ATTRIBUTE_A_B for a_b), in
    // the data array and in the descriptor.
    for (const std::string& line :
         {"#ifndef LV_ATTRIBUTE_" + upper(each.cName) + "\n", "uint8_t " + each.cName + "_map[] = {\n",
          "const lv_image_dsc_t " + each.cName + " = {\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << what << ": " << line;
    }
  }
}

TEST(LvglCommand, SharedNamesRefuseEveryFileThatSharesThem) {
  TempDir work;
  // Two kinds of clash: the x files share a whole name in different folders, the y files only the
  // part before the first ".". z clashes with nothing and must come through each time.
  for (const char* name : {"in/a/x.png", "in/b/x.png", "in/a/y.v1.png", "in/a/y.v2.png", "in/b/z.png"}) {
    writeInput(work.file(name), makePng(2, 2, 6, 8, gradient));
  }
  // With --flat the x files would land on one path. The y files keep their .v1 and .v2 in the
  // output name, so both are written.
  const ProgramResult flat = runLvgl(work.path, {"--cf", "ARGB8888", "--flat", "in"});
  EXPECT_EQ(flat.exitStatus, 1);
  EXPECT_EQ(flat.out, "");
  EXPECT_NE(flat.err.find("in/a/x.png: shares its output name \"x\" with in/b/x.png; neither is written"),
            std::string::npos)
      << flat.err;
  EXPECT_NE(flat.err.find("in/b/x.png: shares its output name \"x\" with in/a/x.png"), std::string::npos);
  EXPECT_NE(flat.err.find("pixorant lvgl: 3 converted, 2 failed\n"), std::string::npos) << flat.err;
  EXPECT_EQ(filesBelow(work.file("output")), (std::vector<std::string>{"y.v1.bin", "y.v2.bin", "z.bin"}));
  /* Mirrored the outputs differ; C sources of one C name would not link together. */
  fs::remove_all(work.file("output"));
  const ProgramResult c = runLvgl(work.path, {"--cf", "ARGB8888", "--ofmt", "C", "in"});
  EXPECT_EQ(c.exitStatus, 1);
  EXPECT_NE(c.err.find("in/a/y.v1.png: shares its C name \"y\" with in/a/y.v2.png"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("in/a/x.png: shares its C name \"x\" with in/b/x.png"), std::string::npos) << c.err;
  // As C sources both pairs clash, x and y, and z alone is left. The folders keep the paths apart
  // but not the symbols.
  EXPECT_EQ(filesBelow(work.file("output")), (std::vector<std::string>{"b/z.c"}));
}

TEST(LvglCommand, RefusalsExitAsTheConverterExits) {
  TempDir work;
  writeInput(work.file("in/p.png"), makePng(3, 2, 6, 8, gradient));
  // A good picture whose name starts with a digit, so that only its C name can be refused.
  writeInput(work.file("in/9lives.png"), makePng(3, 2, 6, 8, gradient));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Text that cannot be read as a valid value ends with 2; readable values that are out of range
  // or do not suit the format or the inputs end with 1. So --align 16.0 gives 2 but --align 0
  // gives 1. The last case converts one of its two files and still ends with 1.
  const Case cases[] = {
      {{"--cf", "RAW", "in"}, 2, "--cf RAW: embeds the input file unconverted"},
      {{"--cf", "RAW_ALPHA", "in"}, 2, "--cf RAW_ALPHA: embeds"},
      {{"--cf", "rgb565", "in"}, 2, "'rgb565' is not valid"},
      {{"--compress", "lz4", "in"}, 2, "'lz4' is not valid"},
      {{"--ofmt", "bin", "in"}, 2, "'bin' is not valid"},
      {{"--background", "0xGG", "in"}, 2, "'0xGG' is not an integer"},
      {{"--background", "010", "in"}, 2, "'010' is not an integer"},
      {{"--background", "1__0", "in"}, 2, "'1__0' is not an integer"},
      {{"--ofmt", "C", "--name", "9lives", "in/p.png"}, 2, "no C name"},
      {{"in", "--unknown"}, 2, "--unknown"},
      {{"--cf", "RGB565", "--premultiply", "in"}, 1, "--premultiply: RGB565 has no alpha channel"},
      {{"--cf", "XRGB8888", "--premultiply", "in"}, 1, "--premultiply: XRGB8888 is not premultiplied"},
      {{"--cf", "AL88", "--premultiply", "in"}, 1, "--premultiply: AL88 is not premultiplied"},
      {{"--align", "16.0", "in"}, 2, "'16.0' is not an integer"},
      {{"--align", "0", "in"}, 1, "--align 0: the stride alignment must be from 1 to 65535"},
      {{"--align", "-4", "in"}, 1, "--align -4: the stride alignment"},
      {{"--align", "65536", "in"}, 1, "--align 65536"},
      {{"--name", "x", "in"}, 1, "invalid input: cannot specify --name when input is a directory"},
      {{"--name", "x", "in/p.png", "in/9lives.png"}, 1, "--name: names the output of one input file"},
      {{"--ofmt", "C", "--cf", "RGB565", "in"}, 1, "its C name \"9lives\" is no C identifier"},
  };
  for (const Case& each : cases) {
    const ProgramResult run = runLvgl(work.path, each.args);
    const std::string what = ::testing::PrintToString(each.args);
    EXPECT_EQ(run.exitStatus, each.status) << what << "\n" << run.err;
    EXPECT_NE(run.err.find(each.says), std::string::npos) << what << "\n" << run.err;
    // No "done" line may appear on a refusal, not even when one file was written.
    EXPECT_EQ(run.out, "") << what;
  }
  /* Only the file that cannot be written is left out. */
  EXPECT_EQ(filesBelow(work.file("output")), (std::vector<std::string>{"p.c"}));
}

TEST(LvglCommand, AFailedFileLeavesTheOthersConvertedAndTheTextsAreTheConverters) {
  TempDir work;
  writeInput(work.file("in/good.png"), makePng(4, 2, 6, 8, gradient));
  // Starts like a PNG and breaks off inside the signature, so it is taken as an input and fails
  // only when read.
  writeInput(work.file("in/bad.png"), {0x89, 'P', 'N', 'G', 0, 1, 2});
  const ProgramResult run = runLvgl(work.path, {"-v", "--cf", "RGB565", "in"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("pixorant lvgl: in/bad.png: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("INFO:root:from png: in/good.png, cf: RGB565\n"), std::string::npos) << run.err;
  // 4 x 2 pixels of two bytes are the 16 bytes named here.
  EXPECT_NE(run.err.find("INFO:root:len: 16 for good.png \n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("pixorant lvgl: 1 converted, 1 failed\n"), std::string::npos) << run.err;
  EXPECT_EQ(filesBelow(work.file("output")), (std::vector<std::string>{"good.bin"}));
  /* A palette the table pads: the converter's warning, -v or not. */
  const ProgramResult padded = runLvgl(work.path, {"--cf", "I4", "-o", "i4", "in/good.png"});
  EXPECT_EQ(padded.exitStatus, 0) << padded.err;
  EXPECT_EQ(padded.out, "done 1 files\n");
  // The gradient gives 4 x 2 = 8 distinct colours, and I4's table has 16 entries. The whole of
  // stderr is compared, so nothing else may be said.
  EXPECT_EQ(padded.err, "WARNING:root:good.png palette: 8, extended to: 16\n");
}

/* colours distinct opaque colours, one a pixel along the row. */
std::vector<uint8_t> pngOfColours(int colours) {
  // The steps of 9 stay within the green byte up to x = 28, more than the 17 colours used here.
  return makePng(colours, 1, 2, 8, [](int x, int) { return 0xFF000000u | uint32_t(x * 9) << 8; });
}

// The counts sit on the limits of the palettes: 2 colours still fit 1 bit, 3 need 2 bits, 16 still
// fit 4 bits and 17 need 8. The file named icon.RGB565 also has 17 colours, so only its name can
// explain another format.
TEST(LvglCommand, AutoTakesTheFormatANameHoldsOrAPaletteForTheColours) {
  TempDir work;
  writeInput(work.file("in/two.png"), pngOfColours(2));
  writeInput(work.file("in/three.png"), pngOfColours(3));
  writeInput(work.file("in/sixteen.png"), pngOfColours(16));
  writeInput(work.file("in/many.png"), pngOfColours(17));
  writeInput(work.file("in/icon.RGB565.png"), pngOfColours(17));
  // A format the command does not convert, asked for by name: this file alone fails, which makes
  // the status 1 while the others are written.
  writeInput(work.file("in/raw.RAW.png"), pngOfColours(2));
  /* A palette file keeps its palette under AUTO, padded with transparent white. */
  PngChunks chunks;
  // Five entries, one too many for 2 bits, so the file becomes I4. The alphas cover the first
  // three entries only; the others count as opaque.
  chunks.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0};
  chunks.paletteAlpha = {255, 0, 128};
  writeInput(work.file("in/five.png"), makePngFromSamples(3, 2, 3, 8, {4, 3, 2, 1, 0, 4}, chunks));
  const ProgramResult run = runLvgl(work.path, {"--cf", "AUTO", "in"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("in/raw.RAW.png: its name asks for LVGL's colour format RAW"), std::string::npos) << run.err;
  const std::map<std::string, uint8_t> cf = {{"two", 0x07},  {"three", 0x08},       {"sixteen", 0x09},
                                             {"many", 0x0A}, {"icon.RGB565", 0x12}, {"five", 0x09}};
  for (const auto& [stem, code] : cf) {
    const std::optional<ImageFile> image = lvgl_test::parseImage(readBytes(work.file("output/" + stem + ".bin")));
    ASSERT_TRUE(image.has_value()) << stem;
    EXPECT_EQ(image->cf, code) << stem;
  }
  const ImageFile five = *lvgl_test::parseImage(readBytes(work.file("output/five.bin")));
  // The five entries and the first padded one, 4 bytes each as B, G, R, A. Entry 1 keeps its
  // colour although its alpha is 0.
  const std::vector<uint8_t> table(five.payload.begin(), five.payload.begin() + 24);
  EXPECT_EQ(table, (std::vector<uint8_t>{0x30, 0x20, 0x10, 255, 0x60, 0x50, 0x40, 0,   0x90, 0x80, 0x70, 128,
                                         0xC0, 0xB0, 0xA0, 255, 0xF0, 0xE0, 0xD0, 255, 255,  255,  255,  0}));
  // The rows start behind the full table of 16 * 4 = 64 bytes. Three indices of 4 bits take two
  // bytes: 4, 3, 2 become 43 20 and 1, 0, 4 become 10 40.
  EXPECT_EQ(std::vector<uint8_t>(five.payload.begin() + 64, five.payload.end()),
            (std::vector<uint8_t>{0x43, 0x20, 0x10, 0x40}));
}

TEST(LvglCommand, BackgroundTakesTheConvertersSpellings) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  // Each spelling means white: the octal one is 8 digits of 3 bits, the binary one 24 ones joined
  // from its pieces, and -1 has its low 24 bits set. Spaces around the number, single underscores
  // and capital prefixes are accepted.
  for (const char* spelling : {"0xFFFFFF", "16777215", "-1", "0XFF_FFFF", " 0xffffff ", "0o77777777",
                               "0b"
                               "1111"
                               "1111"
                               "1111"
                               "1111"
                               "1111"
                               "1111"}) {
    const ProgramResult run = runLvgl(
        work.path, {"--cf", "L8", "--background", spelling, "-o", "out", inputsDir() + "/photo_64x48.png",
                    inputsDir() + "/icon0010_acquila_architet.png"});
    ASSERT_EQ(run.exitStatus, 0) << spelling << "\n" << run.err;
    for (const char* stem : {"photo_64x48", "icon0010_acquila_architet"}) {
      EXPECT_EQ(readBytes(work.file(std::string("out/") + stem + ".bin")),
                readBytes(outputsDir() + "/L8_NONE_BIN_bgwhite/" + stem + ".bin"))
          << spelling << " " << stem;
    }
  }
}

TEST(LvglCommand, NemaGfxSwapsTheNibblesOfI8sIndices) {
  TempDir work;
  PngChunks chunks;
  // Entry i is the grey of level i. A palette of 256 entries already fills I8's table, so it is
  // kept and the indices do not move.
  for (uint32_t i = 0; i < 256; ++i) chunks.palette.push_back(i * 0x010101);
  std::vector<uint16_t> indices;
  // Each index occurs once and in order, so the byte at position i of the rows must be i in the
  // plain file.
  for (uint16_t i = 0; i < 256; ++i) indices.push_back(i);
  writeInput(work.file("p.png"), makePngFromSamples(16, 16, 3, 8, indices, chunks));
  ASSERT_EQ(runLvgl(work.path, {"--cf", "I8", "-o", "plain", "p.png"}).exitStatus, 0);
  ASSERT_EQ(runLvgl(work.path, {"--cf", "I8", "--nemagfx", "-o", "nema", "p.png"}).exitStatus, 0);
  const ImageFile plain = *lvgl_test::parseImage(readBytes(work.file("plain/p.bin")));
  const ImageFile nema = *lvgl_test::parseImage(readBytes(work.file("nema/p.bin")));
  // 256 entries of 4 bytes, then 16 x 16 indices.
  ASSERT_EQ(plain.payload.size(), 1024u + 256u);
  ASSERT_EQ(nema.payload.size(), plain.payload.size());
  // The palette must stay as it is; only the indices are changed.
  for (size_t at = 0; at < 1024; ++at) EXPECT_EQ(nema.payload[at], plain.payload[at]) << "palette byte " << at;
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(plain.payload[1024 + i], i);
    // The halves of the byte change places: 0x1F becomes 0xF1.
    EXPECT_EQ(nema.payload[1024 + i], (i >> 4) | (i & 15) << 4) << i;
  }
}

TEST(LvglCommand, BmpAndJpegInputsConvertAsTheirPixels) {
  TempDir work;
  const auto colour = [](int x, int y) {
    // Alpha varies too, from 0 to 243 over 5 x 4 pixels, so a BMP whose alpha was dropped would
    // differ from the PNG in ARGB8888.
    return uint32_t(x * 60 + y) << 24 | uint32_t(x * 50) << 16 | uint32_t(y * 70) << 8 | 0x33;
  };
  writeInput(work.file("png/i.png"), makePng(5, 4, 6, 8, colour));
  writeInput(work.file("bmp/i.bmp"), makeTrueColourBmp(5, 4, 32, colour));
  writeInput(work.file("jpeg/i.jpg"), makeJpeg(5, 4, 3, colour));
  for (const char* cf : {"ARGB8888", "RGB565", "L8"}) {
    for (const char* dir : {"png", "bmp", "jpeg"}) {
      const ProgramResult run = runLvgl(work.path, {"--cf", cf, "-o", std::string("out/") + cf + "/" + dir, dir});
      EXPECT_EQ(run.exitStatus, 0) << cf << " " << dir << "\n" << run.err;
      EXPECT_EQ(run.out, "done 1 files\n");
    }
    // Only the BMP is held against the PNG. JPEG is lossy and carries no alpha, so its conversion
    // has to succeed but its bytes are not compared.
    EXPECT_EQ(readBytes(work.file(std::string("out/") + cf + "/png/i.bin")),
              readBytes(work.file(std::string("out/") + cf + "/bmp/i.bin")))
        << cf;
  }
}

TEST(LvglCommand, AnyAlignAndTheSameBytesForAnyJobs) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  // runPixorant, because runLvgl would add job options of its own. 0_3 is the alignment 3 in the
  // converter's spelling.
  for (const char* jobs : {"1", "8"}) {
    const ProgramResult run = runPixorant(work.path, {"lvgl", "-j", jobs, "--cf", "AUTO", "--compress", "RLE",
                                                      "--align", "0_3", "-o", std::string("j") + jobs, inputsDir()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }
  for (const std::string& stem : referenceStems()) {
    const std::vector<uint8_t> one = readBytes(work.file("j1/" + stem + ".bin"));
    EXPECT_EQ(one, readBytes(work.file("j8/" + stem + ".bin"))) << stem;
    const ImageFile image = *lvgl_test::parseImage(one);
    // 0x09 is I4, with 4 bits a pixel; the other results are taken as 8 bits.
    const size_t rowBytes = (image.width * (image.cf == 0x09 ? 4u : 8u) + 7) / 8;
    // Rounded up to a multiple of 3: a row of 40 bytes gets a stride of 42 / 3 * 3 = 42.
    EXPECT_EQ(image.stride, (rowBytes + 2) / 3 * 3) << stem;
  }
  /* RGB565A8's alpha rows are half the stride: an odd stride is refused. */
  const ProgramResult odd = runLvgl(work.path, {"--cf", "RGB565A8", "--align", "3", "-o", "odd", inputsDir()});
  EXPECT_EQ(odd.exitStatus, 1);
  // Half of 75 is no whole number of bytes, so the alpha rows would have no valid stride.
  EXPECT_NE(odd.err.find("icon1010_clear_left.png: a stride of 75 bytes is odd"), std::string::npos) << odd.err;
}

/* The long options a text names. */
std::set<std::string> longOptionsIn(const std::string& text) {
  std::set<std::string> names;
  // The character before the dashes may be no letter, digit or dash, so dashes inside a word do
  // not start an option. The last character must be a letter or digit, which leaves out
  // punctuation behind the name.
  const std::regex option("(^|[^A-Za-z0-9-])(--[a-z][a-z0-9-]*[a-z0-9])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

TEST(LvglCommand, HelpAndManPageNameTheSameOptions) {
  TempDir work;
  const ProgramResult help = runPixorant(work.path, {"lvgl", "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  // Needs PIXORANT_SOURCE_DIR in the environment, naming the source tree.
  const std::string page = readText(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/docs/pixorant.1");
  const size_t start = page.find(".SH \"PIXORANT LVGL\"");
  ASSERT_NE(start, std::string::npos);
  // From the heading to the next .SH, or to the end of the page when none follows, as substr stops
  // there anyway. Options of other subcommands stay out.
  const std::string section = page.substr(start, page.find("\n.SH ", start + 1) - start);
  // The page writes a dash as \-, which has to be turned back before the names can be found.
  // Comparing sets ignores order and repeats, and fails for an option named on one side only.
  EXPECT_EQ(longOptionsIn(std::regex_replace(section, std::regex(R"(\\-)"), "-")), longOptionsIn(help.out));
  const ProgramResult summary = runPixorant(work.path, {"--help"});
  EXPECT_NE(summary.out.find("pixorant lvgl [OPTIONS] INPUT..."), std::string::npos) << summary.out;
}

}  // namespace
