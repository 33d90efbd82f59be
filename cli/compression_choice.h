/* Which rows of the compression code table (format/format_table.h) a
   `--compress` choice writes for a format. A format has one or two planes:
   the image plane, unless it is a one-colour format or a packed plane that
   the table carries as alpha ("a8"), and the alpha plane, when the converter
   fills a separate one or the packed plane is alpha. A choice names how every
   plane is written:
     none     every plane plain
     rle      every plane a Vantrel stream with countBytes-byte counts
              (0: the narrowest the format accepts)
     srle     the image plane as simple runs
     flagged  the image plane as flagged runs
     auto     every accepted row that covers the planes; the caller keeps the
              smallest output per image (earliest row on a tie)
   Constant data and lookups only; nothing here prints. */
#pragma once

#include <string>
#include <vector>

namespace cli {

enum class Compression { kNone, kRle, kSrle, kFlagged, kAuto };

struct CodeChoice {
  std::vector<int> rows; /* rows of kCompressionCodes, table order; empty: refused */
  std::string refusal;   /* why, naming the choices the format accepts */
};

CodeChoice chooseCodes(int format, Compression compression, int countBytes);

/* The choice a row of kCompressionCodes gives, as the options spell it:
   "none", "rle --count-bytes 2", "srle" or "flagged". */
std::string choiceOfRow(int codeRow);

/* "none", "rle", ... as the option spells it. */
const char* compressionName(Compression compression);

}  // namespace cli
