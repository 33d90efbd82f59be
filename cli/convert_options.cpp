/* The convert command's options: CLI11 definitions, value checks and the
   refusals of option pairs the format cannot take. */
#include "convert_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "convert_file.h"
#include "format_table.h"
#include "input_set.h"

namespace cli {
namespace {

/* A value and the text that selects it. */
template <typename Value>
struct Named {
  // Compared whole and in exact case by addChoice, and shown as it stands in the help, so a row's
  // text is both what a user types and what an error lists.
  const char* text;
  Value value;
};

// Read in both directions: addChoice turns the text into the kind, and kindName turns a kind back
// into its text. A new OutputKind needs a row here or it cannot be chosen and has no name in
// messages.
constexpr Named<OutputKind> kKinds[] = {{"c", OutputKind::kC},
                                        {"bin", OutputKind::kBin},
                                        {"bmp", OutputKind::kBmp},
                                        {"lvgl", OutputKind::kLvgl},
                                        {"lvgl-bin", OutputKind::kLvglBin}};
// The value goes into options.bigEndian. For the lvgl kinds --endian is refused and
// checkLvglOptions sets that field from the format instead.
constexpr Named<bool> kEndians[] = {{"little", false}, {"big", true}};
constexpr Named<Dither> kDithers[] = {{"none", Dither::kNone},
                                      {"ordered", Dither::kOrdered},
                                      {"floyd-steinberg", Dither::kFloydSteinberg},
                                      {"atkinson", Dither::kAtkinson}};
constexpr Named<bool> kBitOrders[] = {{"msb", false}, {"lsb", true}};
// For the lvgl kinds checkLvglOptions puts Coverage::kAlpha in place of the default when
// --coverage is not given, so "auto" applies there only if typed.
constexpr Named<Coverage> kCoverages[] = {{"auto", Coverage::kAlphaElseInk},
                                          {"alpha", Coverage::kAlpha},
                                          {"luminance", Coverage::kLuminance},
                                          {"inverted-luminance", Coverage::kInvertedLuminance}};
constexpr Named<ProgressMode> kProgressModes[] = {
    {"auto", ProgressMode::kAuto}, {"always", ProgressMode::kAlways}, {"never", ProgressMode::kNever}};
// Matched as text, not parsed as a number, so "01" or "+1" is refused although it would read as 1.
constexpr Named<int> kCountBytes[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};
constexpr Named<int> kLvglVersions[] = {{"8", 8}, {"9", 9}};
/* --align: a page of the usual MMU at most. */
constexpr unsigned long kLargestAlign = 4096;

/* A path option names a place: an empty value is refused, not taken as
   the current directory or as none. */
CLI::Validator namesAPath(const char* what) {
  // CLI11 takes the returned string as the error and an empty one as acceptance. The lambda keeps
  // the pointer `what`, not a copy of its text, so callers must pass something that outlives the
  // parse, such as a string literal.
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        return text.empty() ? std::string("the ") + what + " name is empty" : std::string();
      },
      "", "");
}

// Works on any table whose entries have a `text` member. kEndians gives "little, big": the
// separator is left out while the list is still empty.
template <typename Table>
std::string namesOf(const Table& table) {
  std::string list;
  for (const auto& entry : table) list += (list.empty() ? "" : ", ") + std::string(entry.text);
  return list;
}

std::string lvglFormatNames() {
  std::string list;
  for (const lvgl::Format& format : lvgl::kFormats) list += (list.empty() ? "" : ", ") + std::string(format.name);
  return list;
}

/* LVGL 8's names, each once. */
std::string lvgl8FormatNames() {
  // LVGL 8's table may hold one name for several depths, so a name is added only if it is not in
  // the list yet. The order of first appearance is kept.
  std::vector<std::string> names;
  for (const lvgl::v8::Format& format : lvgl::v8::kFormats) {
    if (std::find(names.begin(), names.end(), format.name) == names.end()) names.emplace_back(format.name);
  }
  return joinList(names, ", ", ", ");
}

// The separator is a parameter because the help shows the names tightly in braces while the error
// message puts a blank after each comma. joinList takes the last separator apart from the others,
// hence the argument given twice.
std::string lvgl8DepthNames(const char* separator) {
  std::vector<std::string> names;
  for (const lvgl::v8::DepthRow& depth : lvgl::v8::kDepths) names.emplace_back(depth.name);
  return joinList(names, separator, separator);
}

/* What --compress takes: the table's codings, LVGL's that the table lacks
   (the lvgl kinds take theirs), then auto. */
std::vector<std::string> compressionTexts() {
  std::vector<std::string> texts;
  for (const Compression& choice : kCompressionChoices) {
    // auto is held back here and appended after LVGL's codings, so it ends the list wherever it
    // stands in kCompressionChoices.
    if (choice != kAutoCompression) texts.emplace_back(choice.name);
  }
  for (const lvgl::Coding& coding : lvgl::kCodings) {
    // A coding that both tables name is listed once. The list says only which texts parse;
    // resolveCompression decides later whether the text suits the chosen kind.
    if (std::find(texts.begin(), texts.end(), coding.name) == texts.end()) texts.emplace_back(coding.name);
  }
  texts.emplace_back(kAutoCompression.name);
  return texts;
}

/* The names of the formats `takes` accepts, as a list; with spoken, its
   last two parted by "and". */
