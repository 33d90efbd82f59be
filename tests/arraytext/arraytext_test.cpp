/* Array body writers: the printed items, line breaks and results of the
   run-record printers, the flagged-run coder and SRLE, and TextOut itself. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "arraytext/text_capture.h"
#include "run_records.h"
#include "simple_rle.h"
#include "text_out.h"

namespace {

using namespace text_capture;

// Runs each array writer on prepared input and compares the text it prints, character by
// character, with one spelled out from the expected bytes. capture() gives the writer a TextOut on
// a temporary file and returns what reached it; items() and eol() build the expected text. The
// count a writer returns is checked apart, through a variable the lambda fills, because capture()
// hands back only the text. The last tests turn to TextOut itself: its modes, large output, write
// errors and the tee.
std::string eol(int line) { return " /* end of line:" + std::to_string(line) + " */\n\t"; }

struct FlaggedCase {
  const char* name;
  // Picks printFlaggedRuns16, which prints a run's count in two bytes, over printFlaggedRuns8 with
  // its single count byte.
  bool sixteen;
  std::vector<uint32_t> values;
  // Pixels per line; the end-of-line comment follows a line only when it is full.
  uint32_t width;
  std::string expected;
  // Bytes printed as items; line-end comments do not count, so the run cut in two gives 5 + 5 =
  // 10.
  uint32_t result;
};

