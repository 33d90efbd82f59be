/* pixorant convert's LVGL images against what LVGL's own converter wrote
   for the reference inputs (PIXORANT_LVGL_REFERENCE, its README says how),
   for every format of lvgl::kFormats, each coding, and the variants the
   folder has (--align 16, --premultiply, --background FFFFFF). Headers
   always agree; our compressed data is always our uncompressed data, as
   LVGL decompresses it. The data agrees by the format's rule:

   - kBytes: the conversions are the same, so .bin files of none and rle
     are equal byte for byte (Pixorant's RLE chooses the converter's runs)
     and lz4's data is the same; but the two streams the converter writes
     wrongly (its literal count past 127, a repeat over the padded last
     block) give LVGL other data than its uncompressed file;
   - kOpaqueFlattened (RGB565, RGB565_SWAPPED, RGB888, XRGB8888): the
     converter flattens every pixel onto black with (c * a) >> 8, so an
     opaque channel c becomes c - 1; at every opaque pixel the reference
     holds that rule's value, and the two agree where that value is
     Pixorant's (truncated alike);
   - kNear: a byte of the pixel within `tolerance`, its alpha byte equal:
     AL88 and L8 (the converter truncates the luminance, Pixorant rounds;
     L8 is flattened onto black, so opaque pixels only),
     ARGB8888_PREMULTIPLIED (floor(c * a / 255) against Pixorant's
     rounding);
   - kIndexed (I1 ... I8): the converter quantises with pngquant, so the
     data agrees only where it keeps the input's palette, an input with
     2^bits entries, and there but for the colour of a transparent entry;
   - the premultiply and background variants: headers only (the converter
     premultiplies with >> 8 and flattens with >> 8).

   The C sources against the reference's: the same text around the array
   (includes, attribute macro, descriptor with its header fields), the array
   laid out as the converter lays it (16 bytes a line compressed, one stride
   a line otherwise, a palette 16 bytes a line), holding the .bin's data;
   equal as a whole where the .bin files are. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "lvgl_formats.h"
#include "lvgl_support.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using lvgl_test::ImageFile;

enum class Agreement { kBytes, kOpaqueFlattened, kNear, kIndexed, kHeader };

struct Rule {
  Agreement agreement;
  int tolerance = 0;       /* kNear: the largest difference of a byte other than alpha */
  int alphaByte = -1;      /* kNear: the pixel's byte that holds alpha, equal in both */
  bool opaqueOnly = false; /* kNear: the converter flattens the other pixels */
};

const std::map<std::string_view, Rule> kRules = {
    {"RGB565", {Agreement::kOpaqueFlattened}},
    {"RGB565_SWAPPED", {Agreement::kOpaqueFlattened}},
    {"RGB565A8", {Agreement::kBytes}},
    {"ARGB8565", {Agreement::kBytes}},
    {"RGB888", {Agreement::kOpaqueFlattened}},
    {"XRGB8888", {Agreement::kOpaqueFlattened}},
    {"ARGB8888", {Agreement::kBytes}},
    {"ARGB8888_PREMULTIPLIED", {Agreement::kNear, 1, 3}},
    {"L8", {Agreement::kNear, 2, -1, true}},
    {"AL88", {Agreement::kNear, 1, 1}},
    {"A1", {Agreement::kBytes}},
    {"A2", {Agreement::kBytes}},
    {"A4", {Agreement::kBytes}},
    {"A8", {Agreement::kBytes}},
    {"I1", {Agreement::kIndexed}},
    {"I2", {Agreement::kIndexed}},
    {"I4", {Agreement::kIndexed}},
    {"I8", {Agreement::kIndexed}},
};

struct Variant {
  std::string suffix; /* of the reference folder */
  std::vector<std::string> args;
  bool headerOnly;
};
const Variant kVariants[] = {{"", {}, false},
                             {"_align16", {"--align", "16"}, false},
                             {"_premultiply", {"--premultiply"}, true},
                             {"_bgwhite", {"--background", "FFFFFF"}, true}};

/* The converter's faulty RLE streams (README, quirks 6 and 7). */
const std::set<std::string> kFaultyStreams = {
    "A4_RLE_BIN_align16/icon0010_acquila_architet",
    "I4_RLE_BIN_align16/gradient_rgba40x30",
    "RGB565A8_RLE_BIN/icon1010_clear_left",
};