template <typename Predicate>
std::string formatNames(Predicate takes, bool spoken = false) {
  // The views point at the names in kFormatRows, so no text is copied until the list is joined.
  std::vector<std::string_view> names;
  for (const FormatRow& row : kFormatRows) {
    if (takes(row)) names.push_back(row.name);
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    // The whole && expression is the condition of the ?:. With three names and spoken set, i = 1
    // adds ", " and i = 2, the last, adds " and ", giving "a, b and c"; two names give "a and b".
    if (i > 0) list += spoken && i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

std::string formatNames() {
  return formatNames([](const FormatRow&) { return true; });
}

// The group is captured by value, and the same wording serves the help texts and the refusals, so
// a row added to a group shows up in both.
std::string groupFormatNames(int32_t group, bool spoken = false) {
  return formatNames([group](const FormatRow& row) { return row.group == group; }, spoken);
}

/* The packed planes of fewer than 8 bits a value, whose bit order is a choice. */
constexpr bool takesBitOrder(const FormatRow& row) { return row.group == kGroupPacked && unitBits(row.pixelUnit) < 8; }

/* Format code of a plain name (any letter case) or an old option text
   (exact), or -1. */
int32_t findFormat(std::string_view text) {
  // The code returned is used by callers as an index into kFormatRows, so a row's code must equal
  // its position in the table.
  for (const FormatRow& row : kFormatRows) {
    const std::string_view name = row.name;
    // The sizes are compared first because this form of std::equal reads as many characters of
    // name as text has. Only the user's letter is lowered, so the names in the table must be lower
    // case to be found.
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
      return row.code;
    }
  }
  // Tried last and without folding case, so a plain name wins over an option text.
  return findFormatOption(text);
}

/* Stores the entry a text names; a CLI11 check names the bad value and
   lists the valid ones. */
template <typename Value, typename Table>
CLI::Option* addChoice(CLI::App& app, const char* flags, Value& target, const Table& table, const std::string& help) {
  // CLI11 runs the check before this callback, so the callback sees only texts that are in the
  // table. Both lambdas hold references: the target and the table must live until the parse is
  // over.
  auto* option = app.add_option_function<std::string>(
      flags,
      [&target, &table](const std::string& text) {
        // The loop's type fixes the table to Named<Value> of the target's own type, so a table of
        // another value type does not compile.
        for (const Named<Value>& entry : table) {
          if (text == entry.text) target = entry.value;
        }
      },
      help);
  option->check(CLI::Validator(
      [&table](std::string& text) -> std::string {
        for (const Named<Value>& entry : table) {
          if (text == entry.text) return {};
        }
        return "'" + text + "' is not valid; valid values: " + namesOf(table);
      },
      "", ""));
  // The list for messages is reused for the help with its blanks taken out: "little, big" is shown
  // as "{little,big}". Blanks become NUL characters first and all NULs are then erased, so a blank
  // inside a name would vanish too.
  std::string names = namesOf(table);
  std::replace(names.begin(), names.end(), ' ', '\0');
  std::erase(names, '\0');
  option->type_name("{" + names + "}");
  return option;
}

/* "RRGGBB" or "#RRGGBB", six hex digits. */
bool parseColour(const std::string& text, uint32_t& colour) {
  // One leading # is dropped; a second would stay and fail the digit test. The view points into
  // text, which outlives it here.
  const std::string_view digits = text.starts_with('#') ? std::string_view(text).substr(1) : text;
  // The digits are tested before std::stoul because that function also takes signs, blanks and a
  // 0x prefix: "0x12AB" has six characters but fails here on the x. On failure colour is left as
  // it was.
  if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return false;
  }
  // Six hex digits are at most 0xFFFFFF, so this neither throws nor loses bits in the cast.
  // "#FF8000" gives 0xFF8000.
  colour = static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, 16));
  return true;
}

CLI::Option* addColour(CLI::App& app, const char* flags, std::optional<uint32_t>& target, const std::string& help) {
  // emplace() makes the optional hold a value and hands parseColour a reference to fill. An
  // optional that stays empty tells later code that the option was not given, which a plain 0
  // could not, 0 being black.
  auto* option = app.add_option_function<std::string>(
      flags, [&target](const std::string& text) { parseColour(text, target.emplace()); }, help);
  option->check(CLI::Validator(
      [](std::string& text) -> std::string {
        // A scratch value: the check needs only the verdict, and the callback parses the text
        // again to store it.
        uint32_t colour = 0;
        return parseColour(text, colour) ? std::string() : "'" + text + "' is not a colour; valid: RRGGBB, six hex digits";
      },
      "", ""));
  option->type_name("RRGGBB");
  return option;
}

bool isCIdentifierPart(char c, bool first) {
  // The cast to unsigned char matters because the <cctype> functions are undefined for negative
  // values, which a plain char may hold. A digit is accepted anywhere but in the first place.
  return c == '_' || std::isalpha(static_cast<unsigned char>(c)) || (!first && std::isdigit(static_cast<unsigned char>(c)));
}

/* Old format texts begin with "-", which the parser would take for an
   option: one that follows -f or --format is joined to it. */
std::vector<std::string> joinFormatTexts(int argc, const char* const* argv) {
  // Starts from argv[1], as CLI11's vector form of parse expects no program name among the
  // arguments.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The following argument is joined only if it is a known old text. "-f -o out" is therefore
    // left alone, and the parser itself reports the missing format.
    if ((arg == "-f" || arg == "--format") && i + 1 < argc && argv[i + 1][0] == '-' &&
        findFormatOption(argv[i + 1]) >= 0) {
      // "-f -565" becomes "--format=-565". The ++i consumes the text as well, so it is not passed
      // on a second time as an argument of its own.
      args.push_back("--format=" + std::string(argv[++i]));
    } else {
      args.emplace_back(arg);
    }
  }
  std::reverse(args.begin(), args.end()); /* CLI11 takes the arguments last first */
  return args;
}

