/* The files one convert run works on, listed whole before any is converted:
   every input file, and every image (a file whose last extension, in any
   letter case, is a suffix of a row of kInputFormats that convert takes,
   imageio/input_format.h) below every input directory, recursively. Each
   file gets its path relative to its root (a directory input, the
   --relative-to directory, or the file's own directory), the output stem
   that path gives below the output directory (options.naming: the path's
   file name alone when flat), its C name and the row
   that decodes it: the one its content matches (its first bytes), else the
   one of its suffix, so that a file of unknown content fails with its
   suffix's cause. A file whose content is of another row than its suffix
   gets a notice (no failure). Files
   whose output names (outputStem) or C name (kinds that name symbols)
   another file would share are
   refused, all of them, each naming the others; so is a file one of whose
   outputs would be an input or would have a file name longer than the
   system takes (NAME_MAX). Nothing here prints or writes. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert_options.h"
#include "input_format.h"

namespace cli {

struct InputFile {
  std::string path;     /* as the file is opened */
  std::string relative; /* "ui/logo.v2.png": below its root, "/"-separated */
  std::string stem;     /* "ui/logo.v2": relative without its last extension ("logo.v2" when flat) */
  /* "img_ui_logo_v2": prefix + stem, bytes outside [A-Za-z0-9_] as "_";
     named as LVGL's converter names it, "logo" (lvgl::script::cNameOf) */
  std::string symbol;
  const InputFormat* format = nullptr; /* not refused: what decodes it */
  std::string notice;   /* "JPEG content under a .png name; read as JPEG" when content and suffix differ */
  uint64_t size = 0;    /* bytes when listed, for the progress bar */
  std::string refusal;  /* not empty: not converted, this is why (a failure) */
  bool skipped = false; /* with refusal: left alone (not an image file), no failure */
};

struct InputSet {
  /* In the order the inputs were given; a directory's files sorted by their
     relative path. */
  std::vector<InputFile> files;
};

InputSet gatherInputs(const ConvertOptions& options);

/* What convert takes, in table order, for the texts that name it: the
   formats ("BMP", "PNG", "JPEG") and their suffixes (".bmp" ... ".jpeg"). */
std::vector<std::string> inputFormatNames();
std::vector<std::string> inputSuffixes();
/* items between separator, the last two between last: "a, b and c". */
std::string joinList(const std::vector<std::string>& items, const char* separator, const char* last);

/* The stem a file's outputs of the kind are named by: for kind c the stem
   with its last component as a quoted include spells it
   (core::includeSafeName: "dq\"uote" gives "dq%22uote"), so that the .c can
   include its .h; for the other kinds the stem itself. */
std::string outputStem(const std::string& stem, OutputKind kind);

/* The output paths of a file below the output directory for the kind, from
   its outputStem: .c and .h, .bin and .info.bin, .bmp, or for the lvgl
   kinds .c, .bin or .png. */
std::vector<std::string> outputNames(const std::string& stem, OutputKind kind);

}  // namespace cli
