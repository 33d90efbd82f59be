/* The rows a --compress choice gives per format, and the texts of a row. */
#include "compression_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_table.h"

namespace {

// Checks the link between the compression a user names and the rows of kCompressionRows.
// chooseCodes answers a format, a compression and a count width with row indexes or a refusal
// text; codesOf turns the indexes into the rows' code texts, so that the expected lists do not
// depend on where a row stands in the table. The second test goes the other way, from a code's row
// back to the option spelling and to words.
std::vector<std::string> codesOf(const cli::CodeChoice& choice) {
  std::vector<std::string> codes;
  for (int row : choice.rows) codes.push_back(kCompressionRows[row].text);
  return codes;
}

// kFormat8565 shows the difference: 32 codes only its image array and 42 only its alpha array, so
// auto offers both beside 3 and 52, while rle gives 52 alone.
TEST(CompressionChoice, EachChoiceGivesTheRowThatWritesEveryPlaneSo) {
  struct Case {
    int32_t format;
    cli::Compression compression;
    // 0 stands for no width given.
    int countBytes;
    // In the order chooseCodes returns them; empty where it must refuse.
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      /* auto: every accepted row that covers the planes, the lowest code first (the
         palette formats write 11 to 17 alike, so the tie keeps 11). */
      {kFormat32Pal16, cli::kAutoCompression, 0, {"1", "11", "12", "13", "14", "15", "16", "17"}},
      {kFormat8565, cli::kAutoCompression, 0, {"3", "32", "42", "52"}},
      {kFormatA8, cli::kAutoCompression, 0, {"2", "22", "24"}},
      /* ... written in a lossless coding: flagged runs only by name. */
      {kFormat8888, cli::kAutoCompression, 0, {"1", "11", "13", "15"}},
      {kFormat888, cli::kAutoCompression, 0, {"1", "11", "12", "14"}},
      {kFormat8565, cli::kNoCompression, 0, {"3"}},
      {kFormatA8, cli::kNoCompression, 0, {"2"}},
      {kFormat8, cli::kNoCompression, 0, {"2"}},
      {kFormatA4, cli::kNoCompression, 0, {"1"}},
      /* rle: every plane coded; no width given takes the narrowest. */
      {kFormat8888, cli::kCountedCompression, 0, {"13"}},
      {kFormat8888, cli::kCountedCompression, 4, {"15"}},
      {kFormat8565, cli::kCountedCompression, 0, {"52"}},
      {kFormatA8, cli::kCountedCompression, 3, {"24"}},
      {kFormat565, cli::kCountedCompression, 3, {}},
      {kFormat888, {"srle"}, 0, {"11"}},
      {kFormat888, {"flagged"}, 0, {"16"}},
      {kFormat8888, {"flagged"}, 0, {"17"}},
      {kFormat565, {"flagged"}, 0, {}},
  };
  for (const Case& c : cases) {
    const cli::CodeChoice choice = cli::chooseCodes(c.format, c.compression, c.countBytes);
    EXPECT_EQ(codesOf(choice), c.codes) << kFormatRows[c.format].name << " " << c.compression.name;
    // Either rows or a refusal text is expected, not both: kFormat565 with 3 count bytes gives no
    // row and must say why.
    EXPECT_EQ(choice.refusal.empty(), !c.codes.empty()) << choice.refusal;
  }
}

TEST(CompressionChoice, RowsReadAsTheOptionsSpellThemAndInWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "none"}, {"24", "rle --count-bytes 3"}, {"42", "rle --count-bytes 1"}, {"11", "srle"}, {"17", "flagged"}};
  for (const auto& [code, choice] : cases) EXPECT_EQ(cli::choiceOfRow(compressionCodeRow(code)), choice) << code;
  const std::pair<const char*, const char*> words[] = {{"3", "uncompressed"},
                                                      {"12", "Vantrel RLE, 1-byte counts"},
                                                      {"24", "Vantrel RLE, 3-byte counts"},
                                                      {"42", "Vantrel RLE of the alpha array, 1-byte counts"},
                                                      {"32", "Vantrel RLE of the image array, 1-byte counts"},
                                                      {"11", "SRLE"},
                                                      {"17", "flagged runs, 2-byte counts"}};
  // Codes 32 and 42 are told apart here by the array they code, which the option spelling leaves
  // out.
  for (const auto& [code, name] : words) EXPECT_EQ(cli::plainCompressionName(compressionCodeRow(code)), name) << code;
  // Joined into one string, the names check the order and number of the choices as well.
  std::string names;
  for (const cli::Compression compression : cli::kCompressionChoices) names += cli::compressionName(compression) + " ";
  EXPECT_EQ(names, "none rle srle flagged auto ");
}

}  // namespace