/* The format -f names with --lvgl-version 8: LVGL 8's name, or a format of
   ours whose row gives exactly one of LVGL 8's at the depth. Returns the
   refusal, or empty. */
std::string resolveLvgl8Format(ConvertOptions& options, const std::string& text, lvgl::v8::Depth depth) {
  const int32_t code = findFormat(text);
  // LVGL 8's own name takes precedence: when it is found at this depth, the search through our
  // rows below is skipped.
  const lvgl::v8::Format* format = lvgl::v8::findFormat(text, depth);
  const std::string atDepth = " at --lvgl-depth " + std::string(lvgl::v8::depthOf(depth)->name);
  if (format == nullptr && code >= 0) {
    std::vector<std::string> matches;
    for (const lvgl::v8::Format& candidate : lvgl::v8::kFormats) {
      // A name can have entries for other depths, so a candidate counts only if it is the very
      // entry findFormat picks for its name at this depth. The test compares addresses, which
      // needs findFormat to return pointers into kFormats.
      if (candidate.row == kFormatRows[code].name && &candidate == lvgl::v8::findFormat(candidate.name, depth)) {
        format = &candidate;
        matches.emplace_back(candidate.name);
      }
    }
    // With several matches `format` holds merely the last one, so this must return before it is
    // used. With a single match it is the right one.
    if (matches.size() > 1) {
      return "--format: " + text + " is " + kFormatRows[code].name + ", which LVGL 8 has as " +
             joinList(matches, ", ", " and ") + atDepth + ": name one";
    }
  }
  // Reached for a name that LVGL 8 lacks at this depth. The depth is mentioned only when text is
  // one of our formats, since another depth might then offer a match.
  if (format == nullptr) {
    return "--format: " + text + " is no LVGL 8 colour format" + (code >= 0 ? atDepth : std::string()) +
           "; valid with --lvgl-version 8: " + lvgl8FormatNames();
  }
  // Both fields are set together. A lvgl8Format that is not null is how the later functions
  // recognise LVGL 8, while options.format gives them our row for the checks on groups.
  options.lvgl8Format = format;
  options.format = lvgl::v8::rowOf(*format)->code;
  return {};
}

/* The format -f names for the kind: the lvgl kinds take LVGL's names, and
   a format of ours whose row gives exactly one of them; the others take
   ours. Returns the refusal, or empty. */
std::string resolveFormat(ConvertOptions& options, const std::string& text, int lvglVersion, lvgl::v8::Depth depth) {
  const int32_t code = findFormat(text);
  // Checked first, so that an LVGL 8 request is not looked up among LVGL 9's names.
  if (isLvglKind(options.kind) && lvglVersion == 8) return resolveLvgl8Format(options, text, depth);
  if (!isLvglKind(options.kind)) {
    // The option's check has let through only our names and LVGL's, so a negative code means an
    // LVGL name. If LVGL 9 does not know it either, it must be LVGL 8's, and the message then adds
    // the version option.
    if (code < 0) {
      return "--format: " + text + " is an LVGL" + (lvgl::findFormat(text) == nullptr ? " 8" : "") +
             " colour format: use --kind lvgl or lvgl-bin" +
             (lvgl::findFormat(text) == nullptr ? " with --lvgl-version 8" : "") + ", or one of ours: " + formatNames();
    }
    options.format = code;
    return {};
  }
  const lvgl::Format* format = lvgl::findFormat(text);
  // Neither ours nor LVGL 9's, so by the option's check it can only be a name of LVGL 8.
  if (format == nullptr && code < 0) {
    return "--format: " + text +
           " is an LVGL 8 colour format: add --lvgl-version 8, or name one of LVGL 9's: " + lvglFormatNames();
  }
  // From here code is at least 0, because the refusal above took the other case, so indexing
  // kFormatRows with it is valid.
  if (format == nullptr) {
    std::vector<std::string> matches;
    for (const lvgl::Format& candidate : lvgl::kFormats) {
      if (candidate.row == kFormatRows[code].name) {
        format = &candidate;
        matches.emplace_back(candidate.name);
      }
    }
    // A row that stands for several LVGL formats is not decided silently: the message lists them
    // and the user must name one.
    if (matches.size() > 1) {
      return "--format: " + text + " is " + kFormatRows[code].name + ", which LVGL has as " +
             joinList(matches, ", ", " and ") + ": name one";
    }
    if (format == nullptr) {
      return "--format: " + text + " is no LVGL colour format; valid with --kind " + kindName(options.kind) + ": " +
             lvglFormatNames();
    }
  }
  // The LVGL entry keeps what our row cannot tell, such as swapped bytes and the premultiply rule,
  // which checkLvglOptions reads through this pointer.
  options.lvglFormat = format;
  options.format = lvgl::rowOf(*format)->code;
  return {};
}

/* The codings -c names for the kind: LVGL's (auto: every one) for the lvgl
   kinds, ours for the others. Returns the refusal, or empty. */
