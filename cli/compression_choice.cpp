/* From a --compress choice and a format row to compression code rows. */
#include "compression_choice.h"

#include <algorithm>
#include <cstdint>

#include "format_table.h"

namespace cli {
namespace {

/* Every plane the code writes is written the coding's way: plain for the
   rows that code no plane, coded for the others. */
constexpr bool writesEveryPlaneAlike(const CompressionRow& code) {
  // A row that codes the image and leaves the alpha plain fails on the alpha plane. rowsFor then
  // never gives it for a coding's name, only for auto.
  const PlaneWrite way = codesAPlane(code) ? PlaneWrite::kCoded : PlaneWrite::kPlain;
  return (code.image == PlaneWrite::kAbsent || code.image == way) &&
         (code.alpha == PlaneWrite::kAbsent || code.alpha == way);
}

constexpr bool isCoding(Compression compression) {
  for (const CompressionRow& row : kCompressionRows) {
    if (compression.name == row.coding) return true;
  }
  return false;
}

/* The table's plain rows are the none choice, --count-bytes names a coding
   of the table, and every format has a plain row that covers its planes. */
constexpr bool choicesFitTheTable() {
  for (const CompressionRow& row : kCompressionRows) {
    // Catches both mismatches: a "none" row that codes a plane, and a row of another coding that
    // codes none.
    if ((kNoCompression.name == row.coding) == codesAPlane(row)) return false;
  }
  // Were "auto" also the name of a coding, rowsFor would take its auto branch and that coding
  // could not be asked for.
  if (!isCoding(kCountedCompression) || isCoding(kAutoCompression)) return false;
  for (const FormatRow& format : kFormatRows) {
    bool plain = false;
    for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
      const CompressionRow& code = kCompressionRows[codeRow];
      plain = plain ||
              (acceptsCode(format, codeRow) && !codesAPlane(code) && coversPlanes(code, outputPlanesOf(format)));
    }
    if (!plain) return false;
  }
  return true;
}
// An edit to the tables that breaks these rules stops the build, so the functions below can rely
// on them.
static_assert(choicesFitTheTable());

/* The rows the choice gives for the format; a coding with countBytes 0
   gives its narrowest accepted row. */
std::vector<int> rowsFor(const FormatRow& format, Compression compression, int countBytes) {
  std::vector<int> rows;
  const OutputPlanes planes = outputPlanesOf(format);
  for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
    const CompressionRow& code = kCompressionRows[codeRow];
    if (!acceptsCode(format, codeRow) || !coversPlanes(code, planes)) continue;
    if (compression == kAutoCompression) {
      // Whether a row is lossless is judged by the row writtenCodeRow gives for this format, yet
      // the row added is the one asked about. A negative index means the coding has no entry and
      // must be ruled out before the array is read.
      const int coding = codingIndexOf(kCompressionRows[writtenCodeRow(format, codeRow)].coding);
      if (coding >= 0 && kCodingRows[coding].lossless) rows.push_back(codeRow);
    } else if (compression.name == code.coding && writesEveryPlaneAlike(code) &&
               (countBytes == 0 ? rows.empty() || code.countBytes < kCompressionRows[rows.front()].countBytes
                                : code.countBytes == countBytes)) {
      // Replaces the whole list, so a named coding yields at most one row and front() above is the
      // best so far.
      rows.assign(1, codeRow);
    }
  }
  // Matters for auto, which can give several rows: the caller settles a tie by the lowest code, so
  // the order must follow code numbers and not table positions.
  std::sort(rows.begin(), rows.end(), [](int a, int b) {
    return compressionCodeNumber(kCompressionRows[a]) < compressionCodeNumber(kCompressionRows[b]);
  });
  return rows;
}

/* "none, rle --count-bytes 1, srle", the choices that give a row. */
std::string acceptedChoices(const FormatRow& format) {
  std::string list;
  const auto add = [&list](const std::string& text) { list += (list.empty() ? "" : ", ") + text; };
  for (const Compression choice : kCompressionChoices) {
    if (choice == kAutoCompression) continue;
    if (choice == kCountedCompression) {
      // Each width is tried by itself because a format may accept some and not others; the refusal
      // then lists the exact options that work.
      for (int count = 1; count <= 4; ++count) {
        if (!rowsFor(format, choice, count).empty()) add(choiceOfRow(rowsFor(format, choice, count).front()));
      }
    } else if (!rowsFor(format, choice, 0).empty()) {
      add(compressionName(choice));
    }
  }
  // The list is not empty here, so the comma is in place: the table check above ensures a plain
  // row for each format, which puts "none" in it.
  return list + ", " + compressionName(kAutoCompression);
}

}  // namespace

std::string compressionName(Compression compression) { return std::string(compression.name); }

std::string choiceOfRow(int codeRow) {
  const CompressionRow& code = kCompressionRows[codeRow];
  const std::string name = code.coding;
  // Only this coding needs its width spelled out, since the name alone would choose the narrowest
  // row.
  return name == kCountedCompression.name ? name + " --count-bytes " + std::to_string(code.countBytes) : name;
}

std::string plainCompressionName(int codeRow) {
  const CompressionRow& code = kCompressionRows[codeRow];
  const int coding = codingIndexOf(code.coding);
  std::string name(coding >= 0 ? kCodingRows[coding].title : code.coding);
  // The plane is named only when the other one is written plain; an absent plane adds nothing to
  // the title.
  if (code.image == PlaneWrite::kPlain && code.alpha == PlaneWrite::kCoded) name += " of the alpha array";
  if (code.image == PlaneWrite::kCoded && code.alpha == PlaneWrite::kPlain) name += " of the image array";
  if (code.countBytes > 0) name += ", " + std::to_string(code.countBytes) + "-byte counts";
  return name;
}

CodeChoice chooseCodes(int format, Compression compression, int countBytes) {
  CodeChoice choice;
  const FormatRow* row = formatInfo(format);
  // A format number without a table row ends here, before the row is dereferenced. Callers
  // recognise a refusal by the empty rows.
  if (row == nullptr) {
    choice.refusal = "unknown format";
    return choice;
  }
  choice.rows = rowsFor(*row, compression, countBytes);
  if (choice.rows.empty()) {
    std::string asked = compressionName(compression);
    // The width is repeated only when one was asked for; 0 stands for the narrowest and would
    // mislead in the message.
    if (compression == kCountedCompression && countBytes != 0) asked += " --count-bytes " + std::to_string(countBytes);
    choice.refusal = std::string("format ") + row->name + " does not accept --compress " + asked +
                     "; it accepts: " + acceptedChoices(*row);
  }
  return choice;
}

}  // namespace cli
