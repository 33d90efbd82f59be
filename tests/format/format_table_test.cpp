/* The format rows: texts that users type or see, and the code masks. */
#include "format_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

// Checks the format and compression tables row by row: texts are unique, and a row is found again
// by its text, code or flags, while near misses find nothing. Later tests join the two tables and
// ask which codes a format accepts, which code is really written for it and whether a code covers
// its planes. Rows are reached by index and compared by address, so their position counts as well
// as their content. The last test fixes the order in which the dialog lists the formats.
TEST(FormatRows, OptionsNamesAndLabelsAreUnique) {
  std::set<std::string> options, names, labels;
  for (const FormatRow& row : kFormatRows) {
    // The option and the dialog label may be null, the name may not. insert gives false for a text
    // that is already in the set.
    if (row.option != nullptr) {
      EXPECT_TRUE(options.insert(row.option).second) << row.option;
    }
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.dialogLabel != nullptr) {
      EXPECT_TRUE(labels.insert(row.dialogLabel).second) << row.dialogLabel;
    }
  }
}

TEST(FormatRows, PlainNamesAreLowercaseIdentifiers) {
  for (const FormatRow& row : kFormatRows) {
    const std::string_view name = row.name;
    // Has to stop the test, since front() on an empty view is undefined.
    ASSERT_FALSE(name.empty()) << row.code;
    EXPECT_TRUE(name.front() >= 'a' && name.front() <= 'z') << name;
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << name;
  }
}

/* The rows without an option text are no first argument of the batch
   command, neither by a name nor by the text their neighbours would have. */
TEST(FormatRows, EveryOptionFindsItsOwnRowOnly) {
  for (const FormatRow& row : kFormatRows) {
    if (row.option != nullptr) {
      EXPECT_EQ(findFormatOption(row.option), row.code) << row.option;
    }
    // Compared by address: the code must lead back to this very row, not to one with equal
    // content.
    EXPECT_EQ(formatInfo(row.code), &row);
    // Plain names and option texts are kept apart; a name never works as an option.
    EXPECT_EQ(findFormatOption(row.name), -1) << row.name;
  }
  // The match is exact in length and case: a missing dash, a trailing blank or "-a8" with a small
  // letter finds nothing.
  for (const char* miss : {"", "-", "565", "-565 ", "-a8", "-32pal256", "-888_a", "-A2", "-L8", "-AL88", "-ARGB8565",
                           "-X888", "-32PAL4"}) {
    EXPECT_EQ(findFormatOption(miss), -1) << '"' << miss << '"';
  }
  // One step outside the table at either end gives null.
  EXPECT_EQ(formatInfo(-1), nullptr);
  EXPECT_EQ(formatInfo(kFormatCount), nullptr);
}

TEST(CompressionCodes, TextsAreUniqueDecimalNumbers) {
  std::set<std::string> texts;
  for (const CompressionRow& code : kCompressionRows) {
    const std::string_view text = code.text;
    EXPECT_TRUE(texts.insert(code.text).second) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.front(), '0') << text;
    for (char c : text) EXPECT_TRUE(c >= '0' && c <= '9') << text;
    EXPECT_EQ(findCompressionCode(text), &code);
    // Number and text convert into each other without loss, which works because a text has no
    // leading zero; "01" is therefore not another way to write "1".
    EXPECT_EQ(std::to_string(compressionCodeNumber(code)), text);
  }
  EXPECT_EQ(findCompressionCode("01"), nullptr);
  EXPECT_EQ(findCompressionCode("0"), nullptr);
}

TEST(CompressionCodes, FlagsNameTheRowAndCarryItsPlanes) {
  /* checksumOf and the verifier take a code as its flags. */
  for (int row = 0; row < kCompressionRowCount; ++row) {
    const CompressionRow& code = kCompressionRows[row];
    // The flags hold the row number above the plane bits, so one value gives both the row and its
    // planes.
    EXPECT_EQ(compressionRowOfFlags(code.flags), row) << code.text;
    EXPECT_EQ((code.flags & kPlainImage) != 0, code.image == PlaneWrite::kPlain) << code.text;
    EXPECT_EQ((code.flags & kRleImage) != 0, code.image == PlaneWrite::kCoded) << code.text;
    EXPECT_EQ((code.flags & kPlainAlpha) != 0, code.alpha == PlaneWrite::kPlain) << code.text;
    EXPECT_EQ((code.flags & kRleAlpha) != 0, code.alpha == PlaneWrite::kCoded) << code.text;
  }
  EXPECT_EQ(compressionRowOfFlags(0), -1);
  // The row number is valid, but one plane bit is flipped. Flags that contradict their row are
  // refused.
  EXPECT_EQ(compressionRowOfFlags(kCompressionRows[1].flags ^ kPlainImage), -1);
  // The first row number past the end, with a plane bit set.
  EXPECT_EQ(compressionRowOfFlags(uint32_t{kCompressionRowCount} << kFlagRowShift | kPlainImage), -1);
}