std::string resolveCompression(ConvertOptions& options, const std::string& text) {
  // Must run after resolveFormat, which sets lvgl8Format. The coding found is an index into
  // lvgl::kCodings, and a negative value means LVGL has none of that name.
  const int lvglCoding = lvgl::findCoding(text);
  if (!isLvglKind(options.kind)) {
    for (const Compression& choice : kCompressionChoices) {
      if (choice.name == text) options.compression = choice;
    }
    // The comparison doubles as the "found" test: if no choice matched, compression still carries
    // another name. The text passed the option's check, so it is then one of LVGL's codings that
    // our table lacks.
    return options.compression.name == text ? std::string()
                                            : "--compress " + text + ": applies to --kind lvgl and lvgl-bin only";
  }
  if (options.lvgl8Format != nullptr) {
    /* LVGL 8 has one coding: auto is it. */
    if (lvglCoding == 0 || text == kAutoCompression.name) {
      // Index 0 must stay the uncompressed entry of lvgl::kCodings: LVGL 8's branch relies on it,
      // and the message below prints that entry's name as the one to give.
      options.lvglCodings = {0};
      return {};
    }
    return "--compress " + text + ": LVGL 8 reads its images uncompressed: give -c " +
           std::string(lvgl::kCodings[0].name) + " (rle and lz4 are LVGL 9's, --lvgl-version 9)";
  }
  if (text == kAutoCompression.name) {
    // Appends where the other branches replace the list, so a second call on the same options
    // would list the codings twice.
    for (int coding = 0; coding < lvgl::kCodingCount; ++coding) options.lvglCodings.push_back(coding);
  } else if (lvglCoding >= 0) {
    options.lvglCodings = {lvglCoding};
  } else {
    std::vector<std::string> names;
    for (const lvgl::Coding& coding : lvgl::kCodings) names.emplace_back(coding.name);
    return "--compress " + text + ": LVGL reads " + joinList(names, ", ", " and ") +
           " (auto: the smallest of them for each image)";
  }
  return {};
}

/* Refusals of what the lvgl kinds do not take; empty when the options hold
   together. */
std::string checkLvglOptions(ConvertOptions& options, const CLI::App& app) {
  // CLI11's count throws for an option that was never defined, so each name asked for must be
  // spelled as in parseConvertOptions.
  const auto given = [&app](const char* name) { return app.count(name) > 0; };
  /* Why LVGL 9 and LVGL 8 refuse an option; null: the version takes it. */
  struct Refusal {
    const char* option;
    const char* v9;
    const char* v8;
  };
  // Searched from the top, so when several refused options are given the first row decides the
  // message. A null reason means that version takes the option: --align sets the stride for LVGL 9
  // but is refused for LVGL 8.
  static constexpr Refusal kRefused[] = {
      {"--endian", "LVGL images are little-endian; RGB565_SWAPPED is RGB565 with the high byte first",
       "LVGL 8 images are little-endian; --lvgl-depth 16-swap is RGB565 with the high byte first"},
      {"--bit-order", "LVGL packs the first pixel into the most significant bits",
       "LVGL packs the first pixel into the most significant bits"},
      {"--stride-align", "LVGL's rows take --align N, a stride that is a multiple of N bytes",
       "LVGL 8's rows are unpadded"},
      {"--align", nullptr, "LVGL 8's rows have no stride"},
      {"--width", "an LVGL image is as wide as its picture", "an LVGL image is as wide as its picture"},
      {"--count-bytes", "LVGL's rle has no count width", "LVGL 8's images are uncompressed"},
      {"--section", "applies to --kind c only", "applies to --kind c only"},
      {"--premultiply", nullptr, "LVGL 8 draws no premultiplied images"},
      {"--lvgl-depth", "applies with --lvgl-version 8 (LVGL 8's LV_COLOR_DEPTH)", nullptr},
      {"--chroma-key", "applies with --lvgl-version 8 and TRUE_COLOR_CHROMA_KEYED", nullptr},
  };
  // resolveFormat leaves exactly one LVGL pointer to rely on for these kinds, so the version is
  // read from which one is set rather than passed along.
  const bool v8 = options.lvgl8Format != nullptr;
  for (const Refusal& refusal : kRefused) {
    const char* why = v8 ? refusal.v8 : refusal.v9;
    if (why != nullptr && given(refusal.option)) return std::string(refusal.option) + ": " + why;
  }
  /* LVGL's alpha formats hold the alpha. */
  if (!given("--coverage")) options.coverage = Coverage::kAlpha;
  if (v8) {
    /* As the manifest tells it: RGB565 high byte first. */
    options.bigEndian = lvgl::v8::swapsBytes(*options.lvgl8Format);
    // --chroma-key passes the table above for LVGL 8 as a whole; whether this one format uses a
    // key needs its own test.
    if (given("--chroma-key") && !options.lvgl8Format->chromaKeyed) {
      return "--chroma-key: applies to TRUE_COLOR_CHROMA_KEYED only";
    }
    return {};
  }
  const lvgl::Format& format = *options.lvglFormat;
  // Only formats marked kFlag leave the choice to the user. kAlways ones are premultiplied without
  // the option, and the rest have nothing to multiply, hence the two wordings below.
  if (given("--premultiply") && format.premultiply != lvgl::Premultiply::kFlag) {
    std::string flagged;
    for (const lvgl::Format& other : lvgl::kFormats) {
      if (other.premultiply == lvgl::Premultiply::kFlag) flagged += (flagged.empty() ? "" : ", ") + std::string(other.name);
    }
    return "--premultiply: " + std::string(format.name) +
           (format.premultiply == lvgl::Premultiply::kAlways ? " is premultiplied already"
                                                              : " has no colour beside alpha to premultiply") +
           "; valid formats with --premultiply: " + flagged;
  }
  // Overwrites the field without losing a user's choice, because --endian was refused above for
  // these kinds.
  options.bigEndian = format.swapped;
  return {};
}

