/* pixorant convert's LVGL images against what LVGL's own converter wrote
   for the reference inputs (PIXORANT_LVGL_REFERENCE, its README says how),
   for every format of lvgl::kFormats, each coding, and the variants the
   folder has (--align 16, --premultiply):

   - where Pixorant's conversion is the converter's (kBytes), .bin files of
     none and rle are equal byte for byte (Pixorant's RLE chooses the
     converter's runs), and lz4's data decompressed is the same; the two
     streams the converter writes wrongly (its literal count past 127 and a
     repeat over the padded last block) are the exceptions: LVGL's decoder
     gets other data from them, and the right data from ours;
   - RGB565 and RGB565_SWAPPED (kOpaqueFlattened): the converter flattens
     every pixel onto black with (c * a) >> 8, so an opaque channel c
     becomes c - 1; at every opaque pixel the reference is that rule's value,
     and the two files agree where that value is Pixorant's;
   - ARGB8888_PREMULTIPLIED (kRounded): the converter premultiplies with
     floor(c * a / 255), Pixorant rounds: alpha equal, colour within 1,
     equal at alpha 0 and 255;
   - the premultiply variant (kHeader): the headers agree (flag 0x01), the
     colour is rounded apart as above.

   The C sources against the reference's: the same text around the array
   (includes, attribute macro, descriptor with its header fields), the array
   laid out as the converter lays it (16 bytes a line compressed, one stride
   a line otherwise), holding the .bin's data; equal as a whole where the
   .bin files are. */
#include <gtest/gtest.h>

#include <algorithm>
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

enum class Agreement { kBytes, kOpaqueFlattened, kRounded, kHeader };

const std::map<std::string_view, Agreement> kAgreements = {
    {"RGB565", Agreement::kOpaqueFlattened},   {"RGB565_SWAPPED", Agreement::kOpaqueFlattened},
    {"RGB565A8", Agreement::kBytes},           {"ARGB8888", Agreement::kBytes},
    {"ARGB8888_PREMULTIPLIED", Agreement::kRounded}, {"A1", Agreement::kBytes},
    {"A4", Agreement::kBytes},                 {"A8", Agreement::kBytes},
};

struct Variant {
  std::string suffix; /* of the reference folder */
  std::vector<std::string> args;
};
const Variant kVariants[] = {{"", {}}, {"_align16", {"--align", "16"}}, {"_premultiply", {"--premultiply"}}};

/* The converter's faulty RLE streams (README, quirks 6 and 7) of formats we have. */
const std::set<std::string> kFaultyStreams = {
    "A4_RLE_BIN_align16/icon0010_acquila_architet",
    "RGB565A8_RLE_BIN/icon1010_clear_left",
};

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

