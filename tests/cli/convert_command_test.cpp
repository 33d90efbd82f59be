/* `pixorant convert` run as build scripts run it: every option the help
   lists is accepted and no other, usage errors exit 2 naming the valid
   values, and the losses the batch command allows are reported or avoided:
   shared output or C names, dotted names, .jpeg and upper-case extensions,
   a corrupt file among good ones, a read-only output, a killed run, writes
   into the input tree and outputs that depend on the number of jobs. */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// Runs the program in temporary directories and judges it from outside: by exit status, by what it
// prints and by the files on disk. A test writes its inputs, calls convert() with the temporary
// directory as the working one, so that relative names work as on a command line, and then reads
// the results. filesBelow() takes a snapshot of a tree that can be compared with another, which
// shows missing, extra and changed files alike. Status 0 stands for a run without failures, 1 for
// a run in which some input failed and 2 for a usage error.
uint32_t gradient(int x, int y) {
  // Opaque everywhere; the red and green products wrap at 256. At (1, 2) red is 7, green 18 (0x12)
  // and blue 1 ^ 2 = 3, which makes 0xFF071203.
  return 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

/* Half-transparent edges, so that alpha formats have a plane to write. */
uint32_t translucent(int x, int y) { return (x < 3 ? 0x40000000u : 0xFF000000u) | (gradient(x, y) & 0xFFFFFF); }

ProgramResult convert(const std::string& cwd, std::vector<std::string> args, const ProgramLimits& limits = {}) {
  return runConvert(cwd, std::move(args), limits);
}

/* Every regular file below directory, by its path relative to it. */
std::map<std::string, std::string> filesBelow(const std::string& directory) {
  std::map<std::string, std::string> files;
  // The directory iterator throws on a missing directory; a run that wrote nothing gives an empty
  // map instead.
  if (!fs::exists(directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // Directories are left out, so an empty one does not show in a comparison.
    if (entry.is_regular_file()) files[fs::relative(entry.path(), directory)] = readText(entry.path());
  }
  return files;
}

std::set<std::string> namesIn(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, content] : files) names.insert(name);
  return names;
}

/* The options the command accepts, each with a value it takes over an
   empty directory (empty: a flag). */
const std::map<std::string, std::vector<std::string>> kAcceptedOptions = {
    {"--help", {}},
    {"--version", {}},
    {"--format", {"rgb565"}},
    {"--output", {"out"}},
    {"--compress", {"rle"}},
    {"--count-bytes", {"2"}},
    {"--kind", {"bin"}},
    {"--lvgl-version", {"8"}},
    {"--lvgl-depth", {"32"}},
    {"--chroma-key", {"FF00FF"}},
    {"--endian", {"big"}},
    {"--dither", {"ordered"}},
    {"--dither-strength", {"0.5"}},
    {"--palette", {"palette.txt"}},
    {"--shared-palette", {}},
    {"--requantise", {}},
    {"--bit-order", {"lsb"}},
    {"--coverage", {"luminance"}},
    {"--progress", {"never"}},
    {"--stride-align", {"4"}},
    {"--width", {"64"}},
    {"--premultiply", {}},
    {"--background", {"FF8000"}},
    {"--colour", {"102C80"}},
    {"--relative-to", {"in"}},
    {"--jobs", {"3"}},
    {"--memory-limit", {"512M"}},
    {"--symbol-prefix", {"icon_"}},
    {"--section", {".ext_flash"}},
    {"--align", {"4"}},
    {"--dry-run", {}},
    {"--quiet", {}},
    {"--no-verify", {}},
    {"--preview", {"shown"}},
    {"--report", {"report.html"}},
    {"--manifest", {"manifest.json"}},
    {"--budget", {"budget.txt"}},
};

/* Long option names in a text: "--name" not followed by another name
   character. */
std::set<std::string> longOptionsIn(const std::string& text) {
  std::set<std::string> names;
  // The first group takes the start or a character that cannot belong to a name, so dashes inside
  // a word do not begin an option; the last letter keeps a trailing dash out. "[--count-bytes N]"
  // gives "--count-bytes".
  const std::regex option("(^|[^A-Za-z0-9-])(--[a-z][a-z-]*[a-z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    // Group 2 is the name without the character before it; the set folds repeated mentions.
    names.insert((*it)[2]);
  }
  return names;
}

