/* Which input formats the programs take, run as programs: pixorant convert
   reads a file as what its content is (a JPEG named .png converts as JPEG,
   with one notice and no failure), a file no format's content matches as
   its suffix says (with that format's cause), and skips other suffixes;
   the batch command, given the same files, keeps its rule: the INPUT_KIND
   code picks the suffix and the decoder. pixorant_add_images looks for the
   suffixes the input table gives convert. */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "input_format.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

const std::vector<uint8_t> kBmp = makeTrueColourBmp(6, 4, 24, gradient);
const std::vector<uint8_t> kPng = makePng(6, 4, 6, 8, gradient);
const std::vector<uint8_t> kJpeg = makeJpeg(8, 8, 3, gradient);
const std::vector<uint8_t> kText = {'t', 'e', 'x', 't', ' ', 'o', 'n', 'l', 'y'};

struct Case {
  const char* name;
  const std::vector<uint8_t>& content;
  const char* rightName; /* the same content under its own suffix, converted for reference; null: fails */
  std::string convertSays; /* the line convert prints for it (after "pixorant convert: <name>: "); empty: none */
  const char* batchKind; /* the INPUT_KIND of the name's batch suffix */
  std::string batchSays; /* on stdout or stderr of the batch run */
};

const Case kCases[] = {
    {"jpeg.png", kJpeg, "jpeg.jpg", "JPEG content under a .png name; read as JPEG", "1", "libpng: Not a PNG file"},
    {"png.jpg", kPng, "png.png", "PNG content under a .jpg name; read as PNG", "2", "libjpeg: Not a JPEG file"},
    {"bmp.jpeg", kBmp, "bmp.bmp", "BMP content under a .jpeg name; read as BMP", "2", "bmp.jpeg: not a .jpg file"},
    {"Png.JPEG", kPng, "Png.png", "PNG content under a .JPEG name; read as PNG", "2", "not a .jpg file"},
    {"Upper.PNG", kPng, "Upper.png", "", "1", "Upper.PNG is done"},
    {"Jpeg.JPG", kJpeg, "Jpeg.jpg", "", "2", "Jpeg.JPG is done"},
    {"notpng.png", kText, nullptr, "libpng: Not a PNG file", "1", "libpng: Not a PNG file"},
    {"notjpeg.jpg", kText, nullptr, "libjpeg: Not a JPEG file: starts with 0x74 0x65", "2",
     "libjpeg: Not a JPEG file: starts with 0x74 0x65"},
    {"notbmp.bmp", kText, nullptr, "no \"BM\" signature", "0", "no \"BM\" signature"},
    {"picture.txt", kPng, nullptr, "skipped: not a .bmp, .png, .jpg or .jpeg file", "1",
     "picture.txt: not a .png file"},
};

/* The lines stderr holds for one file. */
std::vector<std::string> linesAbout(const std::string& err, const std::string& name) {
  std::vector<std::string> lines;
  const std::string prefix = "pixorant convert: in/" + name + ": ";
  for (size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1)) {
    lines.push_back(err.substr(at + prefix.size(), err.find('\n', at) - at - prefix.size()));
  }
  return lines;
}

