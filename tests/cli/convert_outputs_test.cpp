/* What `pixorant convert` proves and shows beside its outputs: every array
   output verified (a corrupt encoder, preloaded in front of Vantrel, fails
   the file), the manifest checked against the schema docs/manifest.md
   documents, previews and their error, budgets over and under, and the
   report page rendered by headless Chromium. */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// On the red side the row number lands in the blue channel, so rows differ there: (0, 3) gives
// 0xFFFF0003. On the blue side a row below 256 changes nothing, since blue is already full: (12,
// 3) stays 0xFF0000FF. From row 256 on, y reaches into the green bits.
uint32_t stripes(int x, int y) { return 0xFF000000u | (x < 10 ? 0xFF0000u : 0x0000FFu) | uint32_t(y); }

/* Opaque on the left, fading to clear on the right: an alpha shape. */
uint32_t fading(int x, int y) {
  // Alpha is 255 - 17 * x, which is 255 at x = 0 and exactly 0 at x = 15. The function therefore
  // suits images of at most 16 by 16; at x = 16 alpha would go negative and red would carry into
  // the alpha byte.
  return uint32_t(255 - x * 255 / 15) << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u;
}

// The limits also carry the child's environment, which is how the corrupt encoder gets preloaded
// for some runs and left out of others.
ProgramResult convert(const std::string& cwd, std::vector<std::string> args, const ProgramLimits& limits = {}) {
  return runConvert(cwd, std::move(args), limits);
}

/* Decoded RGBA pixels of a PNG file; empty when it cannot be read. */
std::vector<uint8_t> readPng(const std::string& path, uint32_t& width, uint32_t& height) {
  // libpng's simplified API wants the struct zeroed and its version set before the first call.
  // Both read calls return 0 on failure.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // The begin call fills in the format of the file itself. Overriding it here, before
  // PNG_IMAGE_SIZE is taken, makes libpng expand palette, grey or RGB files to four bytes a pixel
  // and sizes the buffer to match.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
  // The dimensions are stored only after a full read, so on failure the caller keeps the values it
  // passed in. Callers start them at 0 and compare them with the expected size.
  width = image.width;
  height = image.height;
  return pixels;
}

// Reads a big-endian number, the byte order of PNG chunk lengths: 00 00 00 0F gives 15. Each byte
// is widened to uint32_t before its shift, because a byte of 0x80 or more shifted by 24 would
// overflow an int. The caller ensures that four bytes exist from at onwards.
uint32_t be32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

/* A small tree: two icons and a photo-like picture. */
void writeTree(const TempDir& work) {
  fs::create_directories(work.file("in/icons"));
  fs::create_directories(work.file("in/ui"));
  // The image sizes are part of the contract with the tests: ConvertBudget expects exact byte
  // counts from them, and the 16 columns here are as many as fading can take.
  writeBytes(work.file("in/icons/a.png"), makePng(16, 16, 6, 8, fading));
  writeBytes(work.file("in/icons/b.png"), makePng(20, 8, 6, 8, stripes));
  writeBytes(work.file("in/ui/logo.bmp"), makeTrueColourBmp(40, 30, 24, stripes));
}

// Three runs isolate the check. With the corrupt encoder the conversion must fail; with the same
// encoder and --no-verify it must succeed, which shows that verification is what caught the fault;
// without the preload the same arguments must pass, so the failure came from the encoder and not
// from the input.
TEST(ConvertVerify, CorruptEncoderOutputFailsTheFile) {
  for (const char* kind : {"c", "bin"}) {
    SCOPED_TRACE(kind);
    TempDir work;
    writeBytes(work.file("a.bmp"), makeTrueColourBmp(20, 4, 24, stripes));
    writeBytes(work.file("b.bmp"), makeTrueColourBmp(20, 4, 24, stripes));
    const std::vector<std::string> args = {"-f", "rgb565", "-c", "rle", "-k", kind, "-o", "out", "a.bmp"};
    ProgramLimits faulty;
    // CORRUPT_ENCODER_LIBRARY has to be a string literal, since it is joined to the text before it
    // at compile time. In a sanitizer build, AddressSanitizer would refuse to start with another
    // library loaded ahead of its runtime, so that order check is turned off, and leak detection
    // with it.
    faulty.environment = {"LD_PRELOAD=" CORRUPT_ENCODER_LIBRARY, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};

    ProgramResult run = convert(work.path, args, faulty);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    // The expected text stops before the offset, so the test does not depend on which byte the
    // corrupt encoder changes.
    EXPECT_NE(run.err.find("a.bmp: verification failed: img_a_image differs from the converted plane at byte "),
              std::string::npos)
        << run.err;
    // The outputs of both kinds are looked for on each pass, so a file of the wrong kind would be
    // noticed too.
    EXPECT_FALSE(fs::exists(work.file("out/a.c")) || fs::exists(work.file("out/a.h")) ||
                 fs::exists(work.file("out/a.bin")))
        << "nothing of a failed file is put in place";

    std::vector<std::string> unchecked = args;
    unchecked.push_back("--no-verify");
    run = convert(work.path, unchecked, faulty);
    EXPECT_EQ(run.exitStatus, 0) << run.err;

    // The unchecked run has left its corrupted output here. Clearing it lets the last run start
    // without old files.
    fs::remove_all(work.file("out"));
    run = convert(work.path, args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
  }
}

/* The schema's rows from docs/manifest.md: "| `path` | type | when |". */
struct SchemaRow {
  std::string path;     /* "files[].outputs[].sha256" */
  std::string type;     /* "integer", "string or null", ... */
  bool convertedOnly;   /* present only for converted files */
  bool optional = false; /* present only beside a name that is not UTF-8 */
};

// Reads the schema from the document itself, so document and manifest cannot drift apart
// unnoticed. PIXORANT_SOURCE_DIR must be set, because a std::string cannot be built from the null
// that getenv returns otherwise. A document that cannot be opened gives an empty list.
std::vector<SchemaRow> documentedSchema() {
  std::ifstream in(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/docs/manifest.md");
  std::vector<SchemaRow> rows;
  // Lines that do not fit the pattern, such as the table's heading and its separator, are passed
  // over without a word. A row with a new word in its last column, or a type with capitals or
  // digits, would be passed over as well, and its key then reported as undocumented.
  const std::regex row(R"(^\| `([A-Za-z0-9_.\[\]]+)` \| ([a-z ]+) \| (always|converted|not UTF-8) \|)");
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, row)) {
      rows.push_back({match[1], match[2], match[3] == "converted", match[3] == "not UTF-8"});
    }
  }
  return rows;
}