TEST(ConvertOptions, HelpListsExactlyTheAcceptedOptions) {
  TempDir work;
  fs::create_directory(work.file("in"));
  // The budget and the palette are there for the runs that name them; a budget that cannot be read
  // is a usage error by itself.
  writeBytes(work.file("budget.txt"), {'t', 'o', 't', 'a', 'l', ' ', '9', '\n'});
  writeBytes(work.file("palette.txt"), {'#', '1', '0', '2', '0', '3', '0', '\n'});
  const ProgramResult help = convert(work.path, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  std::set<std::string> expected;
  for (const auto& [name, value] : kAcceptedOptions) expected.insert(name);
  // Equality of the sets fails both for an option the help leaves out and for one it lists beyond
  // the table.
  EXPECT_EQ(longOptionsIn(help.out), expected) << help.out;

  /* Each listed option is taken (with the format that gives it a meaning);
     an unlisted one is a usage error. */
  for (const auto& [name, value] : kAcceptedOptions) {
    // These two are not tried with a conversion: the help is checked above and --version in a test
    // of its own.
    if (name == "--help" || name == "--version") continue;
    // Each option is tried with a format it applies to; for --colour, --width and --coverage,
    // among others, a format they do not apply to is a usage error.
    const bool palette = name == "--palette" || name == "--shared-palette" || name == "--requantise";
    const bool lvgl8 = name.starts_with("--lvgl-") || name == "--chroma-key";
    const std::string format = name == "--width" || name == "--bit-order" || name == "--coverage" ? "a4"
                               : name == "--colour"                         ? "rgb565colour_a8"
                               : palette                                    ? "pal16_32"
                               : lvgl8                                      ? "TRUE_COLOR_CHROMA_KEYED"
                                                                            : "rgb565";
    // The arguments are built up around the option under test. For --chroma-key they read -f
    // TRUE_COLOR_CHROMA_KEYED -k lvgl --lvgl-version 8 -o out --chroma-key FF00FF in.
    std::vector<std::string> args;
    // An option that is itself under test is not given twice; the same holds for --output and
    // --lvgl-version below.
    if (name != "--format") args.insert(args.end(), {"-f", format});
    if (lvgl8) args.insert(args.end(), {"-k", "lvgl"});
    if (lvgl8 && name != "--lvgl-version") args.insert(args.end(), {"--lvgl-version", "8"});
    if (name != "--output") args.insert(args.end(), {"-o", "out"});
    // Without -c rle, --count-bytes is a usage error.
    if (name == "--count-bytes") args.insert(args.end(), {"-c", "rle"});
    if (name == "--dither-strength") args.insert(args.end(), {"--dither", "floyd-steinberg"});
    args.push_back(name);
    // A flag has no values, so nothing is added for it.
    args.insert(args.end(), value.begin(), value.end());
    args.push_back("in");
    const ProgramResult run = convert(work.path, args);
    // The input directory is empty, so status 0 speaks only for the options: no image can fail.
    EXPECT_EQ(run.exitStatus, 0) << name << "\n" << run.err;
  }
  const ProgramResult unknown = convert(work.path, {"-f", "rgb565", "-o", "out", "--header-type", "x", "in"});
  EXPECT_EQ(unknown.exitStatus, 2);
}

TEST(ConvertOptions, ManPageDescribesTheSameOptions) {
  // PIXORANT_SOURCE_DIR must name the source tree when the tests run.
  const std::string page = readText(std::string(std::getenv("PIXORANT_SOURCE_DIR")) + "/docs/pixorant.1");
  ASSERT_FALSE(page.empty());
  /* The convert section, with roff's "\-" as a plain dash. */
  const size_t start = page.find(".SH \"PIXORANT CONVERT\"");
  ASSERT_NE(start, std::string::npos);
  // Ends at the next section heading; if this is the last section, find gives npos and substr
  // stops at the end of the page.
  const std::string section = page.substr(start, page.find("\n.SH ", start + 1) - start);
  const std::string plain = std::regex_replace(section, std::regex(R"(\\-)"), "-");
  std::set<std::string> expected;
  for (const auto& [name, value] : kAcceptedOptions) expected.insert(name);
  EXPECT_EQ(longOptionsIn(plain), expected);
}

// Each case must stop before any work: status 2, a message that holds the given text, no output
// and the input untouched. The text is a fragment, so the rest of a message can change without
// breaking the test.
TEST(ConvertOptions, UsageErrorsExitTwoNamingTheValidValues) {
  struct Case {
    std::vector<std::string> args;
    std::string named; /* stderr holds this */
  };
  const Case cases[] = {
      {{"-f", "rgb566", "-o", "out", "in"}, "valid formats: rgb565, rgb555"},
      {{"-f", "rgb565", "-o", "out", "-c", "zip", "in"}, "valid values: none, rle, srle, flagged, lz4, auto"},
      {{"-f", "rgb565", "-o", "out", "-k", "h", "in"}, "valid values: c, bin, bmp"},
      {{"-f", "rgb565", "-o", "out", "--endian", "middle", "in"}, "valid values: little, big"},
      {{"-f", "rgb565", "-o", "out", "--dither", "fs", "in"}, "valid values: none, ordered"},
      {{"-f", "a4", "-o", "out", "--bit-order", "le", "in"}, "valid values: msb, lsb"},
      {{"-f", "rgb565", "-o", "out", "--progress", "yes", "in"}, "valid values: auto, always, never"},
      {{"-f", "rgb565", "-o", "out", "-c", "rle", "--count-bytes", "5", "in"}, "valid values: 1, 2, 3, 4"},
      {{"-f", "rgb565", "-o", "out", "-c", "rle", "--count-bytes", "3", "in"},
       "it accepts: none, rle --count-bytes 1, rle --count-bytes 2, auto"},
      {{"-f", "rgb565", "-o", "out", "-c", "srle", "in"}, "it accepts: none, rle --count-bytes 1"},
      {{"-f", "rgb565_a8", "-o", "out", "-c", "rle", "--count-bytes", "2", "in"}, "it accepts: none, rle --count-bytes 1, auto"},
      {{"-f", "rgb565", "-o", "out", "--count-bytes", "1", "in"}, "--count-bytes: applies to --compress rle only"},
      {{"-f", "rgb888", "-o", "out", "-k", "bmp", "in"}, "valid formats: rgb565, rgb555"},
      {{"-f", "rgb565", "-o", "out", "--colour", "102C80", "in"}, "rgb565colour_a8 and rgb888colour_a8"},
      {{"-f", "rgb565", "-o", "out", "--budget", "missing.txt", "in"}, "missing.txt: cannot be read"},
      {{"-f", "rgb565colour_a8", "-o", "out", "--colour", "red", "in"}, "valid: RRGGBB"},
      {{"-f", "rgb565", "-o", "out", "--width", "8", "in"}, "a8, a4, a1 and a2"},
      {{"-f", "rgb565", "-o", "out", "--coverage", "alpha", "in"},
       "--coverage: applies to the formats a8, a4, a1 and a2"},
      {{"-f", "a8", "-o", "out", "--coverage", "ink", "in"}, "valid values: auto, alpha, luminance, inverted-luminance"},
      {{"-f", "l8", "-o", "out", "--bit-order", "lsb", "in"},
       "--bit-order: applies to the formats a4, a1 and a2 only"},
      {{"-f", "l8", "-o", "out", "-c", "srle", "in"}, "it accepts: none, rle --count-bytes 1, rle --count-bytes 3"},
      {{"-f", "rgb888_packed", "-o", "out", "-k", "bmp", "in"}, "valid formats: rgb565, rgb555"},
      {{"-f", "rgb565", "-o", "out", "--stride-align", "0", "in"}, "--stride-align"},
      {{"-f", "rgb565", "-o", "out", "-j", "0", "in"}, "--jobs"},
      {{"-f", "rgb565", "-o", "out", "--memory-limit", "0", "in"}, "'0' is not a size"},
      {{"-f", "rgb565", "-o", "out", "--memory-limit", "4X", "in"}, "optionally followed by K, M, G or T"},
      {{"-f", "rgb565", "-o", "out", "--memory-limit", "99999999999T", "in"}, "is not a size"},
      {{"-f", "rgb565", "-o", "out", "--symbol-prefix", "9x", "in"}, "cannot begin a C name"},
      {{"-f", "rgb565", "-o", "out", "--section", "a\"b", "in"}, "not a section name"},
      {{"-f", "rgb565", "-o", "out", "--align", "3", "in"}, "'3' is no power of two from 1 to 4096"},
      {{"-f", "rgb565", "-o", "out", "--align", "8192", "in"}, "'8192' is no power of two"},
      {{"-f", "rgb565", "-o", "out", "-k", "bin", "--align", "4", "in"}, "--align: applies to --kind c (the arrays), lvgl"},
      {{"-f", "rgb565", "-o", "out", "-k", "bin", "--section", ".x", "in"}, "--section: applies to --kind c only"},
      /* LVGL's formats and codings go with the lvgl kinds, and what LVGL
         has no field for is refused there. */
      {{"-f", "RGB565_SWAPPED", "-o", "out", "in"}, "RGB565_SWAPPED is an LVGL colour format: use --kind lvgl"},
      {{"-f", "rgb565", "-o", "out", "-c", "lz4", "in"}, "--compress lz4: applies to --kind lvgl and lvgl-bin only"},
      {{"-f", "rgb555", "-o", "out", "-k", "lvgl", "in"}, "valid with --kind lvgl: RGB565, RGB565_SWAPPED, RGB565A8"},
      {{"-f", "-565", "-o", "out", "-k", "lvgl-bin", "in"}, "-565 is rgb565, which LVGL has as RGB565 and RGB565_SWAPPED"},
      {{"-f", "rgb565", "-o", "out", "-k", "lvgl", "-c", "srle", "in"}, "LVGL reads none, rle and lz4"},
      {{"-f", "a8", "-o", "out", "-k", "lvgl", "--premultiply", "in"}, "valid formats with --premultiply: RGB565A8"},
      {{"-f", "rgb565", "-o", "out", "-k", "lvgl", "--endian", "big", "in"}, "--endian: LVGL images are little-endian"},
      {{"-f", "rgb565", "-o", "out", "-k", "lvgl-bin", "--stride-align", "4", "in"}, "LVGL's rows take --align N"},
      {{"-o", "out", "in"}, "--format is required"},
      {{"-f", "rgb565", "in"}, "--output is required"},
      {{"-f", "rgb565", "-o", "out"}, "INPUT is required"},
      {{"-f", "rgb565", "-o", "in/out", "in"}, "-o in/out lies inside the input directory in"},
      /* No place the run writes is an input or inside one, and no two share a place. */
      {{"-f", "rgb565", "-o", "in", "in"}, "-o in is the input directory in"},
      {{"-f", "rgb565", "-o", "out", "--preview", "in", "in"}, "--preview in is the input directory in"},
      {{"-f", "rgb565", "-o", "out", "--preview", "in/prev", "in"}, "--preview in/prev lies inside the input directory in"},
      {{"-f", "rgb565", "-o", "out", "--report", "in/a.bmp", "in"}, "--report in/a.bmp lies inside the input directory in"},
      {{"-f", "rgb565", "-o", "out", "--report", "in/a.bmp", "in/a.bmp"}, "--report in/a.bmp is the input file in/a.bmp"},
      {{"-f", "rgb565", "-o", "out", "--manifest", "./in/../in/a.bmp", "in/a.bmp"}, "is the input file in/a.bmp"},
      {{"-f", "rgb565", "-o", "out", "--report", "x", "--manifest", "x", "in"}, "--report x and --manifest x are the same"},
      {{"-f", "rgb565", "-o", "out", "--preview", "out", "in"}, "-o out and --preview out are the same directory"},
      {{"-f", "rgb565", "-o", "out", "--preview", "out/p", "in"}, "--preview out/p lies inside -o out"},
      {{"-f", "rgb565", "-o", "out/o", "--preview", "out", "in"}, "-o out/o lies inside --preview out"},
      {{"-f", "rgb565", "-o", "out", "--manifest", "out/m.json", "in"}, "--manifest out/m.json lies inside -o out"},
      {{"-f", "rgb565", "-o", "out", "--preview", "p", "--report", "p/r.html", "in"}, "--report p/r.html lies inside --preview p"},
      /* A budget is a regular file read whole, or refused without blocking. */
      {{"-f", "rgb565", "-o", "out", "--budget", "fifo", "in"}, "--budget: fifo: cannot be read: not a regular file"},
      {{"-f", "rgb565", "-o", "out", "--budget", "/dev/zero", "in"}, "/dev/zero: cannot be read: not a regular file"},
      {{"-f", "rgb565", "-o", "out", "--budget", "in", "in"}, "--budget: in: cannot be read: is a directory"},
      {{"-f", "rgb565", "-o", "out", "--budget", "huge", "in"}, "huge: longer than 1048576 bytes"},
      {{"-f", "rgb565", "-o", "", "in"}, "--output: the directory name is empty"},
      {{"-f", "rgb565", "-o", "out", "--preview", "", "in"}, "--preview: the directory name is empty"},
      {{"-f", "rgb565", "-o", "out", "--report", "", "in"}, "--report: the file name is empty"},
      {{"-f", "rgb565", "-o", "out", "--manifest", "", "in"}, "--manifest: the file name is empty"},
      {{"-f", "rgb565", "-o", "out", "--budget", "", "in"}, "--budget: the file name is empty"},
      {{"-f", "rgb565", "-o", "out", "--relative-to", "", "in"}, "--relative-to: the directory name is empty"},
  };
  // A new directory for each case, so that a file left by one cannot hide or cause a failure in
  // the next.
  for (const Case& c : cases) {
    TempDir work;
    fs::create_directory(work.file("in"));
    const std::vector<uint8_t> input = makeTrueColourBmp(4, 4, 24, gradient);
    writeBytes(work.file("in/a.bmp"), input);
    // Opening a fifo for reading waits until something opens it for writing, and nothing does
    // here. A run that tried would hang until the time limit below.
    ASSERT_EQ(::mkfifo(work.file("fifo").c_str(), 0600), 0);
    // 2^20 + 1 = 1048577 bytes, one over the largest budget accepted.
    writeBytes(work.file("huge"), std::vector<uint8_t>((size_t{1} << 20) + 1, '#'));
    const ProgramResult run = convert(work.path, c.args, ProgramLimits{.timeoutSeconds = 20});
    EXPECT_EQ(run.exitStatus, 2) << c.named << "\n" << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // Covers places the cases name for output, those inside the input directory as well.
    EXPECT_FALSE(fs::exists(work.file("out")) || fs::exists(work.file("in/out")) || fs::exists(work.file("x")) ||
                 fs::exists(work.file("p")) || fs::exists(work.file("in/prev")))
        << c.named;
    // Cases such as --report in/a.bmp name the input itself as an output; its bytes must be the
    // same after the refusal.
    EXPECT_EQ(readBytes(work.file("in/a.bmp")), input) << c.named;
  }
}

TEST(ConvertOptions, VersionAndTheBatchFormatTexts) {
  TempDir work;
  const ProgramResult version = convert(work.path, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // regex_match takes the whole output, so a line more or less fails too.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("pixorant [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;

  writeBytes(work.file("a.bmp"), makeTrueColourBmp(4, 4, 32, translucent));
  // The values -A8, -8565 and -565 begin with a dash and must still be read as values, apart or
  // joined with "="; RGB565 shows that upper case is taken too.
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{"-f", "-A8"}, {"--format", "-8565"}, {"--format=-565"}, {"-f", "RGB565"}}) {
    std::vector<std::string> args = format;
    args.insert(args.end(), {"-o", "out", "a.bmp"});
    const ProgramResult run = convert(work.path, args);
    EXPECT_EQ(run.exitStatus, 0) << format.back() << "\n" << run.err;
  }
}