// One byte of a record is shifted right by one, which frees its bit 7 to mark a single pixel: bits
// 16-23 in the 8-bit form, bits 24-31 in the 16-bit form. So 0x00FF8040 twice gives 00, FF >> 1 =
// 7f, 80, 40 and the count 02, while a lone 0x00010203 gives 00, 00 | 80 = 80, 02, 03 and no
// count.
TEST(FlaggedRuns, PrintsRecordsAndLineEnds) {
  const std::vector<FlaggedCase> cases = {
      {"rgb888 run and single", false, {0x00FF8040, 0x00FF8040, 0x00010203}, 3,
       items({0x00, 0x7f, 0x80, 0x40, 0x02, 0x00, 0x80, 0x02, 0x03}) + eol(1), 9},
      {"argb8888 run and single", true, {0xFFFF8040, 0xFFFF8040, 0x80010203}, 3,
       items({0x7f, 0xff, 0x80, 0x40, 0x00, 0x02, 0xc0, 0x01, 0x02, 0x03}) + eol(1), 10},
      /* A run never continues across a line end. */
      {"run cut at line end", false, {0x00102030, 0x00102030, 0x00102030, 0x00102030}, 2,
       items({0x00, 0x08, 0x20, 0x30, 0x02}) + eol(1) + items({0x00, 0x08, 0x20, 0x30, 0x02}) +
           eol(2),
       10},
      /* Bit 16 is not printed by the 8-bit writer: still two records. */
      {"unprinted bit 16", false, {0x00010000, 0x00000000}, 2,
       items({0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}) + eol(1), 8},
      {"unprinted bit 24", true, {0x01000000, 0x00000000}, 2,
       items({0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}) + eol(1), 8},
      /* A last line shorter than the width keeps its run. */
      {"short last line", false, {0x00000005, 0x00000005, 0x00000007}, 2,
       items({0x00, 0x00, 0x00, 0x05, 0x02}) + eol(1) + items({0x00, 0x80, 0x00, 0x07}), 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes pixels = samples32(c.values);
    uint32_t result = 0;
    std::string text = capture([&](TextOut& out) {
      result = c.sixteen ? printFlaggedRuns16(pixels.data(), pixels.size(), c.width, out)
                         : printFlaggedRuns8(pixels.data(), pixels.size(), c.width, out);
    });
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(result, c.result);
  }
}

// Each input is one line as wide as the whole buffer, so only the count's limit can cut the run.
// 256 pixels give a run of 255 and one left over, written as a single; 300 give 255 and 45.
TEST(FlaggedRuns, SplitsRunsAtTheLargestCount) {
  /* 0x00232233: bits 17-23 print as 0x11, with the single flag 0x91. */
  struct Case {
    uint32_t count;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {255, items({0x00, 0x11, 0x22, 0x33, 0xff}) + eol(1)},
      {256, items({0x00, 0x11, 0x22, 0x33, 0xff, 0x00, 0x91, 0x22, 0x33}) + eol(1)},
      {300, items({0x00, 0x11, 0x22, 0x33, 0xff, 0x00, 0x11, 0x22, 0x33, 45}) + eol(1)},
  };
  for (const auto& c : cases) {
    Bytes pixels = samples32(std::vector<uint32_t>(c.count, 0x00232233));
    std::string text =
        capture([&](TextOut& out) { printFlaggedRuns8(pixels.data(), pixels.size(), c.count, out); });
    EXPECT_EQ(text, c.expected) << c.count;
  }

  // One pixel more than two count bytes can hold: a run of 65535 (ff ff), then a single. 0xFE >> 1
  // is 0x7f, flagged 0xff, and the result is 4 + 2 + 4 = 10.
  Bytes pixels = samples32(std::vector<uint32_t>(65536, 0xFE123456));
  uint32_t result = 0;
  std::string text = capture(
      [&](TextOut& out) { result = printFlaggedRuns16(pixels.data(), pixels.size(), 65536, out); });
  EXPECT_EQ(text, items({0x7f, 0x12, 0x34, 0x56, 0xff, 0xff, 0xff, 0x12, 0x34, 0x56}) + eol(1));
  EXPECT_EQ(result, 10u);
}

TEST(FlaggedRuns, ShortBufferPrintsNothing) {
  // Three bytes hold no whole four-byte sample, so neither a record nor a line end comes out.
  Bytes pixels = {1, 2, 3};
  std::string text =
      capture([&](TextOut& out) { EXPECT_EQ(printFlaggedRuns8(pixels.data(), 3, 1, out), 0u); });
  EXPECT_EQ(text, "");
}

TEST(RunRecords, ReordersSamplesByByteOrder) {
  using Printer = uint32_t (*)(const uint8_t*, uint32_t, TextOut&, int, int);
  // The 8-bit printer has no byte order to choose; the wrapper drops that argument so that one
  // table can hold all four printers.
  const Printer print8 = [](const uint8_t* s, uint32_t n, TextOut& out, int l, int) {
    return printRunRecords8(s, n, out, l);
  };
  /* V = 0x11223344 stored as 22 11 44 33, counts 00 05 as they stand. */
  const Bytes record32 = {0x22, 0x11, 0x44, 0x33, 0x00, 0x05};
  /* 0x00AABBCC stored as AA 00 CC BB, one count byte. */
  const Bytes record24 = {0xAA, 0x00, 0xCC, 0xBB, 0x07};
  const Bytes record16 = {0x1F, 0xF8, 0x01, 0x02};
  const Bytes record8 = {0x80, 0x00, 0x00, 0x09};
  struct Case {
    const char* name;
    Printer print;
    // Refers to the records above, which must outlive the table.
    const Bytes& stream;
    int countBytes;
    int byteOrder;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"32 big", printRunRecords32, record32, 2, 0, {0x11, 0x22, 0x33, 0x44, 0x00, 0x05}},
      {"32 little", printRunRecords32, record32, 2, 1, {0x44, 0x33, 0x22, 0x11, 0x00, 0x05}},
      {"24 big", printRunRecords24, record24, 1, 0, {0xAA, 0xBB, 0xCC, 0x07}},
      {"24 little", printRunRecords24, record24, 1, 1, {0xCC, 0xBB, 0xAA, 0x07}},
      {"16 big", printRunRecords16, record16, 2, 0, {0xF8, 0x1F, 0x01, 0x02}},
      {"16 little", printRunRecords16, record16, 2, 1, {0x1F, 0xF8, 0x01, 0x02}},
      {"8", print8, record8, 3, 0, {0x80, 0x00, 0x00, 0x09}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t consumed = 0;
    std::string text = capture([&](TextOut& out) {
      consumed = c.print(c.stream.data(), static_cast<uint32_t>(c.stream.size()), out,
                         c.countBytes, c.byteOrder);
    });
    EXPECT_EQ(text, items(c.expected));
    // Counts stored bytes, not printed ones: a 24-bit record takes five bytes and prints four, as
    // its 00 byte is left out.
    EXPECT_EQ(consumed, c.stream.size());
  }
}

// The break comes with the tenth record, not before the eleventh, so 10 records already end in one
// and 20 hold two.
TEST(RunRecords, BreaksLineAfterEveryTenthRecord) {
  for (uint32_t records : {10u, 11u, 20u}) {
    Bytes stream;
    std::string expected;
    for (uint32_t r = 0; r < records; ++r) {
      stream.push_back(static_cast<uint8_t>(r));
      stream.push_back(1);
      expected += items({static_cast<uint8_t>(r), 1});
      if ((r + 1) % 10 == 0) expected += "\n\t";
    }
    uint32_t consumed = 0;
    std::string text = capture(
        [&](TextOut& out) { consumed = printRunRecords8(stream.data(), stream.size(), out, 1); });
    EXPECT_EQ(text, expected) << records;
    EXPECT_EQ(consumed, stream.size());
  }
}

// A 16-bit sample with one count byte makes a record of 3 bytes, so 7 bytes hold two records and
// the last byte, 07, stays unread; the result 6 tells where reading stopped.
TEST(RunRecords, StopsBeforeATrailingPartialRecord) {
  const Bytes stream = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  uint32_t consumed = 0;
  std::string text = capture(
      [&](TextOut& out) { consumed = printRunRecords16(stream.data(), 7, out, 1, 0); });
  EXPECT_EQ(text, items({0x02, 0x01, 0x03, 0x05, 0x04, 0x06}));
  EXPECT_EQ(consumed, 6u);
}

struct SrleCase {
  const char* name;
  Bytes data;
  Bytes expected;
};

Bytes repeated(size_t n, uint8_t b) { return Bytes(n, b); }

Bytes allByteValues() {
  Bytes b;
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

// 256 different bytes do not fit one block of 255: ff and the values 00 to fe, then a block of
// one, 01 ff.
Bytes allByteValuesCoded() {
  Bytes b = {0xff};
  for (int i = 0; i < 255; ++i) b.push_back(static_cast<uint8_t>(i));
  b.push_back(0x01);
  b.push_back(0xff);
  return b;
}

/* Drops the "\r\n\t" breaks, which depend on the carried item counter. */
std::string withoutBreaks(std::string text) {
  for (size_t at; (at = text.find("\r\n\t")) != std::string::npos;) text.erase(at, 3);
  return text;
}

// A block is a length and that many literals; a count of further copies of its last byte follows,
// then the next block. 41 41 41 42 43 becomes 01 41, 02 more, then 02 42 43, with no count at the
// end of the data. A count of ff is continued by another byte: 300 times 07 is 1 + 255 + 44 (2c),
// and 256 times needs a closing 00.
TEST(SimpleRle, CodesTheExampleData) {
  const std::vector<SrleCase> cases = {
      {"run then literals", {0x41, 0x41, 0x41, 0x42, 0x43}, {0x01, 0x41, 0x02, 0x02, 0x42, 0x43}},
      {"literals", {0x01, 0x02, 0x03}, {0x03, 0x01, 0x02, 0x03}},
      {"pair", {0x05, 0x05}, {0x01, 0x05, 0x01}},
      {"alternating", {0x09, 0x09, 0x01, 0x02, 0x02}, {0x01, 0x09, 0x01, 0x02, 0x01, 0x02, 0x01}},
      {"300 x 07", repeated(300, 0x07), {0x01, 0x07, 0xff, 0x2c}},
      {"256 x 07", repeated(256, 0x07), {0x01, 0x07, 0xff, 0x00}},
      {"00..ff", allByteValues(), allByteValuesCoded()},
      {"lone ff", {0xff}, {0x01, 0xff}},
      {"ff at the end", {0x01, 0xff}, {0x02, 0x01, 0xff}},
      /* A full literal block is followed by a literal block even when the
         next byte repeats its last one. */
      {"255 literals then repeat", [] {
         Bytes b = allByteValues();
         b.resize(255);
         b.push_back(0xfe);
         return b;
       }(),
       [] {
         Bytes b = {0xff};
         for (int i = 0; i < 255; ++i) b.push_back(static_cast<uint8_t>(i));
         b.push_back(0x01);
         b.push_back(0xfe);
         return b;
       }()},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, since the item counter in it carries over from call to call.
    SimpleRleState state;
    uint32_t result = 0;
    std::string text = capture(
        [&](TextOut& out) { result = writeSimpleRle(c.data.data(), c.data.size(), state, out); });
    EXPECT_EQ(withoutBreaks(text), items(c.expected));
    EXPECT_EQ(result, c.expected.size());
  }
}

// Starting at 99, the length byte 02 is the hundredth item and brings the break; the counter
// starts over and ends at 2 after the two literals.
TEST(SimpleRle, ItemCounterBreaksLinesAcrossArrays) {
  SimpleRleState nearlyFull{99};
  const Bytes data = {0x01, 0x02};
  std::string text = capture([&](TextOut& out) { writeSimpleRle(data.data(), 2, nearlyFull, out); });
  EXPECT_EQ(text, items({0x02}) + "\r\n\t" + items({0x01, 0x02}));
  EXPECT_EQ(nearlyFull.arrayItemCounter, 2);

  /* Two arrays of 60 items: the second breaks after its 40th item (60 + 40 = 100). */
  SimpleRleState line;
  // 59 different bytes give 60 items, the length byte included.
  const Bytes sixty = [] {
    Bytes b;
    for (int i = 0; i < 59; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  std::string first = capture([&](TextOut& out) { writeSimpleRle(sixty.data(), 59, line, out); });
  EXPECT_EQ(first.find("\r\n"), std::string::npos);
  std::string second = capture([&](TextOut& out) { writeSimpleRle(sixty.data(), 59, line, out); });
  // 40 items of six characters each, as in "0x00, ", stand before the break.
  EXPECT_EQ(second.find("\r\n\t"), 40u * 6);
}

TEST(TextOutWriter, TextModePrintsItemsAndText) {
  std::string text = capture([](TextOut& out) {
    out.text("static const unsigned char a[] = {\n");
    for (int b : {0x00, 0x0a, 0xff}) out.item(static_cast<uint8_t>(b));
    out.format(" /* end of line:%d */\n", 12);
  });
  EXPECT_EQ(text, "static const unsigned char a[] = {\n0x00, 0x0a, 0xff,  /* end of line:12 */\n");
}

TEST(TextOutWriter, BinaryModeWritesOnlyTheBytes) {
  std::string text = capture(
      [](TextOut& out) {
        out.text("dropped");
        out.item(0x00);
        out.format("%d", 5);
        out.item(0xff);
      },
      TextOut::Mode::kBinary);
  // The length is given because the first byte is zero and would end a C string.
  EXPECT_EQ(text, std::string("\x00\xff", 2));
}

TEST(TextOutWriter, LargeOutputCrossesTheBufferIntact) {
  const Bytes data = [] {
    Bytes b;
    // Steps of 7 modulo 256 run through all byte values before repeating, so a lost or doubled
    // piece shows in the comparison.
    for (int i = 0; i < 50000; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    return b;
  }();
  std::string text = capture([&](TextOut& out) {
    for (uint8_t b : data) out.item(b);
    out.text(std::string(70000, 'x'));
  });
  EXPECT_EQ(text, items(data) + std::string(70000, 'x'));
}

TEST(TextOutWriter, FirstWriteErrorSticks) {
  // Linux's /dev/full can be opened, but writes to it fail for lack of space.
  FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  {
    TextOut out(full, TextOut::Mode::kText);
    out.text("lost");
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    out.item(0x01);
    EXPECT_FALSE(out.flush());
    // More output after the error must neither clear it nor let a later flush succeed.
    for (int i = 0; i < 100000; ++i) out.item(0x02);
    EXPECT_TRUE(out.failed());
    EXPECT_FALSE(out.flush());
  }
  std::fclose(full);

}

/* Without a stream the output only goes to the tee: the sizes of a layout
   without a file. */
TEST(TextOutWriter, WithoutAStreamOnlyTheTeeSeesTheOutput) {
  struct Collect final : TextTee {
    std::string seen;
    void take(std::string_view piece) override { seen += piece; }
  } tee;
  // In binary mode the tee gets raw bytes, here 01 FE, and flush succeeds with no stream to fail.
  TextOut detached(nullptr, TextOut::Mode::kBinary, &tee);
  detached.item(0x01);
  detached.item(0xFE);
  EXPECT_TRUE(detached.flush());
  EXPECT_FALSE(detached.failed());
  EXPECT_EQ(tee.seen, std::string("\x01\xFE", 2));
}

}  // namespace
