/* The format rows: texts that users type or see, and the code masks. */
#include "format_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

TEST(FormatRows, OptionsNamesAndLabelsAreUnique) {
  std::set<std::string> options, names, labels;
  for (const FormatRow& row : kFormatRows) {
    EXPECT_TRUE(options.insert(row.option).second) << row.option;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.dialogLabel != nullptr) {
      EXPECT_TRUE(labels.insert(row.dialogLabel).second) << row.dialogLabel;
    }
  }
}

TEST(FormatRows, PlainNamesAreLowercaseIdentifiers) {
  for (const FormatRow& row : kFormatRows) {
    const std::string_view name = row.name;
    ASSERT_FALSE(name.empty()) << row.option;
    EXPECT_TRUE(name.front() >= 'a' && name.front() <= 'z') << name;
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << name;
  }
}

TEST(FormatRows, EveryOptionFindsItsOwnRowOnly) {
  for (const FormatRow& row : kFormatRows) {
    EXPECT_EQ(findFormatOption(row.option), row.code) << row.option;
    EXPECT_EQ(formatInfo(row.code), &row);
  }
  for (const char* miss : {"", "-", "565", "-565 ", "-a8", "-32pal256", "-888_a", "-A2"}) {
    EXPECT_EQ(findFormatOption(miss), -1) << '"' << miss << '"';
  }
  EXPECT_EQ(formatInfo(-1), nullptr);
  EXPECT_EQ(formatInfo(kFormatCount), nullptr);
}

TEST(CompressionCodes, TextsAreUniqueDecimalNumbers) {
  std::set<std::string> texts;
  for (const CompressionCode& code : kCompressionCodes) {
    const std::string_view text = code.text;
    EXPECT_TRUE(texts.insert(code.text).second) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.front(), '0') << text;
    for (char c : text) EXPECT_TRUE(c >= '0' && c <= '9') << text;
    EXPECT_EQ(findCompressionCode(text), &code);
  }
  EXPECT_EQ(findCompressionCode("01"), nullptr);
  EXPECT_EQ(findCompressionCode("0"), nullptr);
}

TEST(CompressionCodes, EveryAcceptedCodeIsARowOfTheTable) {
  const uint32_t tableRows = (1u << kCompressionCodeCount) - 1;
  for (const FormatRow& row : kFormatRows) {
    EXPECT_NE(row.acceptedCodes, 0) << row.option;
    EXPECT_EQ(row.acceptedCodes & ~tableRows, 0u) << row.option;
    /* Whatever the format, its plain form is among the codes: 1, or 2 when it has no image plane. */
    const char* plain = row.group == kGroupColourOnly ? "2" : "1";
    EXPECT_TRUE(isPairingAccepted(row.code, *findCompressionCode(plain))) << row.option;
  }
}

TEST(CompressionCodes, PairingNeedsARowOfTheTable) {
  const CompressionCode copy = *findCompressionCode("1");
  EXPECT_FALSE(isPairingAccepted(kFormat565, copy));
  EXPECT_FALSE(isPairingAccepted(kFormatCount, *findCompressionCode("1")));
  EXPECT_FALSE(isPairingAccepted(kFormat565, *findCompressionCode("11")));
  EXPECT_TRUE(isPairingAccepted(kFormat888, *findCompressionCode("11")));
}

TEST(DialogOrder, LabelsReadAsTheDialogListsThem) {
  /* The settings file keeps a position in this list, so the order is fixed. */
  const char* const expected[] = {
      "A8",       "YUV422",   "RGB565",   "RGB555",           "ARGB1555",         "RGBA5551",
      "ARGB4444", "RGBA4444", "RGB888",   "RGB666",           "ARGB6666",         "ARGB8888",
      "RGBA8888", "RGB565(Image)+A8",     "RGB565(Color)+A8", "RGB888(Image)+A8", "RGB888(Color)+A8",
      "32PAL256", "32PAL16",  "32PAL2",   "16PAL256",
  };
  ASSERT_EQ(std::size(kDialogFormatOrder), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_STREQ(formatInfo(kDialogFormatOrder[i])->dialogLabel, expected[i]) << i;
  }
}

}  // namespace