/* Refusals of values that parse but do not fit the format; empty when the
   options hold together. */
std::string checkAgainstFormat(ConvertOptions& options, const CLI::App& app) {
  // Needs resolveFormat to have succeeded, as options.format is used as an index here.
  const FormatRow& row = kFormatRows[options.format];
  const auto given = [&app](const char* name) { return app.count(name) > 0; };
  if (isLvglKind(options.kind)) {
    // Run ahead of the general checks so that the user gets LVGL's own reason. Besides refusing,
    // it sets the coverage and the byte order in options.
    const std::string refusal = checkLvglOptions(options, app);
    if (!refusal.empty()) return refusal;
  } else {
    // The mirror of the LVGL table: without an lvgl kind these options would have no effect, so
    // they are refused rather than ignored.
    for (const char* option : {"--lvgl-version", "--lvgl-depth", "--chroma-key"}) {
      if (given(option)) return std::string(option) + ": applies to --kind lvgl and lvgl-bin only";
    }
  }
  // Tests whether the option was typed, not its value, so a width equal to a default is refused as
  // well when the coding has no counts.
  if (given("--count-bytes") && options.compression != kCountedCompression) {
    return "--count-bytes: applies to --compress " + compressionName(kCountedCompression) + " only";
  }
  // The colour has already been stored by parseConvertOptions. That does no harm for a refused
  // format, as the refusal keeps the run from starting.
  if (given("--colour") && row.group != kGroupColourOnly && row.group != kGroupPacked) {
    return "--colour: applies to the one-colour formats " + groupFormatNames(kGroupColourOnly, true) +
           " (their colour) and to " + groupFormatNames(kGroupPacked, true) +
           " (the colour their previews draw in) only";
  }
  if (given("--width") && row.group != kGroupPacked) {
    return "--width: applies to the formats " + groupFormatNames(kGroupPacked, true) + " only";
  }
  if (given("--bit-order") && !takesBitOrder(row)) {
    return "--bit-order: applies to the formats " + formatNames(takesBitOrder, true) + " only";
  }
  if (given("--section") && options.kind != OutputKind::kC) return "--section: applies to --kind c only";
  if (given("--align") && options.kind != OutputKind::kC && !isLvglKind(options.kind)) {
    return "--align: applies to --kind c (the arrays), lvgl and lvgl-bin (the stride) only";
  }
  if (given("--coverage") && row.group != kGroupPacked) {
    return "--coverage: applies to the formats " + groupFormatNames(kGroupPacked, true) + " only";
  }
  for (const char* option : {"--palette", "--shared-palette", "--requantise"}) {
    if (given(option) && row.group != kGroupPalette) {
      return std::string(option) + ": applies to the palette formats " + groupFormatNames(kGroupPalette) + " only";
    }
  }
  // Both options passed the loop above one by one, so only their combination is left to refuse.
  if (given("--palette") && given("--shared-palette")) {
    return "--shared-palette: makes a palette, --palette gives one: use either";
  }
  // Runs after the whole command line is read, so --dither-strength may stand before or after
  // --dither.
  if (given("--dither-strength") && options.dither.mode == Dither::kNone) {
    return "--dither-strength: applies with --dither ordered, floyd-steinberg or atkinson";
  }
  // Compares the resolved choice, so "-c none" typed out with --kind bmp is accepted.
  if (options.kind == OutputKind::kBmp && options.compression != kNoCompression) {
    return "--compress: the bmp kind is an uncompressed preview; use --kind c or bin";
  }
  if (options.kind == OutputKind::kBmp && row.group != kGroup16Bit) {
    return std::string("--kind bmp: format ") + row.name +
           " has no 16-bit preview; valid formats: " + groupFormatNames(kGroup16Bit);
  }
  // The comparison is >= because a prefix of exactly the limit leaves no character for the file's
  // name. With a limit of 40, say, 39 characters leave room for one and 40 for none.
  if (options.kind == OutputKind::kC && options.symbolPrefix.size() >= longestSymbol()) {
    return "--symbol-prefix: " + std::to_string(options.symbolPrefix.size()) +
           " characters leave no room for a file's name in its C names, which take at most " +
           std::to_string(longestSymbol()) + ": use a shorter prefix";
  }
  // The lvgl kinds use the codings that resolveCompression stored in lvglCodings, so no rows of
  // our compression table are chosen for them.
  if (isLvglKind(options.kind)) return {};
  // An empty list of rows is how chooseCodes says no; its reason is then in refusal. With auto the
  // list may hold several rows, to be compared for each file.
  CodeChoice choice = chooseCodes(options.format, options.compression, options.countBytes);
  if (choice.rows.empty()) return "--compress: " + choice.refusal;
  options.codeRows = std::move(choice.rows);
  return {};
}

/* "4096", "512M", "4G" (K, M, G, T: powers of 1024, either case, "B" or
   "iB" after them allowed); over 0 and within 64 bits. */
