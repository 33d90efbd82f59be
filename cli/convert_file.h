/* One input file through the conversion core into its outputs, opened in
   the caller's OutputSet (which the caller commits). Every file is converted
   on its own (nothing carries from one file to the next), so files may be
   converted on any thread in any order and give the same bytes. With more
   than one compression code (auto) each is laid out into a sink that only
   counts, and the smallest arrays are written. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert_options.h"
#include "input_set.h"
#include "output_writer.h"

namespace cli {

struct ConvertedFile {
  int result = 0;      /* 0, or the core's result code */
  std::string cause;   /* when result != 0: what went wrong, for the user */
};

ConvertedFile convertFile(const InputFile& file, const ConvertOptions& options, OutputSet& outputs);

}  // namespace cli
