/* The options of `pixorant lvgl`: those of LVGL's image converter
   (scripts/LVGLImage.py), spelled as it spells them, and Pixorant's own
   (--flat, -j), read once with CLI11. parseLvglOptions never prints: it
   returns the text for stdout (--help) or stderr and the exit status, or
   `run` with the options. A value the converter's parser refuses is a
   usage error (2, as that parser exits); so are RAW and RAW_ALPHA, which
   embed the input file unconverted and which pixorant lvgl does not write.
   A value the converter refuses only once it runs (--premultiply of a
   format it does not premultiply, an --align below 1) exits 1, as the
   converter does then. */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert_options.h"
#include "lvgl_script_rules.h"

namespace cli {

struct LvglOptions {
  /* What the run shares with convert's: kind (--ofmt: kLvgl, kLvglBin or
     kLvglPng), naming (mirrored, or flat with --flat), the output directory
     (-o, ./output as the converter's), the inputs, jobs; lvglFormat and
     format are each file's. */
  ConvertOptions run;
  /* rules.format null: --cf AUTO, each file's palette format chosen for it. */
  lvgl::script::Rules rules;
  int coding = 0;                  /* the index in lvgl::kCodings (--compress) */
  uint32_t align = 1;              /* the stride is a multiple of it */
  std::optional<std::string> name; /* --name: the C output's file and C name */
  bool verbose = false;
};

struct ParsedLvgl {
  bool run = false;   /* true: convert with options */
  int exitStatus = 0; /* when !run: 0 after --help, 2 after a usage error, 1 after a refusal */
  std::string out;
  std::string err;
  LvglOptions options;
};

/* argv[0] is "lvgl". */
ParsedLvgl parseLvglOptions(int argc, const char* const* argv);

}  // namespace cli
