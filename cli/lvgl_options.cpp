/* The lvgl command's options: CLI11 definitions in LVGL's converter's
   spellings, value checks and refusals. */
#include "lvgl_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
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
constexpr OutputChoice kOutputs[] = {
    {"C", OutputKind::kLvgl}, {"BIN", OutputKind::kLvglBin}, {"PNG", OutputKind::kLvglPng}};

/* The converter's defaults. */
constexpr std::string_view kDefaultFormat = "I8";
constexpr char kDefaultOutput[] = "./output";

/* LVGL's header holds a stride of 16 bits. */
constexpr uint64_t kLargestAlign = 0xFFFF;

std::string upper(std::string_view text) {
  std::string result(text);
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
  std::vector<std::string> names;
  for (const lvgl::script::Rule& rule : lvgl::script::kRules) {
    if (has(rule)) names.emplace_back(rule.format);
  }
  return joinList(names, ", ", " and ");
}

std::vector<std::string> codingTexts() {
  std::vector<std::string> texts;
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
  return CLI::Validator(
      [texts, refusedNames](std::string& text) -> std::string {
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) return {};
        const auto& raw = lvgl::script::kRawFormats;
        if (refusedNames && std::find(std::begin(raw), std::end(raw), text) != std::end(raw)) return {};
        return "'" + text + "' is not valid; valid values: " + joinList(texts, ", ", ", ");
      },
      "", "");
}

/* A number as the converter reads its --background (Python's int(text, 0)):
   blanks around it, a sign, then 0x, 0o or 0b and digits of that base, or
   decimal digits without a leading zero (but for zero itself), single
   underscores between digits (and after a base's prefix). Only the low 24
   bits count (the converter takes red, green and blue from them, a
   negative number in two's complement). */
bool parseBackground(std::string_view text, uint32_t& colour) {
  constexpr uint64_t kModulus = uint64_t{1} << 24;
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint64_t base = 10;
  bool prefixed = false;
  if (text.size() >= 2 && text[0] == '0') {
    const char mark = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
    base = mark == 'x' ? 16 : mark == 'o' ? 8 : mark == 'b' ? 2 : 10;
    prefixed = base != 10;
    if (prefixed) text.remove_prefix(2);
  }
  uint64_t value = 0;
  size_t digits = 0;
  bool underscore = prefixed; /* an underscore may follow the prefix */
  bool leadingZero = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (c == '_') {
      if (i == 0 ? !underscore : text[i - 1] == '_') return false;
      continue;
    }
    const uint64_t digit = c >= '0' && c <= '9' ? static_cast<uint64_t>(c - '0')
                           : c >= 'a' && c <= 'f' ? static_cast<uint64_t>(c - 'a' + 10)
                                                  : base;
    if (digit >= base) return false;
    if (digits == 0) leadingZero = base == 10 && digit == 0;
    if (leadingZero && digit != 0) return false;
    value = (value * base + digit) % kModulus;
    ++digits;
  }
  if (digits == 0 || text.back() == '_') return false;
  colour = static_cast<uint32_t>(negative ? (kModulus - value) % kModulus : value);
  return true;
}

/* --align as the converter reads it (an integer); refused unless 1 to
   kLargestAlign, as the converter refuses less than 1 and no stride of
   LVGL holds more. */
std::string parseAlign(const std::string& text, uint32_t& align) {
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "'" + text + "' is not an integer";
  }
  const size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view number = digits.substr(significant);
  if (negative || number.empty() || number.size() > 5 || std::stoull(std::string(number)) > kLargestAlign) {
    return "--align " + text + ": the stride alignment must be from 1 to " + std::to_string(kLargestAlign) +
           " bytes";
  }
  align = static_cast<uint32_t>(std::stoull(std::string(number)));
  return {};
}

ParsedLvgl usageError(std::string message) {
  ParsedLvgl parsed;
  parsed.exitStatus = kUsageError;
  parsed.err = std::string(kProgram) + ": " + message + "\n";
  return parsed;
}

ParsedLvgl refusal(std::string message) {
  ParsedLvgl parsed;
  parsed.exitStatus = 1;
  parsed.err = std::string(kProgram) + ": " + message + "\n";
  return parsed;
}

}  // namespace

ParsedLvgl parseLvglOptions(int argc, const char* const* argv) {
  ParsedLvgl parsed;
  LvglOptions& options = parsed.options;
  ConvertOptions& run = options.run;
  run.outputDirectory = kDefaultOutput;
  run.naming = Naming::kLvglScript;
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
  app.add_flag("--rgb565dither", options.rules.rgb565Dither,
               "Dither the colour of " + ruleFormats([](const auto& rule) { return rule.rgb565; }) +
                   " by an 8x8 pattern");
  app.add_flag("--premultiply", options.rules.premultiply, "Premultiply the colour by alpha and flag it");
  std::string compress = upper(lvgl::kCodings[0].name);
  app.add_option("--compress", compress, "Compression of the .bin or C data (default NONE)")
      ->check(oneOf(codingTexts()))
      ->type_name("{" + joinList(codingTexts(), ",", ",") + "}");
  std::string align = "1";
  app.add_option("--align", align, "The stride is a multiple of N bytes (default 1)")->type_name("N");
  std::string background = "0";
  app.add_option("--background", background,
                 "Colour under the alpha of " + ruleFormats([](const auto& rule) {
                   return rule.colour == lvgl::script::Colour::kFlattened ||
                          rule.colour == lvgl::script::Colour::kFlattenedLuminance;
                 }) + ", as 0xRRGGBB or any integer (default 0, black)")
      ->type_name("COLOR")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            uint32_t colour = 0;
            return parseBackground(text, colour) ? std::string()
                                                 : "'" + text + "' is not an integer such as 0xFFFFFF";
          },
          "", ""));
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
    std::vector<std::string> args(argv + 1, argv + argc);
    std::reverse(args.begin(), args.end()); /* CLI11 takes the arguments last first */
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    parsed.out = app.help();
    return parsed;
  } catch (const CLI::ParseError& error) {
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
  parseBackground(background, options.rules.background);
  if (cf != lvgl::script::kAuto) {
    options.rules.format = lvgl::findFormat(cf);
    if (options.rules.format == nullptr) {
      return usageError("--cf " + cf + ": embeds the input file unconverted, which pixorant lvgl does not write; " +
                        "valid values: " + joinList(formatTexts(), ", ", ", "));
    }
  }
  if (options.name && run.kind == OutputKind::kLvgl && !lvgl::script::isCIdentifier(*options.name)) {
    return usageError("--name " + *options.name + ": the C output names its image by it, and it is no C name " +
                      "(letters, digits and _, not a digit first)");
  }
  const std::string alignRefusal = parseAlign(align, options.align);
  if (!alignRefusal.empty()) return refusal(alignRefusal);
  if (options.rules.premultiply && options.rules.format != nullptr) {
    const std::string refused = lvgl::script::premultiplyRefusal(*options.rules.format);
    if (!refused.empty()) return refusal("--premultiply: " + refused);
  }
  parsed.run = true;
  return parsed;
}

}  // namespace cli
