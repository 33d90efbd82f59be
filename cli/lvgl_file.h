/* One input file of pixorant lvgl into its output, as LVGL's converter
   converts it: decoded, its pixels taken by the converter's rules
   (lvgl/lvgl_script_rules.h), converted by Pixorant's converters, laid
   out, compressed and written by lvgl/lvgl_image.h (C source or .bin) or
   rendered as the converter's PNG, into the caller's OutputSet (which the
   caller commits). The format is the run's, or under AUTO the one the
   file's name holds or the palette format its colours fit. Every output
   is read back before the file counts as done: a C source or .bin as LVGL
   reads it (cli::LvglReadBack), a PNG decoded again and compared with the
   pixels meant. Each file is converted on its own, so files may be
   converted on any thread in any order and give the same bytes. The
   result's cause says why a file failed; nothing here prints. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input_set.h"
#include "lvgl_options.h"
#include "output_writer.h"
#include "verifier.h"

namespace cli {

struct LvglFileResult {
  bool failed = false;
  std::string cause;                    /* when failed: what went wrong, for the user */
  const lvgl::Format* format = nullptr; /* when converted: the format written */
  uint64_t dataBytes = 0;               /* the image data, uncompressed (the converter's data_len) */
  /* A palette format: the entries the palette had before the table padded
     it (the converter warns when they are fewer than the table's). */
  size_t paletteEntries = 0;
};

LvglFileResult convertLvglFile(const InputFile& file, const LvglOptions& options, Verifier& verifier,
                               OutputSet& outputs);

}  // namespace cli
