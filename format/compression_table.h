/* Every fact about a compression code, one constexpr row per code: the text
   users type and read ("12"), how it writes each plane (absent, plain or
   coded), the coding of its coded planes as `pixorant convert --compress`
   names it, the width of their run counts, what the record's countBytes
   says, and the flags the code travels by as a number; the value records'
   attributes give each coding (kCodingRows). Which codes a format
   accepts is its row in format_table.h; each coding has one encoder
   (core/c_text.cpp, kEncoders) and one decoder (verify/array_decoders.cpp,
   kDecoders), and the build checks both against every pairing the format
   rows accept. Constant data and lookups only: nothing here owns memory,
   prints or returns result codes (a lookup that misses gives null or -1).

   Rows of one coding stand together, the codings in the order --compress
   lists them; the row index (a code row) is the key everything else keeps. */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

/* The plane bits of a row's flags. */
enum CompressionFlag : uint32_t {
  kPlainImage = 0x1,
  kPlainAlpha = 0x2,
  kRleImage = 0x4, /* the image plane coded */
  kRleAlpha = 0x8, /* the alpha plane coded */
};
/* flags >> kFlagRowShift is the row. */
inline constexpr int kFlagRowShift = 8;

/* How a code writes a plane of a format that has it. */
enum class PlaneWrite : uint8_t { kAbsent, kPlain, kCoded };

/* How a record's attributes name a plane's coding (pixorant_image.h lists
   the same values as PIXORANT_CODING_*): absent, plain, or its coding. */
enum class RecordCoding : uint8_t { kNone = 0, kPlain = 1, kVantrel = 2, kSrle = 3, kFlagged = 4 };

/* Every coding the rows name, with the value records give the planes it
   writes, its name in reports and whether it gives back every bit (the
   verifier's decoders check that); "none" writes plain planes. */
struct CodingRow {
  std::string_view coding; /* as CompressionRow::coding names it */
  RecordCoding record;
  std::string_view title;  /* "Vantrel RLE" */
  bool lossless;
};
inline constexpr CodingRow kCodingRows[] = {
    {"none", RecordCoding::kPlain, "uncompressed", true},
    {"rle", RecordCoding::kVantrel, "Vantrel RLE", true},
    {"srle", RecordCoding::kSrle, "SRLE", true},
    /* 7 bits of one byte of each value: the lowest bit of red (8-bit
       counts) or of alpha (16-bit counts) is lost */
    {"flagged", RecordCoding::kFlagged, "flagged runs", false},
};

struct CompressionRow {
  const char* text;         /* the batch command's fourth argument (matched exactly); manifests and reports show it */
  const char* coding;       /* of its coded planes, as --compress names it; "none": every plane plain */
  int32_t countBytes;       /* bytes of a run's count (rle: its --count-bytes); 0: no width to tell (none, srle) */
  PlaneWrite image;
  PlaneWrite alpha;
  int32_t recordCountBytes; /* the record's countBytes field */
  /* Filled in from the planes and the row: CompressionFlag bits, the row
     above them. The number a code travels by where a number is passed
     (OutputCoding, PreviewOptions, checksumOf); never 0. */
  uint32_t flags = 0;
};

namespace compression_rows {
constexpr uint32_t planeFlags(const CompressionRow& row) {
  const auto bits = [](PlaneWrite write, uint32_t plain, uint32_t coded) {
    return write == PlaneWrite::kPlain ? plain : write == PlaneWrite::kCoded ? coded : 0u;
  };
  return bits(row.image, kPlainImage, kRleImage) | bits(row.alpha, kPlainAlpha, kRleAlpha);
}

template <size_t N>
constexpr std::array<CompressionRow, N> numbered(const CompressionRow (&rows)[N]) {
  std::array<CompressionRow, N> table{};
  for (size_t row = 0; row < N; ++row) {
    table[row] = rows[row];
    table[row].flags = planeFlags(rows[row]) | static_cast<uint32_t>(row) << kFlagRowShift;
  }
  return table;
}
}  // namespace compression_rows

inline constexpr auto kCompressionRows = [] {
  using enum PlaneWrite;
  return compression_rows::numbered({
      /* text, coding, count bytes, image, alpha, record's countBytes */
      {"1", "none", 0, kPlain, kAbsent, 0},
      {"2", "none", 0, kAbsent, kPlain, 0},
      {"3", "none", 0, kPlain, kPlain, 0},
      /* Vantrel streams (rlecodec/vantrel.h) of the plane's listed units. */
      {"12", "rle", 1, kCoded, kAbsent, 1},
      {"13", "rle", 2, kCoded, kAbsent, 2},
      {"14", "rle", 3, kCoded, kAbsent, 3},
      {"15", "rle", 4, kCoded, kAbsent, 4},
      {"22", "rle", 1, kAbsent, kCoded, 1},
      {"24", "rle", 3, kAbsent, kCoded, 3},
      {"32", "rle", 1, kCoded, kPlain, 1},
      {"42", "rle", 1, kPlain, kCoded, 1},
      {"52", "rle", 1, kCoded, kCoded, 1},
      /* SRLE of the plane as stored (arraytext/simple_rle.h). */
      {"11", "srle", 0, kCoded, kAbsent, 0},
      /* Flagged runs of 32-bit values, 8- or 16-bit counts (arraytext/run_records.h). */
      {"16", "flagged", 1, kCoded, kAbsent, 0},
      {"17", "flagged", 2, kCoded, kAbsent, 2},
  });
}();
inline constexpr int kCompressionRowCount = static_cast<int>(kCompressionRows.size());
static_assert(kCompressionRowCount <= 32, "FormatRow::acceptedCodes holds one bit per row");