/* Where the converter keeps the input's palette. */
const std::set<std::string> kKeptPalettes = {"I4/palette16"};

const char* const kCodings[] = {"none", "rle", "lz4"};

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::vector<std::string> referenceStems() {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(lvgl_test::referenceDir() + "/inputs")) {
    if (entry.path().extension() == ".png") stems.push_back(entry.path().stem().string());
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

ImageFile imageAt(const std::string& path) {
  const std::optional<ImageFile> file = lvgl_test::parseImage(readBytes(path));
  EXPECT_TRUE(file.has_value()) << path;
  return file.value_or(ImageFile{});
}

/* Every reference input converted into out; the run must succeed. */
void convertReference(const std::string& out, const std::string& format, const std::string& kind,
                      const std::string& coding, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-q", "-f", format, "-k", kind, "-c", coding, "-o", out};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::vector<std::string> jobs = testJobsArgs();
  args.insert(args.end(), jobs.begin(), jobs.end());
  args.push_back(lvgl_test::referenceDir() + "/inputs");
  const ProgramResult run = runConvert(".", args);
  ASSERT_EQ(run.exitStatus, 0) << format << " " << kind << " " << coding << "\n" << run.err;
}

struct Pixel {
  int32_t red, green, blue, alpha;
};

/* The source pixels: the converter's ARGB8888 keeps them as they are
   (B G R A), and Pixorant's equals it. */
std::vector<Pixel> sourcePixels(const std::string& stem) {
  const ImageFile file = imageAt(lvgl_test::referenceDir() + "/outputs/ARGB8888_NONE_BIN/" + stem + ".bin");
  std::vector<Pixel> pixels;
  for (size_t at = 0; at + 4 <= file.payload.size(); at += 4) {
    pixels.push_back({file.payload[at + 2], file.payload[at + 1], file.payload[at], file.payload[at + 3]});
  }
  return pixels;
}

/* Red, green and blue of a pixel of the colour formats without alpha, and
   the bits each keeps. */
struct Channels {
  std::array<int32_t, 3> value;
  std::array<int32_t, 3> bits;
};
Channels channelsAt(const lvgl::Format& format, const std::vector<uint8_t>& data, size_t at) {
  if (format.bitsPerPixel == 16) {
    const int32_t v = format.swapped ? data[at] << 8 | data[at + 1] : data[at] | data[at + 1] << 8;
    return {{v >> 11, (v >> 5) & 0x3F, v & 0x1F}, {5, 6, 5}};
  }
  return {{data[at + 2], data[at + 1], data[at]}, {8, 8, 8}}; /* B G R (X) */
}

/* The comparison of two images' data by the format's rule; returns the
   pixels compared. */
size_t compareData(const Rule& rule, const lvgl::Format& format, const ImageFile& header, const std::string& stem,
                   const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, const std::string& what) {
  const std::vector<Pixel> source = sourcePixels(stem);
  if (ours.size() != theirs.size() || source.size() != size_t{header.width} * header.height) {
    ADD_FAILURE() << what << ": sizes differ";
    return 0;
  }
  const size_t pixelBytes = static_cast<size_t>(format.bitsPerPixel / 8);
  size_t compared = 0;
  for (size_t y = 0; y < header.height && !::testing::Test::HasFailure(); ++y) {
    for (size_t x = 0; x < header.width; ++x) {
      const Pixel& pixel = source[y * header.width + x];
      const size_t at = y * header.stride + x * pixelBytes;
      const std::string where = what + " at " + std::to_string(x) + "," + std::to_string(y);
      if (pixel.alpha != 255 && (rule.agreement == Agreement::kOpaqueFlattened || rule.opaqueOnly)) continue;
      ++compared;
      if (rule.agreement == Agreement::kNear) {
        for (size_t byte = 0; byte < pixelBytes; ++byte) {
          const int tolerance = static_cast<int>(byte) == rule.alphaByte ? 0 : rule.tolerance;
          EXPECT_LE(std::abs(ours[at + byte] - theirs[at + byte]), tolerance) << where << " byte " << byte;
        }
        continue;
      }
      const Channels mine = channelsAt(format, ours, at);
      const Channels script = channelsAt(format, theirs, at);
      const std::array<int32_t, 3> colour = {pixel.red, pixel.green, pixel.blue};
      for (size_t c = 0; c < 3; ++c) {
        const int32_t shift = 8 - mine.bits[c];
        const int32_t flattened = ((colour[c] * 255) >> 8) >> shift;
        EXPECT_EQ(script.value[c], flattened) << where << " channel " << c;
        if (flattened == colour[c] >> shift) {
          EXPECT_EQ(mine.value[c], script.value[c]) << where << " channel " << c;
        }
      }
      if (pixelBytes == 4) {
        EXPECT_EQ(ours[at + 3], theirs[at + 3]) << where << ": X";
      }
    }
  }
  return compared;
}

/* Indexed data where the converter kept the input's palette: equal but for
   the colour of the entries whose alpha is 0 in both. */
void compareKeptPalette(const lvgl::Format& format, const std::vector<uint8_t>& ours,
                        const std::vector<uint8_t>& theirs, const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  const size_t table = static_cast<size_t>(lvgl::rowOf(format)->paletteTableBytes);
  for (size_t at = 0; at < ours.size(); ++at) {
    const bool transparentEntry = at < table && ours[at | 3] == 0 && theirs[at | 3] == 0;
    if (!transparentEntry) {
      EXPECT_EQ(ours[at], theirs[at]) << what << " byte " << at;
    }
  }
}

TEST(LvglReference, EveryFormatCodingAndVariantAgreesWithLvglsConverter) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  const std::vector<std::string> stems = referenceStems();
  ASSERT_EQ(stems.size(), 8u);
  int compared = 0;
  for (const lvgl::Format& format : lvgl::kFormats) {
    const std::string name(format.name);
    const auto known = kRules.find(format.name);
    ASSERT_NE(known, kRules.end()) << name << ": add how its conversion agrees with LVGL's converter";
    const size_t block = lvgl::rleBlockBytes(format);
    for (const Variant& variant : kVariants) {
      const Rule rule = variant.headerOnly ? Rule{Agreement::kHeader} : known->second;
      for (const char* coding : kCodings) {
        const std::string folder = name + "_" + upper(coding) + "_BIN" + variant.suffix;
        if (!fs::is_directory(lvgl_test::referenceDir() + "/outputs/" + folder)) {
          EXPECT_FALSE(variant.suffix.empty()) << folder << " is missing from the reference";
          continue;
        }
        /* none comes first: what the compressed files must decompress to */
        const std::string plainFolder = name + "_NONE_BIN" + variant.suffix;
        convertReference(work.file(folder), name, "lvgl-bin", coding, variant.args);
        size_t pixelsCompared = 0;
        for (const std::string& stem : stems) {
          const std::string what = folder + "/" + stem;
          const std::vector<uint8_t> ourBytes = readBytes(work.file(what + ".bin"));
          const std::vector<uint8_t> theirBytes = readBytes(lvgl_test::referenceDir() + "/outputs/" + what + ".bin");
          const ImageFile ours = imageAt(work.file(what + ".bin"));
          const ImageFile theirs = imageAt(lvgl_test::referenceDir() + "/outputs/" + what + ".bin");
          ASSERT_GE(ourBytes.size(), 12u) << what;
          ASSERT_GE(theirBytes.size(), 12u) << what;
          EXPECT_EQ(std::vector<uint8_t>(ourBytes.begin(), ourBytes.begin() + 12),
                    std::vector<uint8_t>(theirBytes.begin(), theirBytes.begin() + 12))
              << what << ": header";
          EXPECT_EQ(ours.method, theirs.method) << what;
          EXPECT_EQ(ours.dataBytes, theirs.dataBytes) << what;
          const std::optional<std::vector<uint8_t>> ourData = lvgl_test::dataOf(ours, block);
          EXPECT_EQ(ourData, imageAt(work.file(plainFolder + "/" + stem + ".bin")).payload)
              << what << ": LVGL does not get our data from it";
          ++compared;
          if (rule.agreement == Agreement::kHeader || !ourData) continue;
          const std::optional<std::vector<uint8_t>> theirData = lvgl_test::dataOf(theirs, block);
          if (kFaultyStreams.contains(what)) {
            const ImageFile theirPlain = imageAt(lvgl_test::referenceDir() + "/outputs/" + plainFolder + "/" + stem + ".bin");
            EXPECT_NE(theirData, theirPlain.payload) << what << ": the converter's fault is gone";
            continue;
          }
          ASSERT_TRUE(theirData.has_value()) << what;
          switch (rule.agreement) {
            case Agreement::kBytes:
              if (std::string_view(coding) != "lz4") {
                EXPECT_EQ(ourBytes, theirBytes) << what;
              }
              EXPECT_EQ(*ourData, *theirData) << what;
              break;
            case Agreement::kIndexed:
              if (kKeptPalettes.contains(name + "/" + stem)) compareKeptPalette(format, *ourData, *theirData, what);
              break;
            default: pixelsCompared += compareData(rule, format, ours, stem, *ourData, *theirData, what);
          }
        }
        if (rule.agreement == Agreement::kOpaqueFlattened || rule.agreement == Agreement::kNear) {
          EXPECT_GT(pixelsCompared, 0u) << folder << ": no pixel compared";
        }
      }
    }
  }
  EXPECT_GE(compared, static_cast<int>(std::size(lvgl::kFormats)) * 3 * 8);
}