// Lower-case hex, two digits a byte: the byte 0xE9 becomes "e9". The result is compared with the
// manifest's hex as text, so the case matters. Taking each char as unsigned keeps bytes above 0x7F
// from giving a negative index.
std::string hexOf(const std::string& bytes) {
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 0xF];
  }
  return hex;
}

// The suffix " or null" is cut off before the type is compared, and a null passes only where the
// suffix was there. "number" accepts integers too, while "integer" rejects 40.0. A type word not
// listed here gives false, so a new one in the document fails until it is added.
bool hasType(const json& value, const std::string& type) {
  const std::string base = type.substr(0, type.find(" or null"));
  if (value.is_null()) return type.ends_with(" or null");
  if (base == "integer") return value.is_number_integer();
  if (base == "number") return value.is_number();
  if (base == "string") return value.is_string();
  if (base == "boolean") return value.is_boolean();
  if (base == "array") return value.is_array();
  if (base == "object") return value.is_object();
  return false;
}

/* Every documented key is present with its type wherever it applies, and
   every key the manifest holds is documented. */
void checkAgainstSchema(const json& manifest, const std::vector<SchemaRow>& schema) {
  std::set<std::string> documented;
  for (const SchemaRow& row : schema) documented.insert(row.path);
  /* Walks value at path; `converted` tells whether the enclosing file entry is. */
  std::function<void(const json&, const std::string&, bool)> walk = [&](const json& value, const std::string& path,
                                                                        bool converted) {
    // The path is built in the document's notation: a key adds ".key" and an array adds "[]", so
    // the hash of one output is looked up as "files[].outputs[].sha256". The array itself is
    // looked up first, as "files", and its elements share one path whatever their index.
    if (value.is_object()) {
      for (const auto& [key, child] : value.items()) {
        const std::string childPath = path.empty() ? key : path + "." + key;
        EXPECT_TRUE(documented.contains(childPath)) << childPath << " is not documented";
        walk(child, childPath, converted);
      }
    } else if (value.is_array()) {
      for (const json& element : value) {
        walk(element, path + "[]", path == "files" ? element.value("result", "") == "converted" : converted);
      }
    }
  };
  // The root has the empty path, which keeps top-level keys free of a leading dot.
  walk(manifest, "", true);
  for (const SchemaRow& row : schema) {
    /* All values at the row's path, in the file entries it applies to. */
    std::vector<std::pair<const json*, bool>> at = {{&manifest, true}};
    // Follows the row's path one part at a time, with at holding the values reached so far. For
    // "files[].outputs[].sha256" it goes from the manifest to the file entries, then to the
    // outputs of the converted ones, then to their hashes. When nothing is left in at, the row
    // applies to nothing and the loop ends early.
    std::string rest = row.path;
    while (!rest.empty() && !at.empty()) {
      const size_t dot = rest.find('.');
      std::string part = rest.substr(0, dot);
      rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
      const bool each = part.ends_with("[]");
      // The brackets are notation and not part of the key, so "outputs[]" is looked up as
      // "outputs" and then opened element by element.
      if (each) part.resize(part.size() - 2);
      std::vector<std::pair<const json*, bool>> next;
      for (const auto& [value, converted] : at) {
        /* A null object (its row says "or null") holds no keys. */
        if ((!converted && row.convertedOnly) || value->is_null()) continue;
        // The key must be known to exist before the lookup below, because operator[] on a const
        // json does not add a missing key and requires that it is there.
        if (!value->contains(part)) {
          if (!row.optional) ADD_FAILURE() << row.path << " is missing";
          continue;
        }
        const json& child = (*value)[part];
        if (!each) {
          next.push_back({&child, converted});
          continue;
        }
        for (const json& element : child) {
          // Entering an element of files sets the flag from that entry's own result; deeper arrays
          // inherit it. A row marked "converted" is thus not demanded of a failed entry.
          next.push_back({&element, part == "files" ? element.value("result", "") == "converted" : converted});
        }
      }
      at = std::move(next);
    }
    for (const auto& [value, converted] : at) {
      if (converted || !row.convertedOnly) {
        EXPECT_TRUE(hasType(*value, row.type)) << row.path << ": " << *value;
      }
    }
  }
}

