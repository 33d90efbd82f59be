/* The lvgl command's options: CLI11 definitions in LVGL's converter's
   spellings, value checks and refusals. */
#include "lvgl_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "input_set.h"

namespace cli {
namespace {

constexpr char kProgram[] = "pixorant lvgl";

/* --ofmt's values and their kinds. */
struct OutputChoice {
  const char* text;
  OutputKind kind;
};
// The help text, the check of --ofmt and the mapping to a kind all read this table, so a new
// output needs its row here. The texts are compared exactly: "bin" is refused.
constexpr OutputChoice kOutputs[] = {
    {"C", OutputKind::kLvgl}, {"BIN", OutputKind::kLvglBin}, {"PNG", OutputKind::kLvglPng}};

/* The converter's defaults. */
constexpr std::string_view kDefaultFormat = "I8";
constexpr char kDefaultOutput[] = "./output";

/* LVGL's header holds a stride of 16 bits. */
constexpr uint64_t kLargestAlign = 0xFFFF;

std::string upper(std::string_view text) {
  std::string result(text);
  // The parameter is unsigned char because toupper is undefined for a negative char.
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::toupper(c); });
  return result;
}

/* What --cf offers: LVGL's formats and AUTO. */
std::vector<std::string> formatTexts() {
  std::vector<std::string> texts;
  for (const lvgl::Format& format : lvgl::kFormats) texts.emplace_back(format.name);
  texts.emplace_back(lvgl::script::kAuto);
  return texts;
}

/* The formats whose rule has the property, as a spoken list. */
template <typename Predicate>
std::string ruleFormats(Predicate has) {
  // Built from the rules table, so the help names the formats the rules really apply to.
  std::vector<std::string> names;
  for (const lvgl::script::Rule& rule : lvgl::script::kRules) {
    if (has(rule)) names.emplace_back(rule.format);
  }
  return joinList(names, ", ", " and ");
}

std::vector<std::string> codingTexts() {
  std::vector<std::string> texts;
  // Uppercased for the user; parseLvglOptions compares the answer with the same uppercased names
  // to find the index.
  for (const lvgl::Coding& coding : lvgl::kCodings) texts.push_back(upper(coding.name));
  return texts;
}

std::vector<std::string> outputTexts() {
  std::vector<std::string> texts;
  for (const OutputChoice& choice : kOutputs) texts.emplace_back(choice.text);
  return texts;
}

/* A check that text is one of texts (and, for --cf, a name pixorant lvgl
   refuses with its reason later). */
CLI::Validator oneOf(std::vector<std::string> texts, bool refusedNames = false) {
  // The lambda holds its own copy of texts, because CLI11 calls it during the parse, long after
  // this function has returned. An empty string means the value is accepted.
  return CLI::Validator(
      [texts, refusedNames](std::string& text) -> std::string {
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) return {};
        const auto& raw = lvgl::script::kRawFormats;
        // Let through here so that parseLvglOptions can explain why the format is not written,
        // instead of calling the name unknown.
        if (refusedNames && std::find(std::begin(raw), std::end(raw), text) != std::end(raw)) return {};
        return "'" + text + "' is not valid; valid values: " + joinList(texts, ", ", ", ");
      },
      "", "");
}

/* An integer as the converter's parser reads it, Python's int(text) or,
   withBase, int(text, 0): blanks around it, a sign, then decimal digits
   (withBase: no leading zero but in zero itself, or 0x, 0o or 0b and
   digits of that base), single underscores between digits (and after a
   base's prefix). Its magnitude saturates at UINT64_MAX; low24 keeps the
   low 24 bits of the value in two's complement. */
