/* The --manifest file of a convert run: one JSON document (docs/manifest.md
   gives its schema) listing every input with its result, and for a
   converted one its outputs with their sizes and SHA-256, the format,
   compression, plain and written array sizes, the record's checksum, the
   preview's error, the budget state and, for a palette format, the
   palette's entries and where they came from. Built with nlohmann-json; the text
   is returned, the caller writes it. */
#pragma once

#include <string>
#include <vector>

#include "convert_options.h"
#include "file_record.h"

namespace cli {

std::string manifestText(const ConvertOptions& options, const std::vector<FileRecord>& records,
                         const RunTotals& totals);

}  // namespace cli