bool parseByteSize(std::string_view text, uint64_t& bytes) {
  // std::from_chars takes no leading blank or plus sign and reports a number beyond 64 bits as an
  // error. It stops at the first character that is no digit, so end marks where the unit begins.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (error != std::errc() || end == text.data() || bytes == 0) return false;
  std::string unit(end, text.data() + text.size());
  // Upper case makes one comparison do for either case, which is why "iB" is looked for below as
  // "IB".
  std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::toupper(c); });
  constexpr std::string_view kUnits = "KMGT";
  if (unit.empty() || unit == "B") return true;
  // unit has at least one character here, as the empty one returned above. Its place in kUnits is
  // the power less one: K is 0, G is 2.
  const size_t power = kUnits.find(unit[0]);
  if (power == std::string_view::npos || (unit.size() > 1 && unit.substr(1) != "B" && unit.substr(1) != "IB")) {
    return false;
  }
  // K shifts by 10, M by 20, G by 30 and T by 40 bits. "4G" is 4 << 30 = 4294967296.
  const int shift = 10 * static_cast<int>(power + 1);
  // Tested before the shift, since bits pushed out at the top would be lost silently. For T the
  // largest number accepted is 16777215. After a false return bytes may hold the bare number, so
  // callers must not use it.
  if (bytes > (UINT64_MAX >> shift)) return false;
  bytes <<= shift;
  return true;
}

}  // namespace

// Prefers LVGL's name, because options.format is set for the lvgl kinds too and would give the
// name of our row instead. It is meaningful once resolveFormat has succeeded.
std::string formatName(const ConvertOptions& options) {
  if (options.lvgl8Format != nullptr) return std::string(options.lvgl8Format->name);
  return options.lvglFormat != nullptr ? std::string(options.lvglFormat->name) : kFormatRows[options.format].name;
}

// The pointer is to a string literal in kKinds, so callers may keep it.
const char* kindName(OutputKind kind) {
  for (const Named<OutputKind>& entry : kKinds) {
    if (entry.value == kind) return entry.text;
  }
  return "";
}