TEST(ConvertInputs, ContentDecidesTheDecoderAndTheSuffixWhatIsListed) {
  TempDir work;
  fs::create_directories(work.file("in"));
  fs::create_directories(work.file("ref"));
  std::vector<std::string> args = {"-f", "argb8888", "-k", "bin", "-o", "out"};
  for (const Case& c : kCases) {
    writeBytes(work.file(std::string("in/") + c.name), c.content);
    if (c.rightName != nullptr) writeBytes(work.file(std::string("ref/") + c.rightName), c.content);
    args.push_back(std::string("in/") + c.name);
  }
  const ProgramResult run = runConvert(work.path, args);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const ProgramResult reference = runConvert(work.path, {"-f", "argb8888", "-k", "bin", "-o", "ref_out", "ref"});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = linesAbout(run.err, c.name);
    EXPECT_EQ(lines, c.convertSays.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.convertSays});
    const std::string stem = fs::path(c.name).stem().string();
    if (c.rightName == nullptr) {
      EXPECT_FALSE(fs::exists(work.file("out/" + stem + ".bin")));
      continue;
    }
    for (const std::string output : {".bin", ".info.bin"}) {
      ASSERT_TRUE(fs::exists(work.file("out/" + stem + output))) << output;
      EXPECT_EQ(readBytes(work.file("out/" + stem + output)), readBytes(work.file("ref_out/" + stem + output)))
          << output;
    }
  }
  EXPECT_NE(run.err.find("6 converted, 3 failed, 1 skipped"), std::string::npos) << run.err;

  /* A notice is no failure, and a dry run tells it too; --quiet leaves it out. */
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--dry-run"}, {"--quiet"}}) {
    std::vector<std::string> only = {"-f", "rgb565", "-o", "out2", "in/jpeg.png", "in/png.jpg"};
    only.insert(only.end(), extra.begin(), extra.end());
    const ProgramResult misnamed = runConvert(work.path, only);
    EXPECT_EQ(misnamed.exitStatus, 0) << misnamed.err;
    const bool quiet = !extra.empty() && extra[0] == "--quiet";
    EXPECT_EQ(linesAbout(misnamed.err, "jpeg.png").size(), quiet ? 0u : 1u) << misnamed.err;
    EXPECT_EQ(linesAbout(misnamed.err, "png.jpg").size(), quiet ? 0u : 1u) << misnamed.err;
  }

  /* In a directory a file of another suffix is not listed at all. */
  for (const char* failing : {"in/notpng.png", "in/notjpeg.jpg", "in/notbmp.bmp"}) fs::remove(work.file(failing));
  const ProgramResult walked = runConvert(work.path, {"-f", "rgb565", "-o", "out3", "in"});
  EXPECT_EQ(walked.exitStatus, 0) << walked.err;
  EXPECT_NE(walked.err.find("6 converted, 0 failed, 0 skipped"), std::string::npos) << walked.err;
  EXPECT_TRUE(linesAbout(walked.err, "picture.txt").empty()) << walked.err;
}

/* The batch command decodes by its INPUT_KIND, whatever the content: each
   file alone, with the kind its suffix is the batch suffix of. */
TEST(ConvertInputs, TheBatchRunKeepsItsSuffixRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    writeBytes(work.file(c.name), c.content);
    const ProgramResult run = runPixorant(work.path, {"-565", c.name, "0", "0", c.batchKind, "0", "0", "0"});
    const bool done = c.batchSays.ends_with(" is done");
    EXPECT_EQ(run.exitStatus, done ? 0 : 1) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.batchSays), std::string::npos) << run.out << run.err;
  }
}

