/* Format options, compression codes, normalisation and pairings. */
#include "catalogue.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "conversion_job.h"

namespace {

TEST(Catalogue, FormatOptionsAreExactAndInCodeOrder) {
  // The position in this array is the format code, so the order matters: -8565 at index 4 must be
  // found as code 4.
  const char* options[] = {"-565",      "-555",     "-1555",   "-4444", "-8565", "-8",
                           "-32PAL256", "-32PAL16", "-32PAL2", "-888",  "-8888", "-422",
                           "-16PAL256", "-5551",    "-444A4",  "-666",  "-6666", "-888A8",
                           "-888_A",    "-888_C",   "-A8",     "-A4",   "-A1"};
  // Runs past the end of the array on purpose: codes from 23 on must have neither an option nor a
  // dialog label.
  for (int32_t code = 0; code < kFormatCount; ++code) {
    if (code < static_cast<int32_t>(std::size(options))) {
      EXPECT_EQ(findFormatOption(options[code]), code) << options[code];
      EXPECT_STREQ(formatInfo(code)->option, options[code]);
    } else {
      /* The later formats are pixorant convert's alone. */
      EXPECT_EQ(formatInfo(code)->option, nullptr) << formatInfo(code)->name;
      EXPECT_EQ(formatInfo(code)->dialogLabel, nullptr) << formatInfo(code)->name;
    }
  }
  // The lookup is exact: another case, a trailing space or an empty text gives -1, while
  // normaliseCompression below also takes options in lower case.
  EXPECT_EQ(findFormatOption("-a8"), -1);
  EXPECT_EQ(findFormatOption("-565 "), -1);
  EXPECT_EQ(findFormatOption(""), -1);
  // The first code past the table and a negative one both give null, so callers can check a code
  // through formatInfo.
  EXPECT_EQ(formatInfo(kFormatCount), nullptr);
  EXPECT_EQ(formatInfo(-1), nullptr);
}

TEST(Catalogue, CompressionCodesWriteTheirPlanes) {
  /* planes: image then alpha, p plain, c coded, - absent (docs/formats.md). */
  struct Row {
    const char* text;
    const char* planes;
    const char* coding;
    int32_t countBytes;
    int32_t recordCountBytes;
  };
  // countBytes and recordCountBytes agree in every row except 16, which counts in one byte but
  // reports 0 in the record.
  const Row rows[] = {
      {"1", "p-", "none", 0, 0},    {"2", "-p", "none", 0, 0},    {"3", "pp", "none", 0, 0},
      {"11", "c-", "srle", 0, 0},   {"12", "c-", "rle", 1, 1},    {"13", "c-", "rle", 2, 2},
      {"14", "c-", "rle", 3, 3},    {"15", "c-", "rle", 4, 4},    {"16", "c-", "flagged", 1, 0},
      {"17", "c-", "flagged", 2, 2}, {"22", "-c", "rle", 1, 1},   {"24", "-c", "rle", 3, 3},
      {"32", "cp", "rle", 1, 1},    {"42", "pc", "rle", 1, 1},    {"52", "cc", "rle", 1, 1},
  };
  // A code added to the table fails here until it gets a row above.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(kCompressionRowCount));
  const auto planeOf = [](PlaneWrite write) {
    return write == PlaneWrite::kPlain ? 'p' : write == PlaneWrite::kCoded ? 'c' : '-';
  };
  for (const Row& row : rows) {
    const CompressionRow* code = findCompressionCode(row.text);
    ASSERT_NE(code, nullptr) << row.text;
    // Builds a two-character text, image first: code 32 has a coded image and a plain alpha, which
    // gives "cp".
    EXPECT_EQ(std::string({planeOf(code->image), planeOf(code->alpha)}), row.planes) << row.text;
    EXPECT_STREQ(code->coding, row.coding) << row.text;
    EXPECT_EQ(code->countBytes, row.countBytes) << row.text;
    EXPECT_EQ(code->recordCountBytes, row.recordCountBytes) << row.text;
  }
  // Only the exact texts of the table are found. Words such as SRLE have to pass through
  // normaliseCompression first.
  for (const char* unknown : {"0", "4", "21", "99", "", "1 ", "SRLE"}) {
    EXPECT_EQ(findCompressionCode(unknown), nullptr) << unknown;
  }
}

TEST(Catalogue, NormalisationTable) {
  struct Case {
    const char* selection;
    const char* option;
    const char* expected;
  };
  // "0" picks the plain code for the format: 3 for colour with alpha, 2 for -8 and -888_C,
  // otherwise 1. RLE_L8 becomes 22 or 32 depending on the format and is returned unchanged for
  // -565, which has no such code. Numeric codes pass through, even with an unknown option.
  const Case cases[] = {
      {"0", "-8565", "3"},          {"0", "-888_a", "3"},      {"0", "-8", "2"},
      {"0", "-888_C", "2"},         {"0", "-565", "1"},        {"0", "-A8", "1"},
      {"srle", "-565", "11"},       {"RLE_L8", "-A8", "22"},   {"RLE_L8", "-8", "22"},
      {"rle_l8", "-888_c", "22"},   {"RLE_L8", "-8565", "32"}, {"RLE_L8", "-888_A", "32"},
      {"RLE_L8", "-565", "RLE_L8"}, {"rle_l16", "-565", "13"}, {"RLE_L24", "-a8", "24"},
      {"RLE_L24", "-565", "14"},    {"12", "-565", "12"},      {"52", "-nothing", "52"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(normaliseCompression(c.selection, c.option), c.expected)
        << c.selection << " " << c.option;
  }
}

TEST(Catalogue, PairingsAcceptedForCompleteOutputs) {
  struct Case {
    const char* option;
    const char* accepted;
  };
  /* Every code of the table, tried with every format: exactly these pass. */
  const Case cases[] = {
      {"-565", "1 12 13"},
      {"-555", "1 12 13"},
      {"-1555", "1 12 13"},
      {"-4444", "1 12 13"},
      {"-5551", "1 12 13"},
      {"-444A4", "1 12 13"},
      {"-8565", "1 2 3 12 13 22 24 32 42 52"},
      {"-888_A", "1 2 3 12 22 24 32 42 52"},
      {"-8", "2 22 24"},
      {"-888_C", "2 22 24"},
      {"-888", "1 11 12 14 16"},
      {"-8888", "1 11 13 15 17"},
      {"-666", "1 12 14"},
      {"-6666", "1 12 14"},
      {"-888A8", "1 13 15"},
      {"-422", "1 11"},
      {"-32PAL256", "1 11 12 13 14 15 16 17"},
      {"-32PAL16", "1 11 12 13 14 15 16 17"},
      {"-32PAL2", "1 11 12 13 14 15 16 17"},
      {"-16PAL256", "1"},
      {"-A4", "1"},
      {"-A1", "1"},
      {"-A8", "1 2 3 22 24 42"},
  };
  const char* allCodes[] = {"1",  "2",  "3",  "11", "12", "13", "14", "15",
                            "16", "17", "22", "24", "32", "42", "52"};
  for (const Case& c : cases) {
    const int32_t format = findFormatOption(c.option);
    // Stops before an unknown option's -1 is used as a format.
    ASSERT_GE(format, 0) << c.option;
    std::string accepted;
    for (const char* text : allCodes) {
      // The lookup result is dereferenced unchecked, so allCodes may hold only texts that are in
      // the table.
      if (isPairingAccepted(format, *findCompressionCode(text))) {
        accepted += accepted.empty() ? "" : " ";
        accepted += text;
      }
    }
    EXPECT_EQ(accepted, c.accepted) << c.option;
  }
}

TEST(Catalogue, GroupsAndPalettes) {
  for (int32_t format : {0, 1, 2, 3, 4, 13, 14}) EXPECT_EQ(formatInfo(format)->group, kGroup16Bit);
  for (int32_t format : {9, 10, 11, 15, 16, 17, 18})
    EXPECT_EQ(formatInfo(format)->group, kGroup32BitUnit);
  for (int32_t format : {20, 21, 22}) EXPECT_EQ(formatInfo(format)->group, kGroupPacked);
  for (int32_t format : {5, 19}) EXPECT_EQ(formatInfo(format)->group, kGroupColourOnly);
  // Goes through all formats, including those without an option, so a new format with an alpha
  // buffer must be added to this condition.
  for (int32_t format = 0; format < kFormatCount; ++format) {
    const bool alpha = format == 4 || format == 5 || format == 18 || format == 19;
    EXPECT_EQ(formatInfo(format)->alphaBuffer, alpha) << format;
  }
  struct Palette {
    int32_t format, entries, tableBytes;
  };
  // The table size is entries times entry size: 256 x 4 = 1024, 16 x 4 = 64 and 2 x 4 = 8, but
  // format 12 uses 2-byte entries, so 256 x 2 = 512.
  for (const Palette& p :
       {Palette{6, 256, 1024}, Palette{7, 16, 64}, Palette{8, 2, 8}, Palette{12, 256, 512}}) {
    EXPECT_EQ(formatInfo(p.format)->group, kGroupPalette);
    EXPECT_EQ(formatInfo(p.format)->paletteEntries, p.entries);
    EXPECT_EQ(formatInfo(p.format)->paletteTableBytes, p.tableBytes);
  }
}

}  // namespace
