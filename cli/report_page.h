/* The --report page of a convert run: one self-contained HTML document (no
   network, no other file: the pictures are PNG data: URIs, a few lines of
   plain JavaScript sort the table by a clicked column). Totals at the top;
   a row per converted image with its source and preview side by side (at
   their size, large ones thumbnailed and scaled with pixelated rendering),
   for a palette format its palette (a swatch of its entries, their count
   and where they came from), compression, plain and written array bytes,
   ratio, max error, PSNR and budget state, rows over budget marked; then
   the failed files with their causes. A palette the run gives every image
   (--palette, --shared-palette) is shown once, with the totals. The text is
   returned, the caller writes it. */
#pragma once

#include <string>
#include <vector>

#include "convert_options.h"
#include "file_record.h"

namespace cli {

std::string reportPage(const ConvertOptions& options, const std::vector<FileRecord>& records,
                       const RunTotals& totals);

}  // namespace cli