std::vector<uint8_t> committedBmp(const std::string& name) {
  return readBytes(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/tests/data/bmp/" + name);
}

uint32_t translucentGradient(int x, int y) { return (x < 3 ? 0x40000000u : 0xFF000000u) | (gradient(x, y) & 0xFFFFFF); }

/* pixorant convert takes RLE8, top-down, V5 and 16- and 32-bit bit-field
   BMPs (from ImageMagick and hand-made), in a palette format too, each
   converting to the bytes of the same picture from a PNG; a malformed run
   fails its file alone, with the byte it starts at, and so do masks that
   are not in the file. The batch command refuses each as it always has. */
TEST(ConvertInputs, BmpLayoutsBeyondTheBatchRule) {
  struct Layout {
    const char* name;
    std::vector<uint8_t> bmp;
    std::vector<uint8_t> png;
    std::string batchSays;
  };
  const std::vector<uint8_t> picture = committedBmp("picture.png");
  const std::vector<uint8_t> argb32 = committedBmp("argb32_v5.bmp");
  const std::vector<uint8_t> rgb565 = committedBmp("rgb565_v5.bmp");
  const std::vector<uint8_t> rgb555 = committedBmp("rgb555_v5.bmp");
  const auto storedIn = [](const std::vector<uint8_t>& bmp) {
    return [&bmp](int x, int y) { return storedPixel(bmp, x, y); };
  };
  const std::vector<Layout> layouts = {
      {"rle8", committedBmp("rle8.bmp"), picture, "compressed pixel data (biCompression 1)"},
      {"rle8_v5", committedBmp("rle8_v5.bmp"), picture, "information header size 124 is neither 40 nor 12"},
      {"v5_24", committedBmp("v5_24.bmp"), picture, "information header size 124 is neither 40 nor 12"},
      {"top_down24", makeTrueColourBmp(6, 4, 24, gradient, true), makePng(6, 4, 2, 8, gradient),
       "top-down bitmaps (negative height) are not supported"},
      {"top_down32", makeTrueColourBmp(6, 4, 32, translucentGradient, true), makePng(6, 4, 6, 8, translucentGradient),
       "top-down bitmaps (negative height) are not supported"},
      {"argb32_v5", argb32, committedBmp("picture_alpha.png"), "information header size 124 is neither 40 nor 12"},
      {"rgb565_v5", rgb565, committedBmp("ramps565.png"), "information header size 124 is neither 40 nor 12"},
      {"rgb565_40", makeBitFieldsBmp(64, 3, 16, 3, {0xF800, 0x07E0, 0x001F}, storedIn(rgb565)),
       committedBmp("ramps565.png"), "bit count 16 is not 1, 4, 8, 24 or 32"},
      {"rgb555_bi_rgb", makeBitFieldsBmp(64, 3, 16, 0, {}, storedIn(rgb555)), committedBmp("ramps555.png"),
       "bit count 16 is not 1, 4, 8, 24 or 32"},
      {"xrgb32_40", makeBitFieldsBmp(13, 7, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, storedIn(argb32)), picture,
       "compressed pixel data (biCompression 3)"},
  };
  TempDir work;
  fs::create_directories(work.file("in"));
  fs::create_directories(work.file("ref"));
  for (const Layout& layout : layouts) {
    writeBytes(work.file(std::string("in/") + layout.name + ".bmp"), layout.bmp);
    writeBytes(work.file(std::string("ref/") + layout.name + ".png"), layout.png);
  }
  std::vector<uint8_t> bad = committedBmp("rle8.bmp");
  bad[1078] = 0x20; /* a run of 32 pixels in a row of 13 (16 with the padding) */
  writeBytes(work.file("in/bad.bmp"), bad);
  writeBytes(work.file("in/no_masks.bmp"), committedBmp("rgb565_no_masks.bmp"));
  for (const char* format : {"argb8888", "rgb565"}) {
    SCOPED_TRACE(format);
    const std::string out = std::string("out_") + format;
    const ProgramResult run = runConvert(work.path, {"-f", format, "-k", "bin", "-o", out, "in"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(linesAbout(run.err, "bad.bmp"),
              std::vector<std::string>{"RLE8 pixel data at byte 1078: a run of 32 pixels from pixel 0 passes the end "
                                       "of its row (13 pixels, 16 with the padding)"});
    EXPECT_EQ(linesAbout(run.err, "no_masks.bmp"),
              std::vector<std::string>{"no colour masks: the pixels start at byte 54, where the 12 bytes of masks "
                                       "after the 40-byte information header belong"});
    EXPECT_NE(run.err.find("10 converted, 2 failed"), std::string::npos) << run.err;
    const ProgramResult reference = runConvert(work.path, {"-f", format, "-k", "bin", "-o", out + "_ref", "ref"});
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    for (const Layout& layout : layouts) {
      const std::string bin = std::string("/") + layout.name + ".bin";
      ASSERT_TRUE(fs::exists(work.file(out + bin))) << layout.name;
      EXPECT_EQ(readBytes(work.file(out + bin)), readBytes(work.file(out + "_ref" + bin))) << layout.name;
    }
  }
  /* The palette format reads the indices: the 256-entry RLE8 file converts. */
  const ProgramResult indexed = runConvert(work.path, {"-f", "pal256_32", "-k", "bin", "-o", "out_pal", "in/rle8.bmp"});
  EXPECT_EQ(indexed.exitStatus, 0) << indexed.err;

  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string name = std::string(layout.name) + ".bmp";
    const ProgramResult batch = runPixorant(work.file("in"), {"-565", name, "0", "0", "0", "0", "0", "0"});
    EXPECT_EQ(batch.exitStatus, 1) << batch.out << batch.err;
    EXPECT_NE(batch.err.find("pixorant: " + name + ": " + layout.batchSays), std::string::npos) << batch.err;
    EXPECT_NE(batch.out.find(name + " is error"), std::string::npos) << batch.out;
  }
}

/* The CMake function finds the images convert takes: the suffixes of its
   regular expression are those of the input table. */
TEST(ConvertInputs, PixorantAddImagesLooksForTheTableSuffixes) {
  const std::string module = readText(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/cmake/PixorantImages.cmake");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(module, found, std::regex(R"(MATCHES "\\\\\.\(([a-z0-9|]+)\)\$")")));
  std::set<std::string> listed;
  const std::string alternatives = found[1];
  for (size_t at = 0; at <= alternatives.size();) {
    const size_t bar = std::min(alternatives.find('|', at), alternatives.size());
    listed.insert("." + alternatives.substr(at, bar - at));
    at = bar + 1;
  }
  std::set<std::string> table;
  for (const InputFormat& row : kInputFormats) {
    for (const char* suffix : row.suffixes) {
      if (row.convert && suffix != nullptr) table.insert(suffix);
    }
  }
  EXPECT_EQ(listed, table);
}

}  // namespace