/* The row's number: its text read as a decimal number. */
constexpr int32_t compressionCodeNumber(const CompressionRow& row) {
  int32_t number = 0;
  for (const char* digit = row.text; *digit != '\0'; ++digit) number = number * 10 + (*digit - '0');
  return number;
}

constexpr bool codesAPlane(const CompressionRow& row) {
  return row.image == PlaneWrite::kCoded || row.alpha == PlaneWrite::kCoded;
}

/* The index in kCodingRows of a coding ("none" for every plain plane); -1
   for a coding the table lacks, which the build rules out for every row.
   (An index, not an address: the sanitizer build compares no addresses in
   constant expressions.) */
constexpr int codingIndexOf(std::string_view coding) {
  for (size_t index = 0; index < std::size(kCodingRows); ++index) {
    if (kCodingRows[index].coding == coding) return static_cast<int>(index);
  }
  return -1;
}

/* The value a record gives a plane the row writes as `write`. */
constexpr RecordCoding recordCodingOf(const CompressionRow& row, PlaneWrite write) {
  if (write == PlaneWrite::kAbsent) return RecordCoding::kNone;
  const int coding = codingIndexOf(write == PlaneWrite::kPlain ? kCodingRows[0].coding : row.coding);
  return coding >= 0 ? kCodingRows[coding].record : RecordCoding::kNone;
}

/* Row of the table whose text is `text`, or -1. */
constexpr int compressionCodeRow(std::string_view text) {
  for (int row = 0; row < kCompressionRowCount; ++row) {
    if (text == kCompressionRows[row].text) return row;
  }
  return -1;
}

/* Row whose flags these are, or -1. */
constexpr int compressionRowOfFlags(uint32_t flags) {
  const uint32_t row = flags >> kFlagRowShift;
  return row < static_cast<uint32_t>(kCompressionRowCount) && kCompressionRows[row].flags == flags
             ? static_cast<int>(row)
             : -1;
}

/* Row of the table (exact match of the text), or null. */
constexpr const CompressionRow* findCompressionCode(std::string_view text) {
  const int row = compressionCodeRow(text);
  return row < 0 ? nullptr : &kCompressionRows[row];
}

/* Bit mask of rows, built from their texts; an unknown text fails the
   constant evaluation. */
constexpr uint32_t compressionCodes(std::initializer_list<std::string_view> texts) {
  uint32_t mask = 0;
  for (std::string_view text : texts) {
    const int row = compressionCodeRow(text);
    if (row < 0) throw "unknown compression code";
    mask |= 1u << row;
  }
  return mask;
}

namespace compression_rows {
constexpr bool rowsAreConsistent() {
  for (int row = 0; row < kCompressionRowCount; ++row) {
    const CompressionRow& code = kCompressionRows[row];
    const std::string_view coding = code.coding;
    if (code.image == PlaneWrite::kAbsent && code.alpha == PlaneWrite::kAbsent) return false;
    if (coding.empty() || coding == "auto") return false; /* "auto" is the choice of every row */
    if ((coding == kCodingRows[0].coding) == codesAPlane(code)) return false;
    if (!codesAPlane(code) && (code.countBytes != 0 || code.recordCountBytes != 0)) return false;
    if (code.countBytes < 0 || code.countBytes > 4 || code.recordCountBytes < 0 || code.recordCountBytes > 4) {
      return false;
    }
    for (int earlier = 0; earlier < row; ++earlier) {
      const CompressionRow& other = kCompressionRows[earlier];
      if (std::string_view(other.text) == code.text) return false;
      /* A coding that appeared before must end with the row before this one. */
      if (std::string_view(other.coding) == coding && coding != kCompressionRows[row - 1].coding) return false;
      if (other.image == code.image && other.alpha == code.alpha && std::string_view(other.coding) == coding &&
          other.countBytes == code.countBytes) {
        return false;
      }
    }
    if (compressionCodeNumber(code) <= 0 || compressionRowOfFlags(code.flags) != row) return false;
    if (codingIndexOf(code.coding) < 0) return false;
  }
  /* The first coding writes plain planes, the others code them. */
  for (size_t coding = 0; coding < std::size(kCodingRows); ++coding) {
    const CodingRow& named = kCodingRows[coding];
    bool used = false;
    for (const CompressionRow& code : kCompressionRows) used = used || code.coding == named.coding;
    if (!used || named.title.empty() || (named.record == RecordCoding::kPlain) != (coding == 0) ||
        named.record == RecordCoding::kNone) {
      return false;
    }
    for (size_t earlier = 0; earlier < coding; ++earlier) {
      if (kCodingRows[earlier].coding == named.coding || kCodingRows[earlier].record == named.record) return false;
    }
  }
  return true;
}
static_assert(rowsAreConsistent(),
              "unique texts and codings; a coding's rows together; only \"none\" rows code no plane, and they "
              "have no counts; every coding that codes a plane has one record value of its own");
}  // namespace compression_rows