uint32_t pack565(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint32_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

/* The comparison of two images' data by the agreement of their rules;
   returns the pixels compared (all of them for kBytes). */
size_t compareData(Agreement agreement, const lvgl::Format& format, const ImageFile& header, const std::string& stem,
                 const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, const std::string& what) {
  if (agreement == Agreement::kBytes) {
    EXPECT_EQ(ours, theirs) << what;
    return ours.size();
  }
  const std::vector<Pixel> source = sourcePixels(stem);
  if (ours.size() != theirs.size() || source.size() != size_t{header.width} * header.height) {
    ADD_FAILURE() << what << ": sizes differ";
    return 0;
  }
  size_t agreed = 0;
  for (size_t y = 0; y < header.height; ++y) {
    for (size_t x = 0; x < header.width; ++x) {
      const Pixel& pixel = source[y * header.width + x];
      const size_t at = y * header.stride + x * static_cast<size_t>(format.bitsPerPixel / 8);
      const std::string where = what + " at " + std::to_string(x) + "," + std::to_string(y);
      if (agreement == Agreement::kOpaqueFlattened) {
        if (pixel.alpha != 255) continue;
        const auto value = [&](const std::vector<uint8_t>& data) {
          return format.swapped ? uint32_t(data[at] << 8 | data[at + 1]) : uint32_t(data[at] | data[at + 1] << 8);
        };
        const auto flattened = [](int32_t c) { return (c * 255) >> 8; };
        const uint32_t script = pack565(flattened(pixel.red), flattened(pixel.green), flattened(pixel.blue));
        EXPECT_EQ(value(theirs), script) << where;
        if (script == pack565(pixel.red, pixel.green, pixel.blue)) {
          EXPECT_EQ(value(ours), value(theirs)) << where;
          ++agreed;
        }
        continue;
      }
      EXPECT_EQ(ours[at + 3], theirs[at + 3]) << where;
      for (size_t channel = 0; channel < 3; ++channel) {
        const int difference = std::abs(ours[at + channel] - theirs[at + channel]);
        EXPECT_LE(difference, pixel.alpha == 0 || pixel.alpha == 255 ? 0 : 1) << where;
      }
      ++agreed;
    }
    if (::testing::Test::HasFailure()) return agreed;
  }
  return agreed;
}

TEST(LvglReference, EveryFormatCodingAndVariantAgreesWithLvglsConverter) {
  std::string why;
  ASSERT_TRUE(lvgl_test::referenceFound(why)) << why;
  TempDir work;
  const std::vector<std::string> stems = referenceStems();
  ASSERT_EQ(stems.size(), 8u);
  int compared = 0;
  for (const lvgl::Format& format : lvgl::kFormats) {
    const auto agreement = kAgreements.find(format.name);
    ASSERT_NE(agreement, kAgreements.end()) << format.name << ": add how its conversion agrees with LVGL's";
    for (const Variant& variant : kVariants) {
      for (const char* coding : kCodings) {
        const std::string folder = std::string(format.name) + "_" + upper(coding) + "_BIN" + variant.suffix;
        if (!fs::is_directory(lvgl_test::referenceDir() + "/outputs/" + folder)) {
          EXPECT_FALSE(variant.suffix.empty()) << folder << " is missing from the reference";
          continue;
        }
        const std::string out = work.file(folder);
        convertReference(out, std::string(format.name), "lvgl-bin", coding, variant.args);
        const Agreement rule = variant.suffix == "_premultiply" ? Agreement::kHeader : agreement->second;
        size_t pixelsCompared = 0;
        const std::string plainFolder = std::string(format.name) + "_NONE_BIN" + variant.suffix;
        for (const std::string& stem : stems) {
          const std::string what = folder + "/" + stem;
          const std::vector<uint8_t> ourBytes = readBytes(out + "/" + stem + ".bin");
          const std::vector<uint8_t> theirBytes = readBytes(lvgl_test::referenceDir() + "/outputs/" + what + ".bin");
          const ImageFile ours = imageAt(out + "/" + stem + ".bin");
          const ImageFile theirs = imageAt(lvgl_test::referenceDir() + "/outputs/" + what + ".bin");
          EXPECT_EQ(std::vector<uint8_t>(ourBytes.begin(), ourBytes.begin() + 12),
                    std::vector<uint8_t>(theirBytes.begin(), theirBytes.begin() + 12))
              << what << ": header";
          EXPECT_EQ(ours.method, theirs.method) << what;
          EXPECT_EQ(ours.dataBytes, theirs.dataBytes) << what;
          ++compared;
          if (rule == Agreement::kHeader) continue;
          const size_t block = lvgl::rleBlockBytes(format);
          const std::optional<std::vector<uint8_t>> ourData = lvgl_test::dataOf(ours, block);
          ASSERT_TRUE(ourData.has_value()) << what << ": LVGL cannot decompress ours";
          if (kFaultyStreams.contains(what)) {
            const ImageFile plain = imageAt(lvgl_test::referenceDir() + "/outputs/" + plainFolder + "/" + stem + ".bin");
            EXPECT_NE(lvgl_test::dataOf(theirs, block), plain.payload) << what << ": the converter's fault is gone";
            EXPECT_EQ(*ourData, plain.payload) << what;
            continue;
          }
          if (rule == Agreement::kBytes && std::string_view(coding) != "lz4") {
            EXPECT_EQ(ourBytes, theirBytes) << what;
            continue;
          }
          const std::optional<std::vector<uint8_t>> theirData = lvgl_test::dataOf(theirs, block);
          ASSERT_TRUE(theirData.has_value()) << what;
          pixelsCompared += compareData(rule, format, ours, stem, *ourData, *theirData, what);
        }
        if (rule == Agreement::kOpaqueFlattened || rule == Agreement::kRounded) {
          EXPECT_GT(pixelsCompared, 0u) << folder << ": no pixel compared";
        }
      }
    }
  }
  EXPECT_GE(compared, static_cast<int>(std::size(lvgl::kFormats)) * 3 * 8);
}

/* The array of a C source and the text around it. */
struct CText {
  std::string before; /* through "_map[] = {\n" */
  std::string body;   /* up to the "\n};" that closes it */
  std::string after;
  std::vector<uint8_t> bytes; /* the items */
};

CText splitSource(const std::string& text) {
  CText split;
  const size_t open = text.find("_map[] = {\n");
  const size_t close = text.find("\n};\n", open);
  if (open == std::string::npos || close == std::string::npos) return split;
  split.before = text.substr(0, open + 11);
  split.body = text.substr(open + 11, close - open - 11);
  split.after = text.substr(close);
  for (size_t at = split.body.find("0x"); at != std::string::npos; at = split.body.find("0x", at + 2)) {
    split.bytes.push_back(static_cast<uint8_t>(std::stoul(split.body.substr(at + 2, 2), nullptr, 16)));
  }
  return split;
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
    if (format == nullptr) continue; /* a format still to come */
    std::string coding = codingText;
    std::transform(coding.begin(), coding.end(), coding.begin(), [](unsigned char c) { return std::tolower(c); });
    /* An empty prefix gives the converter's names. */
    convertReference(work.file(folder), std::string(format->name), "lvgl", coding, {"--symbol-prefix", ""});
    convertReference(work.file(folder + "_bin"), std::string(format->name), "lvgl-bin", coding, {});
    const bool sameBytes = kAgreements.at(format->name) == Agreement::kBytes && coding != "lz4";
    for (const std::string& stem : referenceStems()) {
      const std::string what = folder + "/" + stem;
      const std::string ours = readText(work.file(folder + "/" + stem + ".c"));
      const std::string theirs = readText(lvgl_test::referenceDir() + "/outputs/" + what + ".c");
      ++compared;
      if (sameBytes && !kFaultyStreams.contains(stemOfFolder + "_BIN/" + stem)) {
        EXPECT_EQ(ours, theirs) << what;
        continue;
      }
      const CText ourText = splitSource(ours);
      const CText theirText = splitSource(theirs);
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