ParsedCommand parseConvertOptions(int argc, const char* const* argv) {
  ParsedCommand parsed;
  // The option callbacks write through this reference during the parse, so parsed must stay in
  // place until app.parse has returned.
  ConvertOptions& options = parsed.options;
  // hardware_concurrency() may return 0 when the count is unknown; the maximum keeps at least one
  // job.
  options.jobs = std::max(1u, std::thread::hardware_concurrency());

  CLI::App app("Converts " + joinList(inputFormatNames(), ", ", " and ") +
                   " images, and directories of them, into display formats as C source, raw data or preview bitmaps.",
               "pixorant convert");
  app.set_version_flag("--version", PIXORANT_VERSION, "Print the version and exit");
  app.footer(
      "Formats: " + formatNames() +
      " (the batch command's texts, -565 ..., are accepted too); with --kind lvgl or lvgl-bin LVGL's " +
      lvglFormatNames() + "; with --lvgl-version 8 LVGL 8's " + lvgl8FormatNames() +
      ".\n"
      "Exit status: 0 all converted, 1 a file failed, 2 usage error, 3 all converted but over a --budget limit.");

  /* Read once the kind is known: the lvgl kinds take LVGL's names. */
  std::string formatText;
  auto* format = app.add_option("-f,--format", formatText, "Output pixel format (with --kind lvgl or lvgl-bin LVGL's)");
  format->required()->type_name("NAME");
  // Accepts a name from any of the three sets, since --kind and --lvgl-version may come later on
  // the command line. resolveFormat narrows it down after the parse.
  format->check(CLI::Validator(
      [](std::string& text) -> std::string {
        return findFormat(text) >= 0 || lvgl::findFormat(text) != nullptr || lvgl::v8::isFormatName(text)
                   ? std::string()
                   : "'" + text + "' is not a format; valid formats: " + formatNames() +
                         "; with --kind lvgl or lvgl-bin: " + lvglFormatNames() +
                         "; with --lvgl-version 8: " + lvgl8FormatNames();
      },
      "", ""));
  app.add_option("-o,--output", options.outputDirectory, "Output directory; the input tree is mirrored below it")
      ->required()
      ->check(namesAPath("directory"))
      ->type_name("DIR");
  app.add_option("INPUT", options.inputs,
                 "Image files (" + joinList(inputSuffixes(), " ", " ") + ") and directories, walked recursively")
      ->required();

  // Starts as the name of no compression, so resolveCompression gets a valid text even when -c is
  // not given.
  std::string compressText(kNoCompression.name);
  // Captured by reference in the check below, so it must outlive the parse and cannot be a
  // temporary.
  const std::vector<std::string> compressions = compressionTexts();
  app.add_option("-c,--compress", compressText,
                 "Compression; auto keeps the smallest lossless one per image (flagged runs only by name); "
                 "with --kind lvgl or lvgl-bin LVGL's none, rle or lz4 (LVGL 8: none)")
      ->type_name("{" + joinList(compressions, ",", ",") + "}")
      ->check(CLI::Validator(
          [&compressions](std::string& text) -> std::string {
            return std::find(compressions.begin(), compressions.end(), text) != compressions.end()
                       ? std::string()
                       : "'" + text + "' is not valid; valid values: " + joinList(compressions, ", ", ", ");
          },
          "", ""));
  addChoice(app, "--count-bytes", options.countBytes, kCountBytes,
            "Count width of rle records (default: the narrowest the format accepts)");
  addChoice(app, "-k,--kind", options.kind, kKinds,
            "Output: C source and header, raw data and record, 16-bit preview bitmap, an LVGL v9 image (LVGL 8 with "
            "--lvgl-version 8) as C source or .bin");
  // Kept out of the options: only resolveFormat needs the number, and its result shows in which
  // LVGL pointer is set.
  int lvglVersion = 9;
  addChoice(app, "--lvgl-version", lvglVersion, kLvglVersions,
            "LVGL version the lvgl kinds write for (default 9); 8: LVGL 8's lv_img_dsc_t and .bin");
  // Starts as the name of the default depth taken from the table itself, so looking it up again
  // after the parse finds an entry whether or not the option is given.
  std::string depthText(lvgl::v8::depthOf(lvgl::v8::kDefaultDepth)->name);
  app.add_option("--lvgl-depth", depthText,
                 "LVGL 8's LV_COLOR_DEPTH the true colour formats are written for (default 16); 16-swap: 16 with "
                 "LV_COLOR_16_SWAP")
      ->type_name("{" + lvgl8DepthNames(",") + "}")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return lvgl::v8::findDepth(text) != nullptr
                       ? std::string()
                       : "'" + text + "' is not valid; valid values: " + lvgl8DepthNames(", ");
          },
          "", ""));
  // A local optional, so that the default in options.chromaKey stands unless the option is given.
  std::optional<uint32_t> chromaKey;
  addColour(app, "--chroma-key", chromaKey,
            "LVGL 8's LV_COLOR_CHROMA_KEY: the colour TRUE_COLOR_CHROMA_KEYED gives transparent pixels (default "
            "00FF00)");
  addChoice(app, "--endian", options.bigEndian, kEndians, "Byte order of units, streams and records (default little)");
  addChoice(app, "--dither", options.dither.mode, kDithers,
            "Dither of the reduced-colour and palette formats: an ordered 4x4 pattern, or error diffusion");
  app.add_option("--dither-strength", options.dither.strength, "Share of the dither applied, 0 to 1 (default 1)")
      ->check(CLI::Range(0.0, 1.0).description(""))
      ->type_name("S");
  addChoice(app, "--bit-order", options.lsbBitOrder, kBitOrders,
            "Bit order of the packed " + formatNames(takesBitOrder, true) + " planes");
  addChoice(app, "--coverage", options.coverage, kCoverages,
            "What " + groupFormatNames(kGroupPacked, true) +
                " hold: auto (the alpha where it varies, else dark ink on a light ground as 255), "
                "the alpha, the luminance or 255 minus it");
  addChoice(app, "--progress", options.progress, kProgressModes, "Progress bar on stderr (auto: on a terminal)");

  // Both ends of the range are allowed, 1 to 65536, and unlike --align the number need not be a
  // power of two.
  app.add_option("--stride-align", options.strideAlign, "Pad every output row to a multiple of N bytes")
      ->check(CLI::Range(1, 1 << 16).description(""))
      ->type_name("N");
  const std::string widthHelp =
      "Output row width in pixels of " + groupFormatNames(kGroupPacked, true) + " (at least the image width)";
  // Only the range is checked here: the widths of the pictures are not known until the files are
  // read.
  app.add_option("--width", options.width, widthHelp)
      ->check(CLI::Range(1, 65535).description(""))
      ->type_name("N");
  app.add_flag("--premultiply", options.premultiply, "Premultiply colours by alpha");
  addColour(app, "--background", options.background, "Flatten alpha onto this colour for formats that drop alpha");
  // Held back until the format is resolved, because the format decides both which field receives
  // it and how it is packed.
  std::optional<uint32_t> colour;
  addColour(app, "--colour", colour,
            "Colour of the one-colour formats' records; for " + groupFormatNames(kGroupPacked, true) +
                " the colour previews draw in (default 000000)");
  app.add_option("--relative-to", options.relativeTo,
                 "File inputs below DIR keep their path relative to DIR in the output tree and C names")
      ->check(namesAPath("directory"))
      ->type_name("DIR");
  app.add_option("-j,--jobs", options.jobs, "Files converted at once (default: all cores)")
      ->check(CLI::Range(1u, 1024u).description(""))
      ->type_name("N");
  // The check has accepted the text before this runs, so the result of parseByteSize can be
  // ignored. Without the option memoryLimit keeps its default.
  app.add_option_function<std::string>(
         "--memory-limit", [&options](const std::string& text) { parseByteSize(text, options.memoryLimit); },
         "Memory the files converted at once may take together, e.g. 4G (default: half the physical memory)")
      ->type_name("SIZE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            uint64_t bytes = 0;
            return parseByteSize(text, bytes) ? std::string()
                                              : "'" + text + "' is not a size; valid: a byte count over 0, "
                                                             "optionally followed by K, M, G or T (1024-based)";
          },
          "", ""));
  app.add_option("--symbol-prefix", options.symbolPrefix, "Prefix of the C names (default img_)")
      ->type_name("PREFIX")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // The index tells the first character from the rest: "img_" and "a9" pass, "9a" is
            // refused. An empty prefix has nothing to refuse and passes.
            for (size_t i = 0; i < text.size(); ++i) {
              if (!isCIdentifierPart(text[i], i == 0)) return "'" + text + "' cannot begin a C name";
            }
            return {};
          },
          "", ""));
  app.add_option("--section", options.section, "Linker section of every array, through an attribute macro")
      ->type_name("NAME")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // std::all_of is true for an empty text, so emptiness has to be tested apart.
            const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
              return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._$-", c) != nullptr;
            });
            return plain ? std::string() : "'" + text + "' is not a section name; valid: letters, digits, . _ $ -";
          },
          "", ""));
  app.add_option("--align", options.align,
                 "Put every array on an N-byte boundary, through an attribute macro; with --kind lvgl or lvgl-bin "
                 "the stride of LVGL's rows")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Stays 0 when the text is not a plain number, and the test for at least 1 then
            // refuses it.
            unsigned long value = 0;
            // Five characters at most keep std::stoul within range, so it cannot throw. The digit
            // test shuts out signs, blanks and trailing letters, which std::stoul would accept.
            const bool number = !text.empty() && text.size() <= 5 &&
                                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (number) value = std::stoul(text);
            // A power of two has a single bit set, and value & (value - 1) clears the lowest one:
            // 64 & 63 is 0, but 96 & 95 is 64. 0 would pass that test as well, hence the lower
            // bound.
            const bool power = value >= 1 && value <= kLargestAlign && (value & (value - 1)) == 0;
            return power ? std::string() : "'" + text + "' is no power of two from 1 to 4096";
          },
          "", ""));
  // Checked here only for a name that is not empty; nothing is opened during the parse.
  app.add_option("--palette", options.paletteFile,
                 "Palette formats: remap every image to this palette (a PNG with a palette, a GIMP .gpl or a list "
                 "of hex colours)")
      ->check(namesAPath("file"))
      ->type_name("FILE");
  app.add_flag("--shared-palette", options.sharedPalette,
               "Palette formats: one palette quantised for all images of the run");
  app.add_flag("--requantise", options.requantise,
               "Palette formats: quantise images that have a palette of their own that fits, rather than keep it");
  app.add_flag("--dry-run", options.dryRun, "List what would be written; write nothing");
  // The flag means the opposite of the field, so a callback clears verify instead of binding the
  // flag to it.
  app.add_flag_function(
      "--no-verify", [&options](std::int64_t) { options.verify = false; },
      "Do not decode every written array again and compare it with the converted image");
  app.add_option("--preview", options.previewDirectory,
                 "Write a PNG of what the display shows for every image below DIR (the input tree mirrored)")
      ->check(namesAPath("directory"))
      ->type_name("DIR");
  app.add_option("--report", options.reportFile,
                 "Write a self-contained HTML page: every image, its preview, sizes, error and budget")
      ->check(namesAPath("file"))
      ->type_name("FILE.html");
  app.add_option("--manifest", options.manifestFile,
                 "Write a JSON manifest: every input, its outputs, sizes, checksums and result")
      ->check(namesAPath("file"))
      ->type_name("FILE.json");
  app.add_option("--budget", options.budgetFile,
                 "Read size limits (total bytes, bytes per glob of input paths); exceeding one exits 3")
      ->check(namesAPath("file"))
      ->type_name("FILE");
  app.add_flag("-q,--quiet", options.quiet, "Print failures only, no summary");

  // CLI11's help and version exceptions derive from ParseError, so their handlers must come first;
  // otherwise --help would end as a usage error.
  try {
    std::vector<std::string> args = joinFormatTexts(argc, argv);
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // Returns with run not set, so the caller has text to print and nothing to convert.
    parsed.out = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.out = std::string("pixorant ") + PIXORANT_VERSION + "\n";
    return parsed;
  } catch (const CLI::ParseError& error) {
    // The messages returned by the checks above arrive here inside error.what().
    parsed.exitStatus = kUsageError;
    parsed.err = std::string("pixorant convert: ") + error.what() + "\nRun 'pixorant convert --help' for the options.\n";
    return parsed;
  }
  if (chromaKey) options.chromaKey = *chromaKey;
  // findDepth cannot return null here: depthText is either the default's own name or a text its
  // check accepted.
  std::string refusal = resolveFormat(options, formatText, lvglVersion, lvgl::v8::findDepth(depthText)->depth);
  // Skipped after a refusal, so the user sees the first problem only, and the format it depends on
  // is known to be resolved.
  if (refusal.empty()) refusal = resolveCompression(options, compressText);
  if (!refusal.empty()) {
    parsed.exitStatus = kUsageError;
    parsed.err = "pixorant convert: " + refusal + "\n";
    return parsed;
  }
  // The packed formats store no colour, so for them the option affects just what previews draw in.
  // Their value stays 0xRRGGBB.
  if (colour && kFormatRows[options.format].group == kGroupPacked) {
    options.previewColour = *colour;
  } else if (colour) {
    // Rows whose pixelUnit is 2 take the colour packed into 16 bits: FF8000 gives 0xF800 for red,
    // 0x0400 for green and 0 for blue, together 0xFC00. Other rows keep 0xRRGGBB.
    const FormatRow& row = kFormatRows[options.format];
    /* RGB565 keeps the top 5, 6 and 5 bits of red, green and blue. */
    options.colour = row.pixelUnit == 2 ? ((*colour >> 8) & 0xF800) | ((*colour >> 5) & 0x07E0) | ((*colour >> 3) & 0x1F)
                                        : *colour;
  }
  // Comes last because it needs the resolved format and compression, and it completes the options
  // with the rows of compression codes.
  refusal = checkAgainstFormat(options, app);
  if (!refusal.empty()) {
    parsed.exitStatus = kUsageError;
    parsed.err = "pixorant convert: " + refusal + "\n";
    return parsed;
  }
  // Set nowhere else, so each early return above leaves the caller with a message and no run.
  parsed.run = true;
  return parsed;
}

}  // namespace cli