TEST(ConvertManifest, FollowsItsDocumentedSchemaAndTheFiles) {
  const std::vector<SchemaRow> schema = documentedSchema();
  // Stops at once if the document could not be read or its table changed form, instead of
  // reporting each manifest key as undocumented.
  ASSERT_GT(schema.size(), 20u);
  TempDir work;
  writeTree(work);
  // A PNG signature with two bytes after it: recognisable as a PNG but with no complete chunk, so
  // decoding has to fail while the three good files convert.
  writeBytes(work.file("in/ui/broken.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0});
  const ProgramResult run =
      convert(work.path, {"-f", "rgb565_a8", "-c", "auto", "-o", "out", "--manifest", "m.json", "in"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const json manifest = json::parse(readText(work.file("m.json")));
  checkAgainstSchema(manifest, schema);

  ASSERT_EQ(manifest["files"].size(), 4u);
  EXPECT_EQ(manifest["totals"]["converted"], 3);
  EXPECT_EQ(manifest["totals"]["failed"], 1);
  // Entries come in path order: icons/a.png, icons/b.png, ui/broken.png, ui/logo.bmp. That puts
  // the broken file at index 2.
  const json& broken = manifest["files"][2];
  EXPECT_EQ(broken["relative"], "ui/broken.png");
  EXPECT_EQ(broken["result"], "failed");
  EXPECT_FALSE(broken["cause"].get<std::string>().empty());
  /* Each listed output is the file in place: its size and SHA-256. */
  for (const json& file : manifest["files"]) {
    if (file["result"] != "converted") continue;
    // With no -k given, each image yields a .c and a .h.
    EXPECT_EQ(file["outputs"].size(), 2u);
    for (const json& output : file["outputs"]) {
      const std::string path = work.file("out/" + output["path"].get<std::string>());
      EXPECT_EQ(output["bytes"], fs::file_size(path));
      // An outside tool computes the hash, so an error in the program's own SHA-256 could not
      // confirm itself. sha256sum prints 64 hex digits before the file name, hence the cut.
      const ProgramResult sum = runProgram(work.path, "/usr/bin/sha256sum", {path});
      EXPECT_EQ(sum.out.substr(0, 64), output["sha256"]) << path;
    }
    EXPECT_GE(file["plainBytes"].get<uint64_t>(), file["writtenBytes"].get<uint64_t>()) << "auto keeps the smallest";
    EXPECT_GE(file["maxError"].get<int>(), 0);
  }
}

/* Names are bytes: a Latin-1 name and a directory that is not UTF-8 reach
   the manifest readable and exactly (its hex), the report readable, and the
   run ends normally. */
TEST(ConvertManifest, NamesThatAreNotUtf8AreKeptExactly) {
  TempDir work;
  const std::string directory = "in/caf\xe9";
  fs::create_directories(work.file(directory));
  writeBytes(work.file(directory + "/latin\xe9.png"), makePng(16, 16, 6, 8, fading));
  writeBytes(work.file("in/plain.bmp"), makeTrueColourBmp(8, 4, 24, stripes));
  // Half a PNG signature, so this file fails. It checks that a name that is not UTF-8 also gets
  // through the failure path.
  writeBytes(work.file("in/bad\xff.png"), {0x89, 'P', 'N', 'G'});
  const ProgramResult run = convert(work.path, {"-f", "argb4444", "-o", "out", "--preview", "shown", "--manifest",
                                                "m.json", "--report", "r.html", "in"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("2 converted, 1 failed"), std::string::npos) << run.err;
  const json manifest = json::parse(readText(work.file("m.json")));
  checkAgainstSchema(manifest, documentedSchema());
  // The inverse of hexOf. An empty text gives an empty name, and a single digit left at the end is
  // ignored.
  const auto bytesOf = [](const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
  };
  std::map<std::string, json> byInput;
  // A file without inputHex goes under the empty key. Three distinct keys for three files
  // therefore mean that just one of them, in/plain.bmp, has no hex form.
  for (const json& file : manifest["files"]) byInput[file.value("inputHex", "")] = file;
  ASSERT_EQ(byInput.size(), 3u) << manifest.dump(2);
  const json& latin = byInput.at(hexOf(directory + "/latin\xe9.png"));
  EXPECT_EQ(bytesOf(latin["inputHex"]), directory + "/latin\xe9.png");
  // The readable form spells the byte 0xE9 as the four characters \xe9. That text is not the name
  // on disk, which is why the file checks below go through pathHex and previewHex.
  EXPECT_EQ(latin["relative"], "caf\\xe9/latin\\xe9.png");
  EXPECT_EQ(bytesOf(latin["relativeHex"]), "caf\xe9/latin\xe9.png");
  EXPECT_EQ(latin["result"], "converted");
  for (const json& output : latin["outputs"]) {
    EXPECT_TRUE(fs::exists(work.file("out/" + bytesOf(output["pathHex"])))) << output;
  }
  EXPECT_TRUE(fs::exists(work.file("shown/" + bytesOf(latin["previewHex"]))));
  EXPECT_EQ(byInput.at(hexOf("in/bad\xff.png"))["result"], "failed");
  EXPECT_FALSE(byInput.at("").contains("relativeHex")) << "a UTF-8 name has no hex companion";
  const std::string page = readText(work.file("r.html"));
  /* The path may wrap after its slash (<wbr>). */
  EXPECT_NE(page.find("caf\\xe9/<wbr>latin\\xe9.png"), std::string::npos);
  EXPECT_NE(page.find("bad\\xff.png"), std::string::npos);
}

/* One pixel table per kind of preview, through the whole command: the PNG
   written holds what the format keeps of the source. */
/* auto keeps what gives back every bit and is never larger than plain
   data: noise stays plain, flat areas of argb8888 take a lossless coding,
   never the flagged runs that are smaller still. */
TEST(ConvertManifest, AutoIsLosslessAndNeverLargerThanPlain) {
  TempDir work;
  fs::create_directories(work.file("in"));
  const auto noise = [](int x, int y) {
    // The cast comes before the large multiplication so that it wraps as unsigned arithmetic. The
    // shift binds tighter than the xor: high bits are folded into the low ones, which leaves
    // neighbouring pixels without runs to compress. Alpha is forced to 0xFF.
    uint32_t v = static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u;
    return 0xFF000000u | (v ^ v >> 13);
  };
  writeBytes(work.file("in/noise.png"), makePng(32, 32, 6, 8, noise));
  // Two flat halves, 32 columns each, one of them half transparent. They give long runs, so a
  // lossless coding must beat plain data in each of the three formats.
  writeBytes(work.file("in/flat.png"), makePng(64, 16, 6, 8, [](int x, int) { return x < 32 ? 0x80FF0000u : 0xFF0000FFu; }));
  for (const char* format : {"rgb565", "argb8888", "rgb888"}) {
    SCOPED_TRACE(format);
    fs::remove_all(work.file("out"));
    ASSERT_EQ(convert(work.path, {"-f", format, "-c", "auto", "--manifest", "m.json", "-o", "out", "in"}).exitStatus, 0);
    const json manifest = json::parse(readText(work.file("m.json")));
    for (const json& file : manifest["files"]) {
      SCOPED_TRACE(file["relative"].get<std::string>());
      EXPECT_LE(file["writtenBytes"].get<uint64_t>(), file["plainBytes"].get<uint64_t>());
      EXPECT_NE(file["compression"]["choice"], "flagged");
      // Compares two truths and so asks for both directions: the noise must stay uncompressed, and
      // the flat image must not.
      EXPECT_EQ(file["compression"]["choice"] == "none", file["relative"] == "noise.png");
    }
  }
}

TEST(ConvertPreview, MirroredTreeOfWhatTheDisplayShows) {
  TempDir work;
  writeTree(work);
  ProgramResult run = convert(work.path, {"-f", "rgb565", "-o", "out", "--preview", "shown", "in"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Previews are PNG files whatever the input was, so ui/logo.bmp appears as ui/logo.png.
  for (const char* name : {"icons/a.png", "icons/b.png", "ui/logo.png"}) {
    EXPECT_TRUE(fs::exists(work.file(std::string("shown/") + name))) << name;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels = readPng(work.file("shown/ui/logo.png"), width, height);
  ASSERT_EQ(width, 40u);
  ASSERT_EQ(height, 30u);
  /* Pixel (0, 3): red with blue 3, in RGB565 -> 0xFF, 0, 0 (3 >> 3 is 0), opaque. */
  const uint8_t* pixel = &pixels[(3 * 40 + 0) * 4];
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));

  /* Alpha-only: the coverage in the --colour over white. */
  run = convert(work.path, {"-f", "a8", "-o", "out8", "--preview", "shown8", "--colour", "0000FF", "in/icons/a.png"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  pixels = readPng(work.file("shown8/a.png"), width, height);
  ASSERT_EQ(width, 16u);
  // The input was named directly rather than through its directory, so the preview is a.png
  // without icons/. Its first pixel has alpha 255 and shows the full blue of --colour.
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
  // Column 15 has alpha 0, so nothing of the colour is left and the white ground shows.
  const uint8_t* clear = &pixels[15 * 4];
  EXPECT_EQ(std::vector<uint8_t>(clear, clear + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ConvertPreview, ErrorIsExactForLosslessAndMeasuredForReducedFormats) {
  TempDir work;
  writeTree(work);
  // Converts the whole tree to the format and hands back a copy of one file's manifest entry,
  // since the manifest itself ends with the call. Each format has its own output directory, while
  // m.json is overwritten by the next call.
  const auto fileOf = [&](const char* format, const char* relative) {
    const ProgramResult run =
        convert(work.path, {"-f", format, "-o", std::string("o_") + format, "--manifest", "m.json", "in"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const json manifest = json::parse(readText(work.file("m.json")));
    for (const json& file : manifest["files"]) {
      if (file["relative"] == relative) return file;
    }
    return json();
  };
  const json exact = fileOf("argb8888", "icons/a.png");
  EXPECT_EQ(exact["maxError"], 0);
  // JSON has no way to write infinity, so null takes its place.
  EXPECT_TRUE(exact["psnr"].is_null()) << "identical: infinite PSNR";
  const json reduced = fileOf("argb4444", "icons/a.png");
  EXPECT_GT(reduced["maxError"].get<int>(), 0);
  // A 4-bit channel widened by repeating its bits moves in steps of 17, so picking either
  // neighbouring level errs by no more than that. The constant blue 0x40 comes back as 0x44, which
  // already makes the error greater than 0.
  EXPECT_LE(reduced["maxError"].get<int>(), 17);
  EXPECT_GT(reduced["psnr"].get<double>(), 30.0);
}

/* Palette runs: a palette PNG of five colours, a true-colour picture of
   1024, and a given palette of two. */
void writePaletteInputs(const TempDir& work) {
  fs::create_directories(work.file("in"));
  const uint32_t five[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
  // Row 0 shows the first four colours in blocks of four pixels, and row 1 brings in the fifth, so
  // all five are used and first appear in the order of the array. The palette test relies on that
  // order for entries kept from the source.
  writeBytes(work.file("in/own.png"), makePng(16, 16, 3, 8, [&five](int x, int y) { return five[(x / 4 + y) % 5]; }));
  writeBytes(work.file("in/photo.png"), makePng(32, 32, 2, 8, [](int x, int y) {
               return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x60;
             }));
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the program is started.
  std::ofstream(work.file("two.txt")) << "203040\nE0D0C0\n";
}

/* Table entry i of a palette format's plain little-endian array, as
   "#RRGGBB": a 32-bit unit B G R FF, or RGB565 widened by repeating its bits. */
std::string tableEntry(const std::vector<uint8_t>& bin, bool rgb565, size_t i) {
  uint32_t red, green, blue;
  if (rgb565) {
    // Each channel is filled up with its own top bits, so full scale stays full scale: red 31
    // gives 248 | 7 = 255, and blue 16 gives 128 | 4 = 132.
    const uint32_t v = le16(bin, 2 * i);
    red = (v >> 11) << 3 | (v >> 13);
    green = (v >> 5 & 0x3F) << 2 | (v >> 9 & 3);
    blue = (v & 0x1F) << 3 | (v >> 2 & 7);
  } else {
    // EXPECT is needed here because ASSERT leaves the function with a bare return, which does not
    // compile where a string is returned.
    EXPECT_EQ(bin[4 * i + 3], 0xFF) << "entry " << i;
    red = bin[4 * i + 2];
    green = bin[4 * i + 1];
    blue = bin[4 * i];
  }
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
  return text;
}

/* The manifest lists the table written, where it came from and the preview
   is an indexed PNG of that palette showing what the indices show. */
TEST(ConvertPalette, ManifestAndIndexedPreviewShowTheTableWritten) {
  TempDir work;
  writePaletteInputs(work);
  struct Case {
    const char* format;
    // The number of slots the format stores, not the number of colours an image uses. It fixes the
    // table's size in the output and with it where the indices begin.
    size_t tableEntries;
    std::vector<std::string> extra;
    std::map<std::string, std::string> origins; /* by relative path */
  };
  const Case cases[] = {
      {"pal16_32", 16, {}, {{"own.png", "source"}, {"photo.png", "quantised"}}},
      {"pal256_16", 256, {}, {{"own.png", "source"}, {"photo.png", "quantised"}}},
      {"pal256_32", 256, {"--shared-palette"}, {{"own.png", "shared"}, {"photo.png", "shared"}}},
      {"pal2_32", 2, {"--palette", "two.txt"}, {{"own.png", "given"}, {"photo.png", "given"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Each case writes to a directory of its own, so outputs and previews of an earlier format
    // cannot be mistaken for its own.
    const std::string out = std::string("o_") + c.format + std::to_string(c.extra.size());
    std::vector<std::string> args = {"-f", c.format, "-k", "bin", "-o", out, "--manifest", "m.json", "--preview",
                                     out + "_shown", "in"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramResult run = convert(work.path, args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json manifest = json::parse(readText(work.file("m.json")));
    checkAgainstSchema(manifest, documentedSchema());
    const bool rgb565 = std::string(c.format) == "pal256_16";
    const size_t entryBytes = rgb565 ? 2 : 4;
    // Bits for each index follow from the table's size: 8 for 256 entries, 4 for 16, and 1 for 2.
    const int bits = c.tableEntries == 256 ? 8 : c.tableEntries == 16 ? 4 : 1;
    std::vector<json> palettes;
    for (const json& file : manifest["files"]) {
      const std::string relative = file["relative"];
      SCOPED_TRACE(relative);
      const json& palette = file["palette"];
      EXPECT_EQ(palette["origin"], c.origins.at(relative));
      palettes.push_back(palette["entries"]);
      const std::vector<uint8_t> bin = readBytes(work.file(out + "/" + file["outputs"][0]["path"].get<std::string>()));
      // Must hold before tableEntry is called, which reads the table without checking bounds.
      ASSERT_GE(bin.size(), c.tableEntries * entryBytes);
      const size_t listed = palette["entries"].size();
      ASSERT_GE(listed, 1u);
      ASSERT_LE(listed, c.tableEntries);
      std::vector<std::string> table;
      for (size_t i = 0; i < c.tableEntries; ++i) table.push_back(tableEntry(bin, rgb565, i));
      // The manifest lists the entries in use, while the output holds the full table with black in
      // the rest. For own.png in pal16_32, slots 0 to 4 match the list and slots 5 to 15 must be
      // #000000.
      for (size_t i = 0; i < c.tableEntries; ++i) {
        EXPECT_EQ(table[i], i < listed ? palette["entries"][i].get<std::string>() : "#000000") << "entry " << i;
      }
      if (c.origins.at(relative) == "source") {
        EXPECT_EQ(palette["entries"], json({"#FF0000", "#00FF00", "#0000FF", "#FFFFFF", "#000000"}));
      }

      /* The preview: colour type 3, PLTE the listed entries, and each
         pixel the table's colour of its index. */
      const std::string shown = work.file(out + "_shown/" + file["preview"].get<std::string>());
      const std::vector<uint8_t> png = readBytes(shown);
      // 33 bytes are the signature (8) and the complete IHDR chunk (4 length, 4 name, 13 data, 4
      // checksum). The colour type sits at 25, after the signature, length, name, width, height
      // and bit depth.
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(png[25], 3) << "an indexed PNG";
      const std::string text(png.begin(), png.end());
      const size_t plte = text.find("PLTE");
      ASSERT_NE(plte, std::string::npos);
      // A chunk's length stands in the four bytes before its name and counts bytes, three for each
      // entry: five colours give 15.
      ASSERT_EQ(be32(png, plte - 4), listed * 3);
      for (size_t i = 0; i < listed; ++i) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "#%02X%02X%02X", png[plte + 4 + 3 * i], png[plte + 5 + 3 * i],
                      png[plte + 6 + 3 * i]);
        EXPECT_EQ(entry, palette["entries"][i].get<std::string>()) << "PLTE entry " << i;
      }
      uint32_t width = 0;
      uint32_t height = 0;
      const std::vector<uint8_t> rgba = readPng(shown, width, height);
      ASSERT_EQ(size_t(width) * height * 4, rgba.size());
      // This check also catches a preview that could not be read: the size check before it would
      // then compare 0 with 0 and pass.
      ASSERT_EQ(width, file["width"].get<uint32_t>());
      // The indices follow the table directly: 64 bytes in for pal16_32, 512 for pal256_16.
      const uint8_t* indices = bin.data() + c.tableEntries * entryBytes;
      for (size_t p = 0; p < size_t(width) * height; ++p) {
        // Indices are packed from the high bits of each byte down. With 4 bits, pixel 3 starts at
        // bit 12, so it is the low half of byte 1 (shift 8 - 4 - 4 = 0). One running count across
        // rows is enough, because widths of 16 and 32 end each row on a whole byte at 1, 4 and 8
        // bits.
        const size_t bit = p * bits;
        const unsigned index = (indices[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", rgba[4 * p], rgba[4 * p + 1], rgba[4 * p + 2]);
        // ASSERT ends the test at the first wrong pixel; one misplaced table would otherwise
        // report a failure for nearly the whole image.
        ASSERT_EQ(colour, table[index]) << "pixel " << p;
        ASSERT_EQ(rgba[4 * p + 3], 0xFF);
      }
    }
    if (c.origins.at("own.png") == "shared" || c.origins.at("own.png") == "given") {
      EXPECT_EQ(palettes.front(), palettes.back()) << "one palette for the run";
    }
  }
}

TEST(ConvertBudget, LimitsOverAndUnder) {
  TempDir work;
  writeTree(work);
  /* rgb565, plain: a.png 512 bytes, b.png 320, logo 2400; 3232 in all. */
  struct Case {
    std::string budget;
    int exitStatus;
    std::vector<std::string> over; /* stderr names these */
  };
  // The first case sits exactly on both limits, which counts as within. In the second, a.png is
  // over 400 but b.png with 320 is not. In the last, logo.bmp is held to the 1000 of the first
  // line although the second line would allow it, and "*" matches across the slash.
  const Case cases[] = {
      {"total 3232\n\"icons/*\" 512\n", 0, {}},
      {"# the icons\n\"icons/**\" 400\n", 3, {"in/icons/a.png: over budget: 512 bytes, limit 400"}},
      {"total 3000\n", 3, {"over budget: 3232 bytes in total, limit 3000"}},
      {"\"*\" 1000\n\"ui/*\" 5000\n", 3, {"in/ui/logo.bmp: over budget: 2400 bytes, limit 1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    std::ofstream(work.file("budget")) << c.budget;
    const ProgramResult run =
        convert(work.path, {"-f", "rgb565", "-o", "out", "--budget", "budget", "--manifest", "m.json", "in"});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    for (const std::string& line : c.over) EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    if (c.over.empty()) {
      EXPECT_EQ(run.err.find("over budget"), std::string::npos) << run.err;
    }
    const json manifest = json::parse(readText(work.file("m.json")));
    // The same total is expected in each case: going over a budget changes the exit status and the
    // messages, not what is converted and counted.
    EXPECT_EQ(manifest["totals"]["writtenBytes"], 3232);
  }
  /* A failed file outranks the budget; a malformed budget is a usage error. */
  std::ofstream(work.file("budget")) << "total 10\n";
  writeBytes(work.file("in/ui/broken.png"), {0x89, 'P', 'N', 'G'});
  // The 3232 bytes are far over the total of 10, which alone would give 3, yet the broken file
  // makes it 1.
  EXPECT_EQ(convert(work.path, {"-f", "rgb565", "-o", "out", "--budget", "budget", "in"}).exitStatus, 1);
  std::ofstream(work.file("budget")) << "icons 10\n";
  const ProgramResult bad = convert(work.path, {"-f", "rgb565", "-o", "out", "--budget", "budget", "in"});
  // The broken image is still in the tree, so this also shows that a malformed budget takes
  // precedence over a failed file. The message gives the budget's file name and line.
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_NE(bad.err.find("budget:1: "), std::string::npos) << bad.err;
}

/* Non-white pixels of an RGBA image. */
size_t inkedPixels(const std::vector<uint8_t>& pixels) {
  size_t inked = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    // Near-white counts as paper, so faint shading does not add to the ink. One dark channel is
    // enough, so pure yellow counts through its blue.
    if (pixels[i] < 0xF0 || pixels[i + 1] < 0xF0 || pixels[i + 2] < 0xF0) ++inked;
  }
  return inked;
}

/* At a laptop's 1280 pixels no column of the page (in work) is cut: laid
   out in a frame that wide, it is no wider than the frame. */
void expectFitsALaptop(const TempDir& work, const std::string& page) {
  const char* chromium = "/usr/bin/chromium";
  if (!fs::exists(chromium)) return;
  // The frame's address is relative, so the page has to lie beside measure.html in the work
  // directory. Once the page has loaded, the script writes its two widths into an attribute of the
  // body, where the dumped DOM shows them.
  std::ofstream(work.file("measure.html"))
      << "<!DOCTYPE html><html><body><iframe id=\"f\" src=\"" << page
      << "\" style=\"border:0;width:1280px;"
         "height:800px\"></iframe><script>\ndocument.getElementById('f').onload = () => {\n"
         "  const page = document.getElementById('f').contentDocument.documentElement;\n"
         "  document.body.setAttribute('data-fit', page.scrollWidth + ' ' + page.clientWidth);\n};\n</script>"
         "</body></html>\n";
  // Chromium treats each file: page as an origin of its own, so without
  // --allow-file-access-from-files the script could not look into the frame. The virtual time
  // budget lets the load handler run before the DOM is printed. The window is wider than the
  // frame, so the frame gets its full 1280 pixels.
  const ProgramResult laid =
      runProgram(work.path, chromium,
                 {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                  "--virtual-time-budget=5000", "--user-data-dir=" + work.file("profile"), "--window-size=1300,900",
                  "--dump-dom", "file://" + work.file("measure.html")});
  std::smatch fit;
  ASSERT_TRUE(std::regex_search(laid.out, fit, std::regex("data-fit=\"([0-9]+) ([0-9]+)\""))) << laid.out << laid.err;
  // scrollWidth exceeds clientWidth exactly when content runs past the right edge.
  EXPECT_LE(std::stoi(fit[1]), std::stoi(fit[2])) << page << " is wider than 1280 pixels";
}

TEST(ConvertReport, SelfContainedPageRendersInChromium) {
  TempDir work;
  writeTree(work);
  writeBytes(work.file("in/ui/big.bmp"), makeTrueColourBmp(700, 300, 24, stripes));
  writeBytes(work.file("in/ui/broken.png"), {0x89, 'P', 'N', 'G'});
  // Long directory and file names put pressure on the path column; the width check at the end of
  // the test depends on them to mean something.
  const std::string deep = "in/ui/a-long-directory-name-for-the-icons-of-the-settings-panel";
  fs::create_directories(work.file(deep));
  writeBytes(work.file(deep + "/and-an-image-file-name-that-is-quite-long-as-well.bmp"),
             makeTrueColourBmp(8, 8, 24, stripes));
  std::ofstream(work.file("budget")) << "\"ui/*\" 3000\n";
  const ProgramResult run = convert(work.path, {"-f", "rgb565_a8", "-c", "auto", "-o", "out", "--report",
                                                "report.html", "--budget", "budget", "in"});
  // The run has both a failed file and one over its budget, and the failure decides the status.
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::string page = readText(work.file("report.html"));
  ASSERT_FALSE(page.empty());

  /* Structure: a row and two pictures per converted image, inline only. */
  const auto count = [&page](const std::string& what) {
    size_t n = 0;
    for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  // Five images convert (a.png, b.png, logo.bmp, big.bmp and the one with the long name) at two
  // pictures each; broken.png gets none. The same count for data: sources shows that each picture
  // is embedded.
  EXPECT_EQ(count("<img "), 10u);
  EXPECT_EQ(count("src=\"data:image/png;base64,"), 10u);
  EXPECT_EQ(count("<tr class=\"over\">"), 1u) << "ui/big.bmp is over its budget";
  // The counts are added up so that one check rules out links and sources outside the page.
  EXPECT_EQ(count("http:") + count("https:") + count("src=\"/") + count("href="), 0u);
  EXPECT_NE(page.find("ui/broken.png: "), std::string::npos);
  EXPECT_NE(page.find("image-rendering:pixelated"), std::string::npos);
  EXPECT_LT(page.size(), 200u * 1024) << "the large image is thumbnailed";
  /* Words, not codes: the compression by name, the budget state with its bytes. */
  EXPECT_NE(page.find("Vantrel RLE, 1-byte counts"), std::string::npos);
  EXPECT_NE(page.find("over by "), std::string::npos);
  EXPECT_NE(page.find("within, "), std::string::npos);
  EXPECT_NE(page.find("1 image over its limit"), std::string::npos);

  const char* chromium = "/usr/bin/chromium";
  // The skip comes after the checks on the page's text, so those still run on a machine without a
  // browser.
  if (!fs::exists(chromium)) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
  const ProgramResult shot =
      runProgram(work.path, chromium,
                 {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--user-data-dir=" + work.file("profile"),
                  "--screenshot=" + work.file("shot.png"), "--window-size=1200,900", "file://" + work.file("report.html")});
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> pixels = readPng(work.file("shot.png"), width, height);
  ASSERT_FALSE(pixels.empty()) << shot.err;
  EXPECT_EQ(width, 1200u);
  /* The page shows its text, rows and pictures: a good part of it is ink. */
  EXPECT_GT(inkedPixels(pixels), size_t(width) * height / 20) << "the screenshot is nearly blank";
  // Setting this variable to a path keeps a copy of the screenshot after the temporary directory
  // is gone, replacing an older one.
  if (const char* keep = std::getenv("PIXORANT_KEEP_SCREENSHOT")) fs::copy_file(work.file("shot.png"), keep, fs::copy_options::overwrite_existing);

  expectFitsALaptop(work, "report.html");
}

/* A palette run: each image's palette as a swatch of its entries, their
   count and origin in words; a palette the run gives every image once,
   with the totals, and no palette column. */
TEST(ConvertReport, PaletteSwatchesShowEachImagesEntriesAndOrigin) {
  TempDir work;
  writePaletteInputs(work);
  const auto count = [](const std::string& page, const std::string& what) {
    size_t n = 0;
    for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  /* The entries of each swatch, in page order. */
  const auto swatches = [&count](const std::string& page) {
    // Takes each swatch from its opening tag to the next closing div and counts the titles that
    // start with a colour. This relies on the swatch holding no div of its own.
    std::vector<size_t> entries;
    for (size_t at = page.find("<div class=\"swatch\">"); at != std::string::npos;
         at = page.find("<div class=\"swatch\">", at + 1)) {
      entries.push_back(count(page.substr(at, page.find("</div>", at) - at), " title=\"#"));
    }
    return entries;
  };
  ProgramResult run = convert(work.path, {"-f", "pal256_32", "-o", "out", "--report", "report.html", "in"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::string page = readText(work.file("report.html"));
  // own.png keeps its five colours, while the 1024 of photo.png fill the table completely.
  EXPECT_EQ(swatches(page), (std::vector<size_t>{5, 256})) << "own.png, then photo.png";
  EXPECT_NE(page.find("256 entries, quantised"), std::string::npos);
  EXPECT_NE(page.find("5 entries, own palette kept"), std::string::npos);
  EXPECT_NE(page.find("title=\"#0000FF, index 2\""), std::string::npos) << "own.png's third colour";
  EXPECT_EQ(count(page, "<th>Palette</th>"), 1u);
  expectFitsALaptop(work, "report.html");

  run = convert(work.path, {"-f", "pal16_32", "-o", "out", "--shared-palette", "--report", "shared.html", "in"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  page = readText(work.file("shared.html"));
  // One swatch for two images: the shared palette is shown with the totals, and the 1029 colours
  // offered by both inputs at most are cut to the format's 16.
  EXPECT_EQ(swatches(page), (std::vector<size_t>{16}));
  EXPECT_NE(page.find("16 entries, shared by the run"), std::string::npos);
  EXPECT_EQ(count(page, "<th>Palette</th>"), 0u);

  run = convert(work.path, {"-f", "pal2_32", "-o", "out", "--palette", "two.txt", "--report", "given.html", "in"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  page = readText(work.file("given.html"));
  EXPECT_EQ(swatches(page), (std::vector<size_t>{2}));
  EXPECT_NE(page.find("2 entries, given: two.txt"), std::string::npos);
  // The second line of two.txt becomes index 1, so a given palette keeps the order of its file.
  EXPECT_NE(page.find("title=\"#E0D0C0, index 1\""), std::string::npos);
}

}  // namespace
