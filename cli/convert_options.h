/* The options of `pixorant convert`, read once from the command line with
   CLI11 into typed fields. parseConvertOptions never prints: it returns the
   text for stdout (--help, --version) or stderr (a usage error naming the bad
   value and the valid ones) and the exit status, or `run` with the options. */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compression_choice.h"
#include "coverage.h"
#include "dither.h"
#include "lvgl8_formats.h"
#include "lvgl_formats.h"
#include "palette_quantiser.h"

namespace cli {

/* kLvgl and kLvglBin: an LVGL v9 image as LVGL's converter writes it, C
   source or .bin (lvgl/lvgl_image.h); with --lvgl-version 8 an LVGL 8
   image (lvgl/lvgl8_image.h); kLvglPng (pixorant lvgl --ofmt PNG only):
   the LVGL v9 image as LVGL's converter renders it into a PNG. */
enum class OutputKind { kC, kBin, kBmp, kLvgl, kLvglBin, kLvglPng };
constexpr bool isLvglKind(OutputKind kind) {
  return kind == OutputKind::kLvgl || kind == OutputKind::kLvglBin || kind == OutputKind::kLvglPng;
}
/* The kinds whose outputs name C symbols (one per image of a run). */
constexpr bool namesSymbols(OutputKind kind) { return kind == OutputKind::kC || kind == OutputKind::kLvgl; }
enum class ProgressMode { kAuto, kAlways, kNever };
/* How a file's outputs and C names are named: convert's (the input tree
   mirrored below -o, C names from the path and --symbol-prefix), or as
   LVGL's converter names them for pixorant lvgl (C names from the file name
   alone, lvgl/lvgl_script_rules.h), the tree mirrored or flat (every output
   in -o itself, by its file's stem). */
enum class Naming { kConvert, kLvglScript, kLvglScriptFlat };

struct ConvertOptions {
  int32_t format = -1;                  /* OutputFormat code */
  /* The lvgl kinds: the LVGL format (its row is `format`) and the rows of
     lvgl::kCodings to try (one, or every one for auto); null otherwise. */
  const lvgl::Format* lvglFormat = nullptr;
  std::vector<int> lvglCodings;
  /* --lvgl-version 8: LVGL 8's format at the --lvgl-depth (its row is
     `format`), in place of lvglFormat; and the chroma key of a keyed one
     (0xRRGGBB, --chroma-key). */
  const lvgl::v8::Format* lvgl8Format = nullptr;
  uint32_t chromaKey = lvgl::v8::kDefaultChromaKey;
  Compression compression = kNoCompression;
  int countBytes = 0;                   /* --count-bytes; 0: the narrowest accepted */
  std::vector<int> codeRows;            /* rows of kCompressionRows; one unless auto */
  OutputKind kind = OutputKind::kC;
  Naming naming = Naming::kConvert;
  bool bigEndian = false;
  DitherChoice dither = {};             /* --dither, --dither-strength */
  int32_t strideAlign = 1;
  int32_t width = 0;                    /* forced output width of the packed planes; 0: none */
  bool lsbBitOrder = false;
  Coverage coverage = Coverage::kAlphaElseInk; /* --coverage: what the packed planes hold */
  bool premultiply = false;
  std::optional<uint32_t> background;   /* 0xRRGGBB */
  uint32_t colour = 0;                  /* the record's colour field for the one-colour formats */
  uint32_t previewColour = 0;           /* 0xRRGGBB the alpha-only formats' previews draw in */
  std::string outputDirectory;
  std::optional<std::string> relativeTo;
  unsigned jobs = 1;
  uint64_t memoryLimit = 0;             /* --memory-limit bytes; 0: the default (memory_plan.h) */
  std::string symbolPrefix = "img_";
  std::string section;                  /* empty: no section attribute */
  uint32_t align = 0;                   /* --align bytes; 0: no alignment attribute (lvgl kinds: the stride's, 0 for 1) */
  bool dryRun = false;
  bool verify = true;                   /* --no-verify turns it off */
  std::string previewDirectory;         /* --preview; empty: none */
  std::string reportFile;               /* --report; empty: none */
  std::string manifestFile;             /* --manifest; empty: none */
  std::string budgetFile;               /* --budget; empty: none */
  bool quiet = false;
  ProgressMode progress = ProgressMode::kAuto;
  std::string paletteFile;              /* --palette; empty: none */
  bool sharedPalette = false;           /* --shared-palette */
  bool requantise = false;              /* --requantise */
  std::vector<std::string> inputs;
  /* Set by the run before any file converts: the palette every image is
     remapped to (--palette's colours, or the one --shared-palette makes
     from every input); null: each image has its own. */
  std::shared_ptr<const Palette> palette;
};

struct ParsedCommand {
  bool run = false;     /* true: convert with options */
  int exitStatus = 0;   /* when !run: 0 after --help/--version, 2 after a usage error */
  std::string out;      /* text for stdout */
  std::string err;      /* text for stderr */
  ConvertOptions options;
};

/* The format as the run's texts name it: LVGL's (or LVGL 8's) name for the
   lvgl kinds, else the plain name. */
std::string formatName(const ConvertOptions& options);
/* --kind's text of a kind. */
const char* kindName(OutputKind kind);

/* argv[0] is "convert". */
ParsedCommand parseConvertOptions(int argc, const char* const* argv);

/* Exit status of a usage error. */
constexpr int kUsageError = 2;
/* Exit status of a run that converted every file but exceeded a --budget
   limit (a failed file gives 1 instead). */
constexpr int kOverBudget = 3;

}  // namespace cli