/* The converter's lines: first the palette of `table` bytes, then the rest,
   perLine bytes a line, each line opened by "\n    " and every byte as
   "0x%02x,", a line break after each part. */
std::string lines(const std::vector<uint8_t>& bytes, size_t table, size_t perLine) {
  std::string text;
  const auto part = [&](size_t from, size_t to, size_t width) {
    char item[8];
    for (size_t i = from; i < to; ++i) {
      if ((i - from) % width == 0) text += "\n    ";
      std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
      text += item;
    }
    text += "\n";
  };
  if (table != 0) part(0, table, 16);
  part(table, bytes.size(), perLine);
  return text;
}

TEST(LvglReference, CSourcesAreLaidOutAsLvglsConverterLaysThemOut) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(lvgl_test::referenceDir() + "/outputs")) {
    const std::string folder = entry.path().filename().string();
    if (!folder.ends_with("_C")) continue;
    const std::string stemOfFolder = folder.substr(0, folder.size() - 2);
    const std::string codingText = stemOfFolder.substr(stemOfFolder.rfind('_') + 1);
    const lvgl::Format* format = lvgl::findFormat(stemOfFolder.substr(0, stemOfFolder.rfind('_')));
    if (format == nullptr) continue; /* AUTO, the converter's choice of a format */
    std::string coding = codingText;
    std::transform(coding.begin(), coding.end(), coding.begin(), [](unsigned char c) { return std::tolower(c); });
    /* An empty prefix gives the converter's names. */
    convertReference(work.file(folder), std::string(format->name), "lvgl", coding, {"--symbol-prefix", ""});
    convertReference(work.file(folder + "_bin"), std::string(format->name), "lvgl-bin", coding, {});
    const bool sameBytes = kRules.at(format->name).agreement == Agreement::kBytes && coding != "lz4";
    for (const std::string& stem : referenceStems()) {
      const std::string what = folder + "/" + stem;
      const std::string ours = readText(work.file(folder + "/" + stem + ".c"));
      const std::string theirs = readText(lvgl_test::referenceDir() + "/outputs/" + what + ".c");
      ++compared;
      if (sameBytes && !kFaultyStreams.contains(stemOfFolder + "_BIN/" + stem)) {
        EXPECT_EQ(ours, theirs) << what;
        continue;
      }
      const lvgl_test::CSource ourText = lvgl_test::splitCSource(ours);
      const lvgl_test::CSource theirText = lvgl_test::splitCSource(theirs);
      EXPECT_EQ(ourText.before, theirText.before) << what;
      EXPECT_EQ(ourText.after, theirText.after) << what;
      const ImageFile bin = imageAt(work.file(folder + "_bin/" + stem + ".bin"));
      EXPECT_EQ(ourText.bytes, bin.payload) << what << ": the C array is not the .bin's data";
      const bool compressed = coding != "none";
      const size_t table = compressed ? 0 : static_cast<size_t>(lvgl::rowOf(*format)->paletteTableBytes);
      EXPECT_EQ(theirText.body, lines(theirText.bytes, table, compressed ? 16 : bin.stride)) << what;
      EXPECT_EQ(ourText.body, lines(ourText.bytes, table, compressed ? 16 : bin.stride)) << what;
    }
  }
  EXPECT_GE(compared, static_cast<int>(std::size(lvgl::kFormats)) * 8);
}

}  // namespace
