/* Bounded texts, the raw command line and the switch finder. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue.h"
#include "command_line.h"
#include "messages.h"
#include "run_entry.h"

namespace {

/* Remembers argv as the process's command line for the switch finder. */
void setLine(std::vector<std::string> elements) {
  // The pointers lead into elements, which is destroyed when this function returns, so argv must
  // not be read through them later.
  std::vector<char*> argv;
  for (std::string& element : elements) argv.push_back(element.data());
  setProcessCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct SwitchRead {
  int result;
  std::string value;
};

// Runs findSwitch, ignoring case, on the line that setLine stored last, with a buffer of exactly
// the given capacity.
SwitchRead readSwitch(const char* name, size_t capacity) {
  // The filler is not a NUL, so a terminator found later must have been written by findSwitch.
  std::vector<char> buffer(capacity, '?');
  const int result = findSwitch(name, false, buffer.data(), capacity);
  // The buffer is read as a string for these two results alone; after any other it may still be
  // all "?" with no NUL to stop at.
  return {result, result == kResultOk || result == kResultTextTooLong ? buffer.data() : ""};
}

// Six bytes hold five characters and the NUL: "abcde" just fits, while "abcdef" loses its last
// character and still ends in a NUL.
TEST(CopyBounded, KeepsCapacityAndTruncates) {
  char buffer[6];
  EXPECT_EQ(copyBounded(buffer, sizeof buffer, "abcde"), kResultOk);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(copyBounded(buffer, sizeof buffer, "abcdef"), kResultTextTooLong);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(copyBounded(buffer, sizeof buffer, ""), kResultOk);
  EXPECT_STREQ(buffer, "");
}

TEST(FormatBounded, ExactCapacityAndOverflow) {
  char buffer[6];
  EXPECT_EQ(formatBounded(buffer, sizeof buffer, "%s.c", "ab"), kResultOk);
  EXPECT_STREQ(buffer, "ab.c");
  /* six characters in six bytes: the last is dropped for the NUL */
  EXPECT_EQ(formatBounded(buffer, sizeof buffer, "%s.c", "abcd"), kResultTextTooLong);
  EXPECT_STREQ(buffer, "abcd.");
  // "abcde.c" needs seven characters, one more than the whole buffer, and gives a different result
  // from the six-character case above. The buffer's content is not checked here.
  EXPECT_EQ(formatBounded(buffer, sizeof buffer, "%s.c", "abcde"), kResultNotFound);
}

TEST(CopyValue, CopiesRangeWithinRoomLeft) {
  char buffer[8] = "xy";
  char* end = nullptr;
  const char* value = "12345";
  // The range is half open: value to value + 3 copies "123" behind "xy", and end is left on the
  // new NUL at index 5.
  EXPECT_EQ(copyValue(buffer, sizeof buffer, buffer + 2, &end, value, value + 3), kResultOk);
  EXPECT_STREQ(buffer, "xy123");
  EXPECT_EQ(end, buffer + 5);
  // A null range end means up to the NUL of value. From index 5 three bytes remain, so "12" and
  // the NUL fit and the rest is cut.
  EXPECT_EQ(copyValue(buffer, sizeof buffer, buffer + 5, &end, value, nullptr), kResultTextTooLong);
  EXPECT_STREQ(buffer, "xy12312");
  EXPECT_EQ(end, buffer + 7);
  // Writing at buffer + 8 leaves no room even for a NUL. The null fourth argument shows that the
  // end position need not be asked for.
  EXPECT_EQ(copyValue(buffer, sizeof buffer, buffer + 8, nullptr, value, nullptr), kResultTextTooLong);
}

TEST(ProcessCommandLine, JoinsWithBlanksAndQuotesBlanks) {
  // A blank behind the colon puts the quotes around the value alone, a blank in front of it puts
  // them around the whole element, and an empty element becomes a pair of quotes.
  setLine({"pixorant", "-565", "my dir", "/HeaderType:T A", "/Odd name:x", "", "plain"});
  EXPECT_STREQ(processCommandLine(),
               "pixorant -565 \"my dir\" /HeaderType:\"T A\" \"/Odd name:x\" \"\" plain");
}

TEST(FindSwitch, TableOfCommandLines) {
  struct Case {
    std::vector<std::string> line;
    const char* name;
    // Counts the NUL: with 16 bytes a 15-character value fits and a 16-character one is cut to 15.
    size_t capacity;
    int result;
    const char* value;
  };
  const Case cases[] = {
      {{"p", "/HeaderType:T_IMAGE_INF"}, "HeaderType", 32, kResultOk, "T_IMAGE_INF"},
      {{"p", "/headertype:abc"}, "HeaderType", 32, kResultOk, "abc"},              /* names ignore case */
      {{"p", "/HeaderType"}, "HeaderType", 32, kResultNotFound, ""},               /* no colon */
      {{"p", "/HeaderType:"}, "HeaderType", 32, kResultOk, ""},                    /* empty value */
      {{"p", "x"}, "HeaderType", 32, kResultNotFound, ""},                         /* absent */
      {{"p", "/StrideAlign:4", "/StrideAlign:8"}, "StrideAlign", 20, kResultOk, "4"},
      {{"p", "/Header:1", "/HeaderType:2"}, "HeaderType", 32, kResultOk, "2"},     /* prefix is no match */
      {{"p", "/HeaderTypeX:1"}, "HeaderType", 32, kResultNotFound, ""},
      {{"p", "a/HeaderType:1"}, "HeaderType", 32, kResultNotFound, ""},            /* "/" inside a token */
      {{"p", "\"/HeaderType:1\""}, "HeaderType", 32, kResultNotFound, ""},         /* quoted token */
      {{"p", "/HeaderType:a b"}, "HeaderType", 32, kResultOk, "a b"},              /* quoted by the joiner */
      {{"p", "/W:\"/HeaderType:x\"", "/HeaderType:y"}, "HeaderType", 32, kResultOk, "y"},
      {{"p", "/HeaderType", "/HeaderType:z"}, "HeaderType", 32, kResultNotFound, ""}, /* first wins */
      {{"p", "/PremultipliedAlpha:123456789012345"}, "PremultipliedAlpha", 16, kResultOk,
       "123456789012345"},
      {{"p", "/PremultipliedAlpha:1234567890123456"}, "PremultipliedAlpha", 16, kResultTextTooLong,
       "123456789012345"},
  };
  for (const Case& c : cases) {
    // findSwitch takes no line as argument, so the line has to be set before each read.
    setLine(c.line);
    const SwitchRead read = readSwitch(c.name, c.capacity);
    EXPECT_EQ(read.result, c.result) << processCommandLine();
    EXPECT_EQ(read.value, c.value) << processCommandLine();
  }
}

TEST(FindSwitch, RawQuotesInTheLine) {
  /* Elements without blanks join unchanged, so they spell raw lines. */
  setLine({"p", "/HeaderType:\"abc", "def"});
  ASSERT_STREQ(processCommandLine(), "p /HeaderType:\"abc def");
  SwitchRead read = readSwitch("HeaderType", 32);
  EXPECT_EQ(read.result, kResultOk); /* no closing quote: the value runs to the end */
  EXPECT_EQ(read.value, "abc def");
  /* A closing quote ends the value; scanning goes on right after it. */
  setLine({"p", "/A:\"x", "y\"/HeaderType:no", "/HeaderType:q"});
  // The joined line is p /A:"x y"/HeaderType:no /HeaderType:q, so a switch is recognised straight
  // after a closing quote, with no blank between, and comes before the later one.
  read = readSwitch("HeaderType", 32);
  EXPECT_EQ(read.value, "no");
  /* A quoted token runs to its closing quote and on to the next blank. */
  setLine({"p", "\"a", "b\"/HeaderType:no", "/HeaderType:yes"});
  // Here the quote opens the token itself, so /HeaderType:no still belongs to the token "a b" and
  // is passed over.
  read = readSwitch("HeaderType", 32);
  EXPECT_EQ(read.value, "yes");
}

TEST(FindSwitch, CaseSensitiveNamesWhenAsked) {
  setLine({"p", "/width:5"});
  char buffer[20];
  // The second argument asks for an exact match of case, so "/width:5" is found as "width" but not
  // as "Width".
  EXPECT_EQ(findSwitch("Width", true, buffer, sizeof buffer), kResultNotFound);
  EXPECT_EQ(findSwitch("width", true, buffer, sizeof buffer), kResultOk);
}

TEST(FindIntSwitch, DecimalAndHexInThirtyTwoBits) {
  struct Case {
    const char* element;
    int result;
    // 77 is the value set before the call, and expecting it means the variable must stay untouched
    // when the switch is absent or its text is too long. Text that is no number still gives
    // kResultOk, with 0.
    int32_t value;
  };
  const Case cases[] = {
      {"/Width:0x20", kResultOk, 32},
      {"/width:0X20", kResultOk, 0}, /* decimal reading stops at the X */
      {"/Width:0xFFFFFFFF", kResultOk, -1},
      {"/Width:0x1FFFFFFFF", kResultOk, -1}, /* saturates like a 32-bit reader */
      {"/Width:-12abc", kResultOk, -12},
      {"/Width:+7", kResultOk, 7},
      {"/Width:abc", kResultOk, 0},
      {"/Width:99999999999", kResultOk, INT32_MAX},
      {"/Width:-99999999999", kResultOk, INT32_MIN},
      {"/Width:1234567890123456789", kResultOk, INT32_MAX}, /* 19 characters fit */
      {"/Width:12345678901234567890", kResultTextTooLong, 77},
      {"/Width", kResultNotFound, 77},
  };
  for (const Case& c : cases) {
    setLine({"p", c.element});
    int32_t value = 77;
    EXPECT_EQ(findIntSwitch("Width", false, value), c.result) << c.element;
    EXPECT_EQ(value, c.value) << c.element;
  }
}

// Blanks in front are skipped and reading stops at the first character that is no digit, so "0x10"
// gives 0 here, although findIntSwitch accepts the 0x prefix.
TEST(ParseDecimal, LeadingBlanksAndSign) {
  EXPECT_EQ(parseDecimal32("  70000"), 70000);
  EXPECT_EQ(parseDecimal32("0x10"), 0);
  EXPECT_EQ(parseDecimal32("-1"), -1);
  EXPECT_EQ(parseDecimal32(""), 0);
  EXPECT_EQ(parseDecimal32("-2147483648"), INT32_MIN);
}

TEST(LowerCase, CLocaleBytes) {
  // An array rather than a literal pointer, because the text is changed in place. The byte C4 lies
  // outside ASCII and must stay as it is.
  char text[] = "LITTLE\xC4z";
  EXPECT_STREQ(lowerCaseInPlace(text), "little\xC4z");
}

}  // namespace
