/* Puts a converted file's outputs in place below the output directory:
   creates the directories they need, writes each through an OutputFile (a
   temporary file in its directory) and renames them into place only when
   all of them are complete, so an interrupted or failed write leaves no
   output that looks finished. Returns false with the cause; prints nothing. */
#pragma once

#include <cstdint>
#include <string>

#include "convert_file.h"

namespace cli {

bool writeOutputs(const std::string& outputDirectory, const ConvertedFile& converted, uint64_t& bytesWritten,
                  std::string& cause);

}  // namespace cli