TEST(CompressionCodes, EveryAcceptedCodeIsARowOfTheTable) {
  // One bit per row: three rows would give 8 - 1 = 7. The shift needs fewer than 64 rows.
  const uint64_t tableRows = (uint64_t{1} << kCompressionRowCount) - 1;
  for (const FormatRow& row : kFormatRows) {
    EXPECT_NE(row.acceptedCodes, 0u) << row.name;
    // A bit above the mask would accept a code that has no row.
    EXPECT_EQ(row.acceptedCodes & ~tableRows, 0u) << row.name;
    /* Whatever the format, its plain form is among the codes: 1, or 2 when it has no image plane. */
    const char* plain = row.group == kGroupColourOnly ? "2" : "1";
    EXPECT_TRUE(isPairingAccepted(row.code, *findCompressionCode(plain))) << row.name;
  }
}

TEST(CompressionCodes, PairingNeedsARowOfTheTable) {
  // Equal in content but at another address, so it is not taken for a row of the table.
  const CompressionRow copy = *findCompressionCode("1");
  EXPECT_FALSE(isPairingAccepted(kFormat565, copy));
  EXPECT_FALSE(isPairingAccepted(kFormatCount, *findCompressionCode("1")));
  // The same code is refused for 565 and accepted for 888, so the format's own set decides.
  EXPECT_FALSE(isPairingAccepted(kFormat565, *findCompressionCode("11")));
  EXPECT_TRUE(isPairingAccepted(kFormat888, *findCompressionCode("11")));
}

TEST(CompressionCodes, PaletteFormatsWriteEveryImageCodeAsSimpleRuns) {
  const int srle = compressionCodeRow("11");
  for (const char* text : {"11", "12", "13", "14", "15", "16", "17"}) {
    for (int32_t format : {kFormat32Pal256, kFormat32Pal16, kFormat32Pal2, kFormatPal256Argb, kFormatPal16Argb,
                           kFormatPal4Argb, kFormatPal2Argb}) {
      // Whichever of the run codes 11 to 17 is asked for, a palette format writes 11, while 888
      // keeps the code asked for. The plain code 1 is left alone for both kinds.
      EXPECT_EQ(writtenCodeRow(kFormatRows[format], compressionCodeRow(text)), srle) << text;
    }
    EXPECT_EQ(writtenCodeRow(kFormatRows[kFormat888], compressionCodeRow(text)), compressionCodeRow(text)) << text;
  }
  EXPECT_EQ(writtenCodeRow(kFormatRows[kFormat32Pal16], compressionCodeRow("1")), compressionCodeRow("1"));
}

TEST(CompressionCodes, OutputPlanesCountTheA8PlaneAsAlpha) {
  struct Case {
    int32_t format;
    bool image;
    bool alpha;
  };
  // A8 counts as an alpha plane only, but A4 as an image plane; 8565 has both.
  for (const Case& c : {Case{kFormat565, true, false}, Case{kFormat8565, true, true}, Case{kFormat8, false, true},
                        Case{kFormatA8, false, true}, Case{kFormatA4, true, false}, Case{kFormat32Pal2, true, false}}) {
    const OutputPlanes planes = outputPlanesOf(kFormatRows[c.format]);
    EXPECT_EQ(planes.image, c.image) << kFormatRows[c.format].name;
    EXPECT_EQ(planes.alpha, c.alpha) << kFormatRows[c.format].name;
  }
  // A8 needs just an alpha plane: code 22 covers it, code 42 does not.
  EXPECT_TRUE(coversPlanes(*findCompressionCode("22"), outputPlanesOf(kFormatRows[kFormatA8])));
  EXPECT_FALSE(coversPlanes(*findCompressionCode("42"), outputPlanesOf(kFormatRows[kFormatA8])));
}

/* Which formats keep a source's alpha: in the pixel, in an alpha plane, as
   the coverage of a packed plane, or in the palette entries. */
TEST(FormatRows, DroppedAlphaIsWhereNoPixelEntryOrPlaneKeepsIt) {
  std::set<std::string> dropping;
  for (const FormatRow& row : kFormatRows) {
    if (dropsAlpha(row)) dropping.insert(row.name);
  }
  const std::set<std::string> expected = {"rgb565",   "rgb555",        "pal256_32", "pal16_32", "pal2_32",
                                          "rgb888",   "yuv422",        "pal256_16", "rgb666",   "rgb888_packed",
                                          "xrgb8888", "l8",            "rgb332"};
  // Comparing sets reports a missing format as well as an extra one, whatever the order of the
  // rows.
  EXPECT_EQ(dropping, expected);
}

TEST(DialogOrder, LabelsReadAsTheDialogListsThem) {
  /* The settings file keeps a position in this list, so the order is fixed. */
  const char* const expected[] = {
      "A8",       "YUV422",   "RGB565",   "RGB555",           "ARGB1555",         "RGBA5551",
      "ARGB4444", "RGBA4444", "RGB888",   "RGB666",           "ARGB6666",         "ARGB8888",
      "RGBA8888", "RGB565(Image)+A8",     "RGB565(Color)+A8", "RGB888(Image)+A8", "RGB888(Color)+A8",
      "32PAL256", "32PAL16",  "32PAL2",   "16PAL256",
  };
  // Stops the test on a different length, since the loop indexes both lists with one counter.
  ASSERT_EQ(std::size(kDialogFormatOrder), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_STREQ(formatInfo(kDialogFormatOrder[i])->dialogLabel, expected[i]) << i;
  }
}

}  // namespace