struct PythonInt {
  // The sign is kept apart from the magnitude: "-16" gives true and 16, so a range check has to
  // look at both.
  bool negative = false;
  uint64_t magnitude = 0;
  uint32_t low24 = 0;
};
std::optional<PythonInt> pythonInt(std::string_view text, bool withBase) {
  constexpr uint64_t kModulus = uint64_t{1} << 24;
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  PythonInt number;
  // One sign at most is taken. In "+-5" the minus is left over and fails below as a digit.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint64_t base = 10;
  bool prefixed = false;
  // A lone "0" is too short for a prefix and stays decimal. So does a zero followed by anything
  // but x, o or b, which the leading-zero rule then judges.
  if (withBase && text.size() >= 2 && text[0] == '0') {
    const char mark = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
    base = mark == 'x' ? 16 : mark == 'o' ? 8 : mark == 'b' ? 2 : 10;
    prefixed = base != 10;
    if (prefixed) text.remove_prefix(2);
  }
  uint64_t low = 0;
  size_t digits = 0;
  bool leadingZero = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (c == '_') {
      /* An underscore parts two digits, or follows a base's prefix. */
      if (i == 0 ? !prefixed : text[i - 1] == '_') return std::nullopt;
      continue;
    }
    // A character that is no digit gets the value base and so fails the next test, as does a digit
    // too large for the base, such as 8 in octal or a letter in decimal.
    const uint64_t digit = c >= '0' && c <= '9'   ? static_cast<uint64_t>(c - '0')
                           : c >= 'a' && c <= 'f' ? static_cast<uint64_t>(c - 'a' + 10)
                                                  : base;
    if (digit >= base) return std::nullopt;
    // Decided by the first digit alone. With withBase "000" passes as zero, while "007" fails at
    // the 7; without it "007" is 7.
    if (digits == 0) leadingZero = withBase && base == 10 && digit == 0;
    if (leadingZero && digit != 0) return std::nullopt;
    // Reduced at each digit, so low stays right however long the number is, even after magnitude
    // has saturated.
    low = (low * base + digit) % kModulus;
    // The limit is tested before multiplying, so the product cannot wrap. Once at UINT64_MAX the
    // value fails the test again at each further digit and stays there.
    number.magnitude = number.magnitude > (UINT64_MAX - digit) / base ? UINT64_MAX : number.magnitude * base + digit;
    ++digits;
  }
  // No digits covers empty text, a lone sign and a bare "0x". It is tested first, so back() is
  // never called on empty text.
  if (digits == 0 || text.back() == '_') return std::nullopt;
  // "-1" has low 1 and becomes 0xFFFFFF. The outer remainder keeps "-0" at 0 instead of 0x1000000.
  number.low24 = static_cast<uint32_t>(number.negative ? (kModulus - low) % kModulus : low);
  return number;
}

/* A check that text is such an integer. */
CLI::Validator integer(bool withBase, const char* example) {
  return CLI::Validator(
      [withBase, example](std::string& text) -> std::string {
        // The same parser reads the value again after the parse, so what passes here has a value
        // there.
        return pythonInt(text, withBase) ? std::string() : "'" + text + "' is not an integer such as " + example;
      },
      "", "");
}

// Leaves run unset, as does refusal: only the end of parseLvglOptions sets it, and runLvglCommand
// stops with exitStatus otherwise.
ParsedLvgl usageError(std::string message) {
  ParsedLvgl parsed;
  parsed.exitStatus = kUsageError;
  parsed.err = std::string(kProgram) + ": " + message + "\n";
  return parsed;
}

// Status 1 instead of the usage status, for values that are well formed but that the converter
// itself turns down.
ParsedLvgl refusal(std::string message) {
  ParsedLvgl parsed;
  parsed.exitStatus = 1;
  parsed.err = std::string(kProgram) + ": " + message + "\n";
  return parsed;
}

}  // namespace

