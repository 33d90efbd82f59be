/* From a --compress choice and a format row to compression code rows. */
#include "compression_choice.h"

#include <cstdint>
#include <iterator>

#include "format_table.h"

namespace cli {
namespace {

constexpr uint32_t kImageFlags = kPlainImage | kRleImage;
constexpr uint32_t kAlphaFlags = kPlainAlpha | kRleAlpha;
// Indexed by count width less one: a 3-byte count is at index 2.
constexpr uint32_t kCountFlags[] = {kCount8, kCount16, kCount24, kCount32};
constexpr uint32_t kImageCoders = kSimpleRle | kFrle32Count8 | kFrle32Count16;

struct Planes {
  bool image;
  bool alpha;
};

// A packed format that accepts code "2" is treated as alpha, so its single plane is reported as
// alpha and not as image. The shift is done before the mask, which picks out that code's bit.
Planes planesOf(const FormatRow& row) {
  const bool packedAlpha =
      row.group == kGroupPacked && (row.acceptedCodes >> compressionCodeRow("2") & 1u) != 0;
  return {row.group != kGroupColourOnly && !packedAlpha, row.alphaBuffer || packedAlpha};
}

bool accepted(const FormatRow& row, int codeRow) { return (row.acceptedCodes >> codeRow) & 1u; }

/* True when the code writes exactly the format's planes. */
bool coversPlanes(uint32_t flags, Planes planes) {
  // Compared for equality both ways: a code that leaves out a plane is refused, and so is one that
  // writes a plane the format lacks.
  return ((flags & kImageFlags) != 0) == planes.image && ((flags & kAlphaFlags) != 0) == planes.alpha;
}

/* The code's flags match the choice on every plane it writes. */
bool matches(uint32_t flags, Compression compression, int countBytes) {
  switch (compression) {
    case Compression::kNone:
      return (flags & (kRleImage | kRleAlpha)) == 0;
    case Compression::kRle:
      // Only this case reads countBytes, which must be 1 to 4 here because it indexes the table.
      // Image coders are shut out even if the code has the right count width, since they belong to
      // srle and flagged.
      return (flags & (kPlainImage | kPlainAlpha | kImageCoders)) == 0 &&
             (flags & kCountFlags[countBytes - 1]) != 0;
    case Compression::kSrle:
      return (flags & kSimpleRle) != 0;
    case Compression::kFlagged:
      return (flags & (kFrle32Count8 | kFrle32Count16)) != 0;
    case Compression::kAuto:
      return true;
  }
  return false;
}

std::vector<int> rowsFor(const FormatRow& row, Compression compression, int countBytes) {
  std::vector<int> rows;
  const Planes planes = planesOf(row);
  for (int codeRow = 0; codeRow < kCompressionCodeCount; ++codeRow) {
    const uint32_t flags = kCompressionCodes[codeRow].flags;
    if (accepted(row, codeRow) && coversPlanes(flags, planes) && matches(flags, compression, countBytes)) {
      rows.push_back(codeRow);
      // A named choice needs one row, so the first in table order is taken; auto goes on to
      // collect them all.
      if (compression != Compression::kAuto) break;
    }
  }
  return rows;
}

/* "none, rle --count-bytes 1, srle", the choices that give a row. */
std::string acceptedChoices(const FormatRow& row) {
  std::string list;
  const auto add = [&list](const std::string& text) { list += (list.empty() ? "" : ", ") + text; };
  add("none");
  for (int count = 1; count <= 4; ++count) {
    // Each choice is tried through rowsFor itself, so the message can't list one that chooseCodes
    // would then refuse.
    if (!rowsFor(row, Compression::kRle, count).empty()) add("rle --count-bytes " + std::to_string(count));
  }
  for (Compression other : {Compression::kSrle, Compression::kFlagged}) {
    // The 0 is harmless because neither choice looks at the count width.
    if (!rowsFor(row, other, 0).empty()) add(compressionName(other));
  }
  return list + ", auto";
}

}  // namespace

const char* compressionName(Compression compression) {
  // The order must follow the Compression enum, whose value is the index.
  static constexpr const char* kNames[] = {"none", "rle", "srle", "flagged", "auto"};
  return kNames[static_cast<int>(compression)];
}

std::string choiceOfRow(int codeRow) {
  const uint32_t flags = kCompressionCodes[codeRow].flags;
  // The coder flags are tested before the count flags, so a row with both is named after its coder
  // and not as rle.
  if ((flags & kSimpleRle) != 0) return compressionName(Compression::kSrle);
  if ((flags & (kFrle32Count8 | kFrle32Count16)) != 0) return compressionName(Compression::kFlagged);
  for (int count = 1; count <= 4; ++count) {
    if ((flags & kCountFlags[count - 1]) != 0) return "rle --count-bytes " + std::to_string(count);
  }
  return compressionName(Compression::kNone);
}

CodeChoice chooseCodes(int format, Compression compression, int countBytes) {
  CodeChoice choice;
  const FormatRow* row = formatInfo(format);
  if (row == nullptr) {
    choice.refusal = "unknown format";
    return choice;
  }
  if (compression == Compression::kRle && countBytes == 0) {
    // Widths are tried from narrow to wide and the loop stops at the first that gives a row: if 1
    // is refused and 2 accepted, the result is the 2-byte row.
    for (int count = 1; count <= 4 && choice.rows.empty(); ++count) {
      choice.rows = rowsFor(*row, compression, count);
    }
  } else {
    choice.rows = rowsFor(*row, compression, countBytes);
  }
  if (choice.rows.empty()) {
    std::string asked = compressionName(compression);
    // The width is named only if the user gave one; with 0 all four were tried.
    if (compression == Compression::kRle && countBytes != 0) asked += " --count-bytes " + std::to_string(countBytes);
    choice.refusal = std::string("format ") + row->name + " does not accept --compress " + asked +
                     "; it accepts: " + acceptedChoices(*row);
  }
  return choice;
}

}  // namespace cli