/* --background flattens alpha for the formats that drop it, and for them
   only; an opaque image is the same either way. */
TEST(ConvertRun, BackgroundFlattensOnlyWhereAlphaIsDropped) {
  TempDir work;
  // PNG colour type 6 has an alpha channel. In t.png the first three columns have alpha 0x40;
  // o.png has the channel but is opaque throughout.
  writeBytes(work.file("t.png"), makePng(8, 4, 6, 8, translucent));
  writeBytes(work.file("o.png"), makePng(8, 4, 6, 8, gradient));
  // Every call writes to the same out directory, so the content is read at once and returned
  // before the next run replaces it.
  const auto output = [&](const char* format, const char* input, bool background) {
    std::vector<std::string> args = {"-f", format, "-k", "bin", "-o", "out", input};
    if (background) args.insert(args.end(), {"--background", "0000FF"});
    EXPECT_EQ(convert(work.path, args).exitStatus, 0);
    return readText(work.file("out/" + fs::path(input).stem().string() + ".bin"));
  };
  EXPECT_NE(output("rgb565", "t.png", false), output("rgb565", "t.png", true));
  EXPECT_NE(output("rgb888", "t.png", false), output("rgb888", "t.png", true));
  // With alpha 0xFF nothing of the background shows through.
  EXPECT_EQ(output("rgb565", "o.png", false), output("rgb565", "o.png", true));
  EXPECT_EQ(output("argb8888", "t.png", false), output("argb8888", "t.png", true));
  // drops says whether the format loses alpha, and so whether the two outputs must differ.
  for (const auto& [format, drops] : {std::pair{"rgb888_packed", true}, {"xrgb8888", true}, {"l8", true},
                                      {"pal16_32", true}, {"argb8565", false}, {"al88", false}, {"a2", false},
                                      {"pal16_8888", false}}) {
    EXPECT_EQ(output(format, "t.png", false) != output(format, "t.png", true), drops) << format;
  }
  /* Red at alpha 0x40 over blue: 0x40 red, 0xBF blue; RGB565 little-endian. */
  writeBytes(work.file("r.png"), makePng(2, 1, 6, 8, [](int, int) { return 0x40FF0000u; }));
  const std::string pixels = output("rgb565", "r.png", true);
  ASSERT_EQ(pixels.size(), 4u);
  // The cast keeps a byte from 0x80 up from turning negative where char is signed; the low byte
  // comes first.
  const unsigned value = static_cast<uint8_t>(pixels[0]) | static_cast<uint8_t>(pixels[1]) << 8;
  // 0x40 >> 3 = 8 in the red bits gives 0x4000 and 0xBF >> 3 = 0x17 in the blue bits, together
  // 0x4017 with green 0.
  EXPECT_EQ(value, (0x40u >> 3) << 11 | (0xBFu >> 3)) << std::hex << value;
}