// CLI11 writes into the variables bound below while app.parse runs, so they must live until then.
// Those that need a meaning of their own (ofmt, cf, compress, align, background, flat) are bound
// as plain values and translated afterwards.
ParsedLvgl parseLvglOptions(int argc, const char* const* argv) {
  ParsedLvgl parsed;
  LvglOptions& options = parsed.options;
  ConvertOptions& run = options.run;
  run.outputDirectory = kDefaultOutput;
  run.naming = Naming::kLvglScript;
  // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed for
  // the files to be converted.
  run.jobs = std::max(1u, std::thread::hardware_concurrency());

  CLI::App app("Converts " + joinList(inputFormatNames(), ", ", " and ") +
                   " images, and directories of them, into LVGL v9 images as LVGL's converter "
                   "(scripts/LVGLImage.py) does, with its options and its bytes.",
               kProgram);
  app.footer(
      "The outputs mirror the input tree below -o (--flat: all in -o, as LVGL's converter writes them) and are "
      "read back and verified. Prints \"done N files\" on stdout when every file converted.\n"
      "Exit status: 0 all converted, 1 a file failed or the converter's own refusal, 2 usage error.");

  std::string ofmt = "BIN";
  app.add_option("--ofmt", ofmt, "Output: C source, a .bin file, or a PNG of the converted image (default BIN)")
      ->check(oneOf(outputTexts()))
      ->type_name("{" + joinList(outputTexts(), ",", ",") + "}");
  std::string cf(kDefaultFormat);
  app.add_option("--cf", cf,
                 "Colour format: " + joinList(formatTexts(), ", ", ", ") +
                     " (default I8); AUTO: a palette format for each image's colours, or the format its file name "
                     "holds (icon.RGB565.png)")
      ->check(oneOf(formatTexts(), true))
      ->type_name("NAME");
  app.add_flag(
      "--rgb565dither", options.rules.rgb565Dither,
      "Dither the colour of " + ruleFormats([](const auto& rule) { return rule.rgb565; }) + " by an 8x8 pattern");
  app.add_flag("--premultiply", options.rules.premultiply, "Premultiply the colour by alpha and flag it");
  // The default is the table's first coding, index 0, which convertLvglFile takes as no
  // compression.
  std::string compress = upper(lvgl::kCodings[0].name);
  app.add_option("--compress", compress, "Compression of the .bin or C data (default NONE)")
      ->check(oneOf(codingTexts()))
      ->type_name("{" + joinList(codingTexts(), ",", ",") + "}");
  // Held as text, like background, so that pythonInt decides which spellings count and not CLI11's
  // own number parsing.
  std::string align = "1";
  app.add_option("--align", align, "The stride is a multiple of N bytes (default 1)")
      ->type_name("N")
      ->check(integer(false, "16"));
  std::string background = "0";
  app.add_option("--background", background, "Colour under the alpha of " + ruleFormats([](const auto& rule) {
                                               return rule.colour == lvgl::script::Colour::kFlattened ||
                                                      rule.colour == lvgl::script::Colour::kFlattenedLuminance;
                                             }) + ", as 0xRRGGBB or any integer (default 0, black)")
      ->type_name("COLOR")
      ->check(integer(true, "0xFFFFFF"));
  app.add_flag("--nemagfx", options.rules.nemaGfx, "I8: every index with its two nibbles swapped, for NEMA GFX");
  app.add_option("-o,--output", run.outputDirectory, "Output directory (default ./output)")->type_name("DIR");
  app.add_option("--name", options.name,
                 "With one input file: the C output's file and C name (a .bin or PNG keeps the file's)")
      ->type_name("NAME");
  app.add_flag("-v,--verbose", options.verbose, "Print LVGL's converter's information lines on stderr");
  bool flat = false;
  app.add_flag("--flat", flat, "Every output in -o itself, named by its file's name alone, as LVGL's converter");
  app.add_option("-j,--jobs", run.jobs, "Files converted at once (default: all cores)")
      ->check(CLI::Range(1u, 1024u).description(""))
      ->type_name("N");
  app.add_option("INPUT", run.inputs,
                 "Image files (" + joinList(inputSuffixes(), " ", " ") + ") and directories, walked recursively")
      ->required();

  try {
    // Skips argv[0], the command's name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::reverse(args.begin(), args.end()); /* CLI11 takes the arguments last first */
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler has to come first, or --help would end as
    // a usage error. The help goes to out, for stdout, and run stays unset.
    parsed.out = app.help();
    return parsed;
  } catch (const CLI::ParseError& error) {
    // CLI11's own exit code is not used; its message is kept and the command's usage status goes
    // with it.
    ParsedLvgl failed = usageError(error.what());
    failed.err += std::string("Run '") + kProgram + " --help' for the options.\n";
    return failed;
  }
  if (run.outputDirectory.empty()) return usageError("-o: the directory name is empty");
  for (const OutputChoice& choice : kOutputs) {
    if (ofmt == choice.text) run.kind = choice.kind;
  }
  if (flat) run.naming = Naming::kLvglScriptFlat;
  for (int coding = 0; coding < lvgl::kCodingCount; ++coding) {
    if (compress == upper(lvgl::kCodings[coding].name)) options.coding = coding;
  }
  /* The converter takes red, green and blue from the low 24 bits. */
  options.rules.background = pythonInt(background, true)->low24;
  // AUTO leaves the format null, which is how convertLvglFile and reportFile recognise it.
  if (cf != lvgl::script::kAuto) {
    options.rules.format = lvgl::findFormat(cf);
    // Null is left only for the raw names that oneOf let through, so the message can speak of them
    // alone.
    if (options.rules.format == nullptr) {
      return usageError("--cf " + cf + ": embeds the input file unconverted, which pixorant lvgl does not write; " +
                        "valid values: " + joinList(formatTexts(), ", ", ", "));
    }
  }
  // Only C output uses --name, so for a .bin or a PNG an unfit name is ignored.
  if (options.name && run.kind == OutputKind::kLvgl && !lvgl::script::isCIdentifier(*options.name)) {
    return usageError("--name " + *options.name + ": the C output names its image by it, and it is no C name " +
                      "(letters, digits and _, not a digit first)");
  }
  /* The converter refuses less than 1; no stride of LVGL holds more. */
  const PythonInt stride = *pythonInt(align, false);
  // The sign is tested by itself because "-16" has the magnitude 16. Saturation matters here too:
  // 18446744073709551617, which is 2^64 + 1, would wrap to 1 and pass, but stays at the maximum
  // and is refused.
  if (stride.negative || stride.magnitude < 1 || stride.magnitude > kLargestAlign) {
    return refusal("--align " + align + ": the stride alignment must be from 1 to " + std::to_string(kLargestAlign) +
                   " bytes");
  }
  options.align = static_cast<uint32_t>(stride.magnitude);
  // Under AUTO no format is known yet; convertLvglFile asks again once a file's name has given
  // one.
  if (options.rules.premultiply && options.rules.format != nullptr) {
    const std::string refused = lvgl::script::premultiplyRefusal(*options.rules.format);
    if (!refused.empty()) return refusal("--premultiply: " + refused);
  }
  parsed.run = true;
  return parsed;
}

}  // namespace cli
