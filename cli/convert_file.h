/* One input file through the conversion core into the bytes of its
   outputs, in memory: nothing is written here. Every file is converted on
   its own (nothing carries from one file to the next), so files may be
   converted on any thread in any order and give the same bytes. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert_options.h"
#include "input_set.h"

namespace cli {

struct OutputBytes {
  std::string name;  /* below the output directory: "ui/logo.c" */
  std::string bytes;
};

struct ConvertedFile {
  int result = 0;      /* 0, or the core's result code */
  std::string cause;   /* when result != 0: what went wrong, for the user */
  std::vector<OutputBytes> outputs;
};

ConvertedFile convertFile(const InputFile& file, const ConvertOptions& options);

}  // namespace cli
