/* Which rows of the compression table (format/compression_table.h) a
   `--compress` choice writes for a format. A format's output carries the
   planes outputPlanesOf names (format_table.h): the image plane, unless it
   is a one-colour format or "a8", whose packed plane the table carries as
   alpha, and the alpha plane. A choice names how every plane is written:
   each coding of the table by its name (the rows of that coding that write
   every plane so), or auto:
     none     every plane plain
     rle      every plane a Vantrel stream with countBytes-byte counts
              (0: the narrowest the format accepts)
     srle     the image plane as simple runs
     flagged  the image plane as flagged runs
     auto     every accepted row that covers the planes and is written in a
              lossless coding (kCodingRows), plain ones included; the caller keeps the
              smallest output per image (the lowest code, so plain, on a tie)
   Constant data and lookups only; nothing here prints. */
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "compression_table.h"

namespace cli {

/* A --compress choice, by its name: a coding of the table, or "auto". */
struct Compression {
  std::string_view name;
  constexpr bool operator==(const Compression&) const = default;
};

inline constexpr Compression kNoCompression{"none"};
inline constexpr Compression kAutoCompression{"auto"};
/* The coding whose count width --count-bytes chooses. */
inline constexpr Compression kCountedCompression{"rle"};

namespace compression_choices {
constexpr bool firstOfItsCoding(int row) {
  return row == 0 || std::string_view(kCompressionRows[row - 1].coding) != kCompressionRows[row].coding;
}
constexpr size_t codingCount() {
  size_t count = 0;
  for (int row = 0; row < kCompressionRowCount; ++row) count += firstOfItsCoding(row) ? 1 : 0;
  return count;
}
}  // namespace compression_choices

/* Every choice in the order help and refusals list them: the codings in
   table order, then auto. */
inline constexpr auto kCompressionChoices = [] {
  std::array<Compression, compression_choices::codingCount() + 1> choices{};
  size_t next = 0;
  for (int row = 0; row < kCompressionRowCount; ++row) {
    if (compression_choices::firstOfItsCoding(row)) choices[next++] = {kCompressionRows[row].coding};
  }
  choices[next] = kAutoCompression;
  return choices;
}();

struct CodeChoice {
  std::vector<int> rows; /* rows of kCompressionRows (auto: lowest code first); empty: refused */
  std::string refusal;   /* why, naming the choices the format accepts */
};

CodeChoice chooseCodes(int format, Compression compression, int countBytes);

/* The choice a row of kCompressionRows gives, as the options spell it:
   "none", "rle --count-bytes 2", "srle" or "flagged". */
std::string choiceOfRow(int codeRow);

/* The row in words, for people: its coding's title, which plane it codes
   when it leaves the other plain, and the width of its counts:
   "uncompressed", "SRLE", "Vantrel RLE, 1-byte counts", "Vantrel RLE of the
   alpha array, 3-byte counts". */
std::string plainCompressionName(int codeRow);

/* "none", "rle", ... as the option spells it. */
std::string compressionName(Compression compression);

}  // namespace cli