/* What a mask holds: by default black ink on white covers 255 and an image
   whose alpha varies gives its alpha; each rule on request. */
TEST(ConvertRun, MaskCoverageRules) {
  TempDir work;
  /* black, white, mid grey (0x80) */
  const auto ink = [](int x, int) { return x == 0 ? 0xFF000000u : x == 1 ? 0xFFFFFFFFu : 0xFF808080u; };
  // All three are black and differ only in alpha: full, none and 0x80. That makes luminance 0 for
  // each while alpha varies.
  const auto drawn = [](int x, int) { return x == 0 ? 0xFF000000u : x == 1 ? 0x00000000u : 0x80000000u; };
  // Colour type 2 has no alpha channel, so every pixel of ink.png counts as opaque.
  writeBytes(work.file("ink.png"), makePng(3, 1, 2, 8, ink));
  writeBytes(work.file("drawn.png"), makePng(3, 1, 6, 8, drawn));
  struct Case {
    const char* input;
    const char* coverage; /* null: the default */
    std::vector<uint8_t> a8;
  };
  // Grey 0x80 inverted is 0xFF - 0x80 = 0x7F. The default gives the inverted luminance for
  // ink.png, whose alpha is the same everywhere, and the alpha for drawn.png.
  const Case cases[] = {
      {"ink.png", nullptr, {0xFF, 0x00, 0x7F}},
      {"ink.png", "auto", {0xFF, 0x00, 0x7F}},
      {"ink.png", "luminance", {0x00, 0xFF, 0x80}},
      {"ink.png", "inverted-luminance", {0xFF, 0x00, 0x7F}},
      {"ink.png", "alpha", {0xFF, 0xFF, 0xFF}},
      {"drawn.png", nullptr, {0xFF, 0x00, 0x80}},
      {"drawn.png", "luminance", {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + (c.coverage != nullptr ? c.coverage : "default"));
    // Without this a file from the case before, under the same name, could pass for this one's
    // output.
    fs::remove_all(work.file("out"));
    std::vector<std::string> args = {"-f", "a8", "-k", "bin", "--preview", "shown", "-o", "out", c.input};
    if (c.coverage != nullptr) args.insert(args.end(), {"--coverage", c.coverage});
    const ProgramResult run = convert(work.path, args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(readBytes(work.file("out/" + fs::path(c.input).stem().string() + ".bin")), c.a8);
  }
  /* a4 narrows the same values: black ink 0xF, white 0, grey 0x7. */
  fs::remove_all(work.file("out"));
  ASSERT_EQ(convert(work.path, {"-f", "a4", "-k", "bin", "-o", "out", "ink.png"}).exitStatus, 0);
  // Two pixels share a byte, the first in the upper half: F and 0 make F0, then 7 with an unused
  // lower half makes 70.
  EXPECT_EQ(readBytes(work.file("out/ink.bin")), (std::vector<uint8_t>{0xF0, 0x70}));
}

/* Surprises are told once: transparency a format drops, in one line for the
   run with the way to keep it; a named coding that grows an image, with
   both sizes. Neither fails the run; -q silences them. */
TEST(ConvertRun, NoticesOfDroppedAlphaAndGrowth) {
  TempDir work;
  fs::create_directory(work.file("in"));
  // Two images with transparency and one without, so the notice must count 2 and not 3.
  writeBytes(work.file("in/t1.png"), makePng(8, 4, 6, 8, translucent));
  writeBytes(work.file("in/t2.png"), makePng(8, 4, 6, 8, translucent));
  writeBytes(work.file("in/o.png"), makePng(8, 4, 6, 8, gradient));
  // Other lines, such as the closing summary, are passed over.
  const auto noticeLines = [](const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
      if (line.find("notice: ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  struct Case {
    std::vector<std::string> args;
    const char* input;
    std::vector<std::string> named; /* each in the one notice line; empty: no notice */
  };
  const Case cases[] = {
      {{"-f", "rgb565"}, "in", {"notice: 2 images with transparency converted to rgb565", "(in/t1.png, in/t2.png)",
                                "--background RRGGBB", "argb4444, rgb565_a8"}},
      {{"-f", "rgb888"}, "in", {"2 images", "argb8888"}},
      {{"-f", "pal16_32"}, "in", {"2 images", "pal256_8888, pal16_8888, pal4_8888, pal2_8888"}},
      {{"-f", "l8"}, "in", {"2 images with transparency converted to l8"}},
      {{"-f", "al88"}, "in", {}},
      {{"-f", "rgb565", "--background", "FFFFFF"}, "in", {}},
      {{"-f", "argb8888"}, "in", {}},
      {{"-f", "rgb565", "-q"}, "in", {}},
      /* 32-bit pixels that never repeat: each takes a count too. */
      {{"-f", "argb8888", "-c", "rle"}, "in/noise.png",
       {"in/noise.png: notice: -c rle --count-bytes 2 makes the arrays larger than plain: 1536 bytes against 1024"}},
      {{"-f", "argb8888", "-c", "auto"}, "in/noise.png", {}},
      {{"-f", "argb8888", "-c", "rle", "-q"}, "in/noise.png", {}},
  };
  // The multiplications spread the coordinates over 32 bits so that neighbouring pixels differ and
  // a run coder gains nothing. Alpha is set to FF, so this image adds nothing to the transparency
  // notices.
  const auto noise = [](int x, int y) {
    const uint32_t v = static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u;
    return 0xFF000000u | (v ^ v >> 13);
  };
  // 16 x 16 = 256 pixels of 4 bytes are 1024 bytes plain; with a 2-byte count for each pixel they
  // are 256 x 6 = 1536, the two sizes in the expected notice.
  writeBytes(work.file("in/noise.png"), makePng(16, 16, 6, 8, noise));
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out", c.input});
    SCOPED_TRACE(testing::PrintToString(args));
    fs::remove_all(work.file("out"));
    const ProgramResult run = convert(work.path, args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> lines = noticeLines(run.err);
    // ASSERT, because the loop below reads lines[0]; with no named texts the loop does not run and
    // the line need not exist.
    ASSERT_EQ(lines.size(), c.named.empty() ? 0u : 1u) << run.err;
    for (const std::string& named : c.named) EXPECT_NE(lines[0].find(named), std::string::npos) << lines[0];
  }
}

/* Grey and palette PNGs, which the batch command refuses, convert to the
   same output as their RGB twins. */
TEST(ConvertRun, GreyAndPalettePngsConvertLikeTheirRgbTwins) {
  TempDir work;
  // The factor 0x010101 copies one value into red, green and blue. The largest, 5 * 30 + 3 * 5 =
  // 165, still fits a byte.
  const auto level = [](int x, int y) { return 0xFF000000u | uint32_t(x * 30 + y * 5) * 0x010101u; };
  // Colour type 0 is grey, 2 is RGB and 3 is palette; 24 pixels cannot need more than the 256
  // entries a palette can have.
  writeBytes(work.file("grey.png"), makePng(6, 4, 0, 8, level));
  writeBytes(work.file("grey_rgb.png"), makePng(6, 4, 2, 8, level));
  writeBytes(work.file("palette.png"), makePng(6, 4, 3, 8, gradient));
  writeBytes(work.file("palette_rgb.png"), makePng(6, 4, 2, 8, gradient));
  const ProgramResult run = convert(work.path, {"-f", "rgb565", "-k", "bin", "-o", "out", "grey.png", "grey_rgb.png",
                                                "palette.png", "palette_rgb.png"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  for (const std::string name : {"grey", "palette"}) {
    const std::string converted = readText(work.file("out/" + name + ".bin"));
    // The size, 48 bytes, keeps two empty results from passing as equal.
    EXPECT_EQ(converted.size(), 6u * 4u * 2u) << name;
    EXPECT_EQ(converted, readText(work.file("out/" + name + "_rgb.bin"))) << name;
  }
}

/* The batch command's silent losses, each now reported or handled, in one
   tree: the same name in two directories, a dotted name, .jpeg and .JPG,
   two names that give one C name, a corrupt file between good ones. */
TEST(ConvertRun, NamesAreUniqueAndFailuresAreReportedInInputOrder) {
  TempDir work;
  for (const char* directory : {"in/ui", "in/icons", "in/v"}) fs::create_directories(work.file(directory));
  writeBytes(work.file("in/ui/logo.png"), makePng(6, 4, 6, 8, translucent));
  writeBytes(work.file("in/icons/logo.png"), makePng(5, 3, 2, 8, gradient));
  writeBytes(work.file("in/v/logo.v2.png"), makePng(4, 4, 6, 8, translucent));
  writeBytes(work.file("in/v/b.jpeg"), makeJpeg(8, 8, 3, gradient));
  writeBytes(work.file("in/v/C.JPG"), makeJpeg(8, 8, 3, gradient));
  // "-" cannot stand in a C name and becomes "_", so this file and the next both come to
  // img_v_a_b. d.bmp and d.png clash earlier, in the output name v/d.
  writeBytes(work.file("in/v/a-b.bmp"), makeTrueColourBmp(4, 4, 24, gradient));
  writeBytes(work.file("in/v/a_b.bmp"), makeTrueColourBmp(4, 4, 24, gradient));
  writeBytes(work.file("in/v/d.bmp"), makeTrueColourBmp(4, 4, 24, gradient));
  writeBytes(work.file("in/v/d.png"), makePng(4, 4, 2, 8, gradient));
  // The PNG signature followed by three bytes: it starts like a PNG but holds no image to decode.
  writeBytes(work.file("in/v/corrupt.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0});
  // Not an image by its extension, and counted nowhere in the summary.
  writeBytes(work.file("in/v/notes.txt"), {'x'});
  const auto inputsBefore = filesBelow(work.file("in"));

  // Three jobs may finish in any order, yet the failures must come out in input order.
  const ProgramResult run = convert(work.path, {"-f", "rgb565", "-o", "out", "-j", "3", "in"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(filesBelow(work.file("in")), inputsBefore);
  EXPECT_EQ(namesIn(filesBelow(work.file("out"))),
            (std::set<std::string>{"icons/logo.c", "icons/logo.h", "ui/logo.c", "ui/logo.h", "v/logo.v2.c",
                                   "v/logo.v2.h", "v/b.c", "v/b.h", "v/C.c", "v/C.h"}));
  // The output file keeps the dot of logo.v2, while the C name turns it and the directory
  // separator into underscores.
  EXPECT_NE(readText(work.file("out/v/logo.v2.h")).find("extern const T_IMAGE_INF img_v_logo_v2_inf;"),
            std::string::npos);
  EXPECT_NE(readText(work.file("out/ui/logo.c")).find("const uint8_t img_ui_logo_image[]"), std::string::npos);

  /* One line per failure, in input order (sorted relative paths), naming
     the file, its cause and, for shared names, the other file. */
  const std::string err = run.err;
  // The line for corrupt.png stops after the colon, as the wording of the cause is left open here.
  const std::vector<std::string> lines = {
      "in/v/a-b.bmp: shares its C name \"img_v_a_b\" with in/v/a_b.bmp; neither is written",
      "in/v/a_b.bmp: shares its C name \"img_v_a_b\" with in/v/a-b.bmp; neither is written",
      "in/v/corrupt.png: ",
      "in/v/d.bmp: shares its output name \"v/d\" with in/v/d.png; neither is written",
      "in/v/d.png: shares its output name \"v/d\" with in/v/d.bmp; neither is written",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    // Each search starts behind the line found before, so a line out of order is not found.
    const size_t found = err.find("pixorant convert: " + line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << err;
    at = found + line.size();
  }
  // Ten images: ui/logo, icons/logo, logo.v2, b and C succeed; the two pairs and corrupt.png fail.
  EXPECT_NE(err.find("5 converted, 5 failed, 0 skipped"), std::string::npos) << err;
}

TEST(ConvertRun, FileInputsAndRelativeTo) {
  TempDir work;
  fs::create_directories(work.file("assets/ui"));
  writeBytes(work.file("assets/ui/logo.bmp"), makeTrueColourBmp(4, 4, 24, gradient));
  writeBytes(work.file("assets/top.bmp"), makeTrueColourBmp(4, 4, 24, gradient));

  // A file named directly is written under its bare name, without the directories before it.
  ProgramResult run = convert(work.path, {"-f", "rgb565", "-k", "bin", "-o", "out", "assets/ui/logo.bmp"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(namesIn(filesBelow(work.file("out"))), (std::set<std::string>{"logo.bin", "logo.info.bin"}));

  // --relative-to assets keeps the path below assets, so logo goes to out2/ui. With an empty
  // prefix the C name starts with ui_logo.
  run = convert(work.path, {"-f", "rgb565", "-o", "out2", "--relative-to", "assets", "--symbol-prefix", "",
                            "assets/ui/logo.bmp", "assets/top.bmp"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(namesIn(filesBelow(work.file("out2"))),
            (std::set<std::string>{"ui/logo.c", "ui/logo.h", "top.c", "top.h"}));
  EXPECT_NE(readText(work.file("out2/ui/logo.h")).find("ui_logo_inf;"), std::string::npos);

  /* A dry run lists and writes nothing; an output that would be an input
     is refused. */
  run = convert(work.path, {"-f", "rgb565", "-o", "out3", "--dry-run", "assets"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("assets/ui/logo.bmp -> out3/ui/logo.c out3/ui/logo.h"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(work.file("out3")));
  // top.bmp converted to a BMP in assets would land on its own source. The clash is counted
  // against that file, with status 1, and not as a usage error.
  run = convert(work.path, {"-f", "rgb565", "-k", "bmp", "-o", "assets", "assets/top.bmp"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("would replace an input"), std::string::npos) << run.err;
}

TEST(ConvertRun, ReadOnlyOutputFailsThatFileOnly) {
  TempDir work;
  fs::create_directories(work.file("in"));
  fs::create_directories(work.file("out"));
  for (const char* name : {"a", "b", "c"}) {
    writeBytes(work.file(std::string("in/") + name + ".bmp"), makeTrueColourBmp(4, 4, 24, gradient));
  }
  // The known content shows later whether b.c was touched.
  writeBytes(work.file("out/b.c"), {'o', 'l', 'd'});
  ::chmod(work.file("out/b.c").c_str(), 0444);
  /* Root writes read-only files; the run goes as nobody then. */
  for (const char* place : {"", "/in", "/out"}) ::chmod((work.path + place).c_str(), 0777);
  ProgramLimits limits;
  // The directory is open to all, so a rename onto b.c would go through; the refusal has to come
  // from the file's own mode.
  limits.asNobody = true;
  const ProgramResult run = convert(work.path, {"-f", "rgb565", "-o", "out", "in"}, limits);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("in/b.bmp: out/b.c: Permission denied"), std::string::npos) << run.err;
  EXPECT_EQ(readText(work.file("out/b.c")), "old");
  // No new header may appear beside the old b.c: the two files of an image go together or not at
  // all.
  EXPECT_FALSE(fs::exists(work.file("out/b.h")));
  EXPECT_TRUE(fs::exists(work.file("out/a.c")) && fs::exists(work.file("out/c.c")));
  EXPECT_NE(run.err.find("2 converted, 1 failed"), std::string::npos) << run.err;
}

/* A tree of inputs in several kinds, big enough that a run takes a while. */
void writeCorpus(const TempDir& work, int large) {
  fs::create_directories(work.file("in/big"));
  fs::create_directories(work.file("in/small"));
  // About 900 KB of pixels each (640 x 480 x 3 = 921600 bytes); the width grows by one per image,
  // so no two of them are alike.
  for (int i = 0; i < large; ++i) {
    writeBytes(work.file("in/big/p" + std::to_string(i) + ".bmp"), makeTrueColourBmp(640 + i, 480, 24, gradient));
  }
  // Twelve in every corpus, whatever large is; tests that count files rely on it.
  for (int i = 0; i < 12; ++i) {
    writeBytes(work.file("in/small/i" + std::to_string(i) + ".png"), makePng(16 + i, 16, 6, 8, translucent));
  }
}

/* A rebuild rewrites only what changed: an output that already holds its
   bytes keeps its file and time stamp (so nothing including it
   recompiles); a changed image replaces its own outputs, and of those only
   the ones whose bytes differ. */
TEST(ConvertRun, UnchangedOutputsKeepTheirTimeStamps) {
  TempDir work;
  fs::create_directory(work.file("in"));
  writeBytes(work.file("in/a.png"), makePng(8, 4, 6, 8, gradient));
  writeBytes(work.file("in/b.png"), makePng(8, 4, 6, 8, translucent));
  const std::vector<std::string> outputs = {"out/a.c", "out/a.h", "out/b.c", "out/b.h", "shown/a.png", "r.html",
                                            "m.json"};
  // The same arguments serve all three runs, so only a changed input can give a reason to rewrite.
  const std::vector<std::string> args = {"-f", "argb8888", "-o", "out", "--preview", "shown", "--report",
                                         "r.html", "--manifest", "m.json", "in"};
  ASSERT_EQ(convert(work.path, args).exitStatus, 0);
  /* Every output dated an hour back, so a rewrite shows. */
  const auto age = [&](const std::string& name) {
    // Moves the file's own stamp back by whole hours instead of taking one from the clock, so the
    // value set can be read back unchanged in kept.
    const auto old = fs::last_write_time(work.file(name)) - std::chrono::hours(1);
    fs::last_write_time(work.file(name), old);
    return old;
  };
  std::map<std::string, fs::file_time_type> dated;
  for (const std::string& name : outputs) dated[name] = age(name);
  // Compares with the stamp set by age, which must have run after the first conversion.
  const auto kept = [&](const std::string& name) { return fs::last_write_time(work.file(name)) == dated[name]; };

  ASSERT_EQ(convert(work.path, args).exitStatus, 0);
  for (const std::string& name : outputs) EXPECT_TRUE(kept(name)) << name << " was rewritten";

  /* b.png changes its pixels, not its size: b.c and the run files change, b.h (its declarations) does not. */
  writeBytes(work.file("in/b.png"), makePng(8, 4, 6, 8, gradient));
  // The stamps from age still hold, as the second run rewrote nothing, so they serve for this run
  // too.
  ASSERT_EQ(convert(work.path, args).exitStatus, 0);
  for (const char* name : {"out/a.c", "out/a.h", "out/b.h", "shown/a.png"}) EXPECT_TRUE(kept(name)) << name;
  for (const char* name : {"out/b.c", "r.html", "m.json"}) EXPECT_FALSE(kept(name)) << name;
  // The program writes under hidden names that start with .pixorant-; none may stay behind after a
  // run that ended well.
  for (const auto& entry : fs::recursive_directory_iterator(work.path)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".pixorant-")) << entry.path();
  }
}

TEST(ConvertRun, OutputsDoNotDependOnTheNumberOfJobs) {
  TempDir work;
  writeCorpus(work, 6);
  for (const char* format : {"rgb565_a8", "argb8888", "rgb888"}) {
    // The two runs differ only in the number of jobs and the directory, so any difference in the
    // files comes from the jobs.
    const ProgramResult one = convert(work.path, {"-f", format, "-c", "auto", "-j", "1", "-o", "one", "in"});
    const ProgramResult many = convert(work.path, {"-f", format, "-c", "auto", "-j", "4", "-o", "many", "in"});
    EXPECT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_EQ(many.exitStatus, 0) << many.err;
    const auto oneFiles = filesBelow(work.file("one"));
    // 6 large and 12 small images with a .c and a .h each: 18 x 2 = 36. Without this, two empty
    // trees would pass as equal.
    EXPECT_EQ(oneFiles.size(), 36u);
    // EXPECT_TRUE on the comparison prints only the format on failure, not the contents of both
    // trees.
    EXPECT_TRUE(oneFiles == filesBelow(work.file("many"))) << format;
    fs::remove_all(work.file("one"));
    fs::remove_all(work.file("many"));
  }
}

/* Killed half-way, a run leaves each output absent or complete: what is
   there under an output's name is what a whole run writes, and anything
   else is a hidden temporary file (SIGKILL) or nothing (SIGTERM). */
TEST(ConvertRun, KilledRunLeavesNoPartialOutput) {
  TempDir work;
  writeCorpus(work, 10);
  ASSERT_EQ(convert(work.path, {"-f", "rgb565", "-j", "2", "-o", "whole", "in"}).exitStatus, 0);
  const auto whole = filesBelow(work.file("whole"));
  // A full run into an empty directory, timed to place the signals.
  const ProgramResult timed = convert(work.path, {"-f", "rgb565", "-j", "2", "-o", "timing", "in"});
  for (const int signal : {SIGKILL, SIGTERM}) {
    for (const double part : {0.3, 0.7}) {
      // A directory for each signal and moment, such as cut9_3 for SIGKILL at 0.3, so that no run
      // finds files of another.
      const std::string out = "cut" + std::to_string(signal) + "_" + std::to_string(static_cast<int>(part * 10));
      ProgramLimits limits;
      limits.signal = signal;
      // For a run of 2 seconds, 0.3 gives 600 ms. The checks below hold wherever the signal falls,
      // even after the run has ended, so the timing need not be exact.
      limits.signalAfterMs = static_cast<int>(timed.seconds * 1000 * part);
      const ProgramResult cut = convert(work.path, {"-f", "rgb565", "-j", "2", "-o", out, "in"}, limits);
      for (const auto& [name, content] : filesBelow(work.file(out))) {
        if (fs::path(name).filename().string().starts_with(".pixorant-")) {
          // SIGKILL cannot be caught, so the program has no chance to remove its temporary file;
          // after SIGTERM it must have done so.
          EXPECT_EQ(signal, SIGKILL) << name << " left after SIGTERM";
          continue;
        }
        // A name unknown to the whole run ends the test here, before whole.at would throw.
        ASSERT_TRUE(whole.contains(name)) << name;
        EXPECT_TRUE(whole.at(name) == content) << name << " is not complete";
      }
    }
  }
}

TEST(ConvertRun, ProgressOnlyWhenAskedOffATerminal) {
  TempDir work;
  // No large images: just the twelve small PNGs.
  writeCorpus(work, 0);
  /* A format with alpha: the corpus's transparency draws no notice. */
  ProgramResult run = convert(work.path, {"-f", "argb4444", "-o", "out", "in"});
  // stderr is not a terminal here, so the default mode shows no progress; the summary itself does
  // not use the word "files".
  EXPECT_EQ(run.err.find("files"), std::string::npos) << run.err;
  // Matches all of stderr: the summary is the only line.
  EXPECT_TRUE(std::regex_match(run.err, std::regex("pixorant convert: 12 converted, 0 failed, 0 skipped, "
                                                   "[0-9]+ bytes written, [0-9.]+ s\n")))
      << run.err;
  run = convert(work.path, {"-f", "argb4444", "-o", "out", "--progress", "always", "in"});
  EXPECT_NE(run.err.find("12/12 files"), std::string::npos) << run.err;
  run = convert(work.path, {"-f", "argb4444", "-o", "out", "-q", "in"});
  // -q drops the summary too.
  EXPECT_EQ(run.err, "");
}

}  // namespace
