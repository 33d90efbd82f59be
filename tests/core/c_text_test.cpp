/* Generated C source: exact text of the arrays and records, the coder rows,
   the A8 alpha plane, the header file and the refusals. */
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "output_fixture.h"

namespace {

using namespace output_test;
using text_capture::capture;
using text_capture::items;
using text_capture::samples32;

using CSource = ScratchDirectory;

// The row comment that closes a printed row, with rows counted from 1. It starts with a space and
// ends the text line, so it is appended straight after items() of that row.
std::string eol(int line) { return " /* end of line:" + std::to_string(line) + " */\n"; }

// Stores a value low byte first: 0xF800 becomes 00 F8. With byteOrder 0 the tests expect f8 00 in
// the text, with byteOrder 1 the stored order 00 f8, so the two orders cannot be confused.
Bytes le16(std::initializer_list<uint16_t> values) {
  Bytes bytes;
  for (uint16_t v : values) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

/* The array body between "<name>[] = {" and its closing "};". */
std::string arrayText(const std::string& source, const std::string& name) {
  // The text returned begins right after the brace, so the newline (and the tab of a compressed
  // image) belongs to it and expected bodies start with "\n". A missing array gives "", which no
  // such body equals.
  const size_t head = source.find(name + "[] = {");
  if (head == std::string::npos) return "";
  const size_t start = source.find('{', head) + 1;
  return source.substr(start, source.find("};", start) - start);
}

// Compares the whole file byte for byte, so the mixed line endings count: the include line ends in
// CR LF, the rest in LF. The record of an uncompressed image keeps its last four words behind the
// #ifdef: image bytes 8, alpha bytes 0, their sum 8, and the checksum. Compressed records, as for
// code 52 below, print these words on the same line with no #ifdef.
TEST_F(CSource, PlainRgb565TwoByTwo) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  setImage(job, kFormat565, 2, 2, 2, 4, le16({0xF800, 0x07E0, 0x001F, 0xFFFF}));
  // Handed in and printed as it stands. The value fits the pixels: f8 + 00 + 07 + e0 + 00 + 1f +
  // ff + ff = 1020 = 0x3FC.
  job.facts.checksum = 0x3FC;
  std::string text;
  // Starts at -1 so that a writer that was not run cannot pass for success, which is 0.
  int code = -1;
  text = capture([&](TextOut& out) { code = emitSource(job, codeOf("1"), out); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text,
            "#include\t\"include_c.h\"\r\n"
            "/* This data created from a.bmp file by Pixorant. */\n"
            "/* The size of this image is 2 x 2 */\n\n"
            "static const unsigned char image_a[] = {\n" +
                items({0xf8, 0x00, 0x07, 0xe0}) + eol(1) + items({0x00, 0x1f, 0xff, 0xff}) +
                eol(2) +
                "};\n"
                "\n/* image information */\n"
                "const T_IMAGE_INF img_inf_a = {\n"
                "    0, image_a, NULL, 0x0002, 0x0002, 0x00, 0x00, 0x00000000,\n"
                "#ifdef  T_IMAGE_INF_VERSION\n"
                "    0x00000008, 0x00000000, 0x00000008, 0x000003fc\n"
                "#endif\n"
                "};\n");
  EXPECT_EQ(job.facts.imageDataSize, 8);
  EXPECT_EQ(core::recordDeclaration(job.layout), "extern const T_IMAGE_INF img_inf_a ;\r\n");
}

// The count of ten restarts with the row: a row of 25 breaks after 10 and 20 values and ends with
// its row comment at 25, and the next row breaks at its own tenth value, not at the 30th of the
// image.
TEST_F(CSource, SixteenBitRowBreaksAfterTenValues) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  Bytes pixels;
  for (int i = 0; i < 50; ++i) pixels.push_back(static_cast<uint8_t>(i)), pixels.push_back(0);
  setImage(job, kFormat565, 25, 2, 25, 50, pixels);
  job.layout.byteOrder = 1;
  std::string text = capture([&](TextOut& out) { writePlainImage(job, out); });
  std::string expected = "static const unsigned char image_a[] = {\n";
  for (int i = 0; i < 50; ++i) {
    expected += items({static_cast<uint8_t>(i), 0});
    // Position in the row from 1: i = 24 gives 25, the row's end, and i = 25 gives 1 again. The
    // row's end is tested first, as it prints the row comment in place of a bare line break.
    const int inRow = i % 25 + 1;
    if (inRow == 25) {
      expected += eol(i / 25 + 1);
    } else if (inRow % 10 == 0) {
      expected += "\n";
    }
  }
  EXPECT_EQ(text, expected + "};\n");
  EXPECT_EQ(job.facts.imageDataSize, 100);
}

// One image of a single row. body is the array text without its leading newline; size is the
// expected imageDataSize, which counts printed bytes, not stored ones: two 888_A samples take 8
// bytes in the buffer but print 6, as the top byte is dropped.
struct PlainCase {
  const char* name;
  int32_t format;
  int32_t width;
  int32_t rowUnits;
  int32_t rowBytes;
  int32_t byteOrder;
  Bytes pixels;
  std::string body;
  int32_t size;
};

// byteOrder turns the bytes within a sample, not the samples: 0x11223344 prints 11 22 33 44 or 44
// 33 22 11. The 422 and A4 rows expect their bytes as stored; the A4 row of width 5 is padded to 6
// units, two to a byte, hence 3 bytes.
TEST_F(CSource, PlainUnitOrdersPerGroup) {
  const Bytes argb = samples32({0x11223344, 0xAABBCCDD});
  const std::vector<PlainCase> cases = {
      {"8888 big", kFormat8888, 2, 2, 8, 0, argb,
       items({0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd}) + eol(1), 8},
      {"8888 little", kFormat8888, 2, 2, 8, 1, argb,
       items({0x44, 0x33, 0x22, 0x11, 0xdd, 0xcc, 0xbb, 0xaa}) + eol(1), 8},
      {"888_A big", kFormat888A, 2, 2, 8, 0, argb,
       items({0x22, 0x33, 0x44, 0xbb, 0xcc, 0xdd}) + eol(1), 6},
      {"888_A little", kFormat888A, 2, 2, 8, 1, argb,
       items({0x44, 0x33, 0x22, 0xdd, 0xcc, 0xbb}) + eol(1), 6},
      {"422 as stored", kFormat422, 2, 2, 4, 0, {0x10, 0x20, 0x30, 0x40},
       items({0x10, 0x20, 0x30, 0x40}) + eol(1), 4},
      {"A4 rows", kFormatA4, 5, 6, 3, 0, {1, 2, 3},
       items({1, 2, 3}) + eol(1), 3},
      /* StrideAlign padding: rows hold rowUnits values, the padding included. */
      {"565 padded", kFormat565, 3, 4, 8, 0, le16({1, 2, 3, 0}),
       items({0, 1, 0, 2, 0, 3, 0, 0}) + eol(1), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputJob job;
    setName(job, "a.bmp", "a");
    setImage(job, c.format, c.width, 1, c.rowUnits, c.rowBytes, c.pixels);
    job.layout.byteOrder = c.byteOrder;
    int code = -1;
    std::string text = capture([&](TextOut& out) { code = writePlainImage(job, out); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(arrayText(text, "image_a"), "\n" + c.body);
    EXPECT_EQ(job.facts.imageDataSize, c.size);
  }
}

TEST_F(CSource, PlainPaletteEntriesAndIndexRows) {
  /* "-32PAL2", width 10: two index bytes per row (8 pixels per byte). */
  OutputJob job;
  setName(job, "p.bmp", "p");
  // Two palette entries of four bytes, then two rows of two index bytes. byteOrder 1 reverses the
  // entries (FF 10 20 30 prints 30 20 10 ff) but leaves the index bytes alone. The size covers
  // both parts: 8 + 4 = 12. The last argument of setImage, 4, is the length of the index part.
  Bytes pixels = {0xFF, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xA0, 0xA1, 0xB0, 0xB1};
  setImage(job, kFormat32Pal2, 10, 2, 10, 2, pixels, 4);
  job.layout.byteOrder = 1;
  std::string text = capture([&](TextOut& out) { writePlainImage(job, out); });
  EXPECT_EQ(arrayText(text, "image_p"),
            "\n" + items({0x30, 0x20, 0x10, 0xff}) + " /* palet of index:0 */\n" +
                items({0x60, 0x50, 0x40, 0xff}) + " /* palet of index:1 */\n" +
                items({0xa0, 0xa1}) + eol(1) + items({0xb0, 0xb1}) + eol(2));
  EXPECT_EQ(job.facts.imageDataSize, 12);

  /* "-16PAL256": RGB565 entries in the byte order, no break after ten indices. */
  OutputJob wide;
  setName(wide, "w.bmp", "w");
  Bytes table;
  // Entry k is stored as k, E0, that is 0xE000 + k low byte first. byteOrder is left unset here,
  // so entry 5 is expected as e0 05, high byte first.
  for (int k = 0; k < 256; ++k) table.push_back(static_cast<uint8_t>(k)), table.push_back(0xE0);
  Bytes indices(12);
  for (int i = 0; i < 12; ++i) indices[i] = static_cast<uint8_t>(i);
  table.insert(table.end(), indices.begin(), indices.end());
  setImage(wide, kFormat16Pal256, 12, 1, 12, 12, table, 12);
  std::string wideText = capture([&](TextOut& out) { writePlainImage(wide, out); });
  EXPECT_NE(wideText.find(items({0xe0, 0x05}) + " /* palet of index:5 */\n"), std::string::npos);
  // Ties three things together: the last palette entry, the twelve indices on one line directly
  // after it, and the end of the array, so a break after ten indices or a stray item would make
  // the search fail.
  EXPECT_NE(wideText.find(" /* palet of index:255 */\n" + items(indices) + eol(1) + "};\n"),
            std::string::npos);
  EXPECT_EQ(wide.facts.imageDataSize, 512 + 12);
}

// Image runs stop at the end of a row. Six equal pixels 0x1234 in rows of four print as a run of 4
// and a run of 2, then 0xABCD twice: three records of two sample bytes and one count byte, 9
// bytes. The alpha plane gives three records of two bytes, 6. The record then holds 9, 6 and their
// sum 15 (0x0f).
TEST_F(CSource, BothPlanesCompressedCode52) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  setImage(job, kFormat8565, 4, 2, 4, 8,
           le16({0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0xABCD, 0xABCD}));
  setAlpha(job, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80});
  job.facts.checksum = 0x1234;
  std::string text = capture([&](TextOut& out) { EXPECT_EQ(emitSource(job, codeOf("52"), out), 0); });
  EXPECT_NE(text.find("static const unsigned char image_a[] = {\n\t" +
                      items({0x12, 0x34, 0x04, 0x12, 0x34, 0x02, 0xab, 0xcd, 0x02}) +
                      "\n};\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n/* This is alpha channel for above image */\n"
                      "static const char alpha_a[] = {\n" +
                      items({0xff, 0x04, 0x00, 0x02, 0x80, 0x02}) + "\n};\n"),
            std::string::npos);
  EXPECT_NE(text.find("    0, image_a, alpha_a, 0x0004, 0x0002, 0x04, 0x01, 0x00000000, "
                      "0x00000009, 0x00000006, 0x0000000f, 0x00001234\n};\n"),
            std::string::npos);
  EXPECT_EQ(job.facts.countBytes, 1);
  // A percentage of the image plane alone: 9 printed bytes for 16 stored ones, 56.25. The alpha
  // bytes do not enter it.
  EXPECT_FLOAT_EQ(job.facts.compressionRatio, 9.0f / 16.0f * 100.0f);
}

// With an alpha-only code no image array is written, the record's image pointer is NULL and its
// image size 0, though the job holds an image. The image still supplies the format (0x13), and
// layout.colour is printed in the word after the compression flag.
TEST_F(CSource, AlphaOnlyCode22WithColourFormat) {
  OutputJob job;
  setName(job, "c.bmp", "c");
  setImage(job, kFormat888C, 3, 1, 3, 12, Bytes(12, 0));
  setAlpha(job, {7, 7, 9});
  job.layout.colour = 0x11170;
  std::string text = capture([&](TextOut& out) { EXPECT_EQ(emitSource(job, codeOf("22"), out), 0); });
  EXPECT_EQ(text.find("image_c[]"), std::string::npos);
  EXPECT_NE(text.find("static const char alpha_c[] = {\n" + items({7, 2, 9, 1}) + "\n};\n"),
            std::string::npos);
  EXPECT_NE(text.find("    0, NULL, alpha_c, 0x0003, 0x0001, 0x13, 0x01, 0x00011170, "
                      "0x00000000, 0x00000004, 0x00000004, 0x00000000\n"),
            std::string::npos);
  EXPECT_EQ(job.facts.compressionRatio, 0.0f);
}

// Code 32 codes the image but prints the alpha plane as plain rows, with row comments. Three equal
// pixels in rows of two give counts 2 and 1, then 1 for the last pixel: three records of 3 + 1
// bytes, 12 in all. The ratio is expected to stay 0 for this format, unlike with code 52.
TEST_F(CSource, Rgb888WithAlphaCode32PrintsThreeSampleBytes) {
  OutputJob job;
  setName(job, "r.bmp", "r");
  setImage(job, kFormat888A, 2, 2, 2, 8, samples32({0x112233, 0x112233, 0x112233, 0x445566}));
  setAlpha(job, {1, 2, 3, 4});
  job.layout.byteOrder = 1;
  std::string text = capture([&](TextOut& out) { EXPECT_EQ(emitSource(job, codeOf("32"), out), 0); });
  EXPECT_EQ(arrayText(text, "image_r"),
            "\n\t" + items({0x33, 0x22, 0x11, 2, 0x33, 0x22, 0x11, 1, 0x66, 0x55, 0x44, 1}) + "\n");
  EXPECT_EQ(job.facts.imageDataSize, 12);
  EXPECT_EQ(arrayText(text, "alpha_r"), "\n" + items({1, 2}) + eol(1) + items({3, 4}) + eol(2));
  EXPECT_NE(text.find("    0, image_r, alpha_r, 0x0002, 0x0002, 0x12, 0x01, 0x00000000, "
                      "0x0000000c, 0x00000004, 0x00000010, 0x00000000\n"),
            std::string::npos);
  EXPECT_EQ(job.facts.compressionRatio, 0.0f);
}

TEST_F(CSource, SimpleRleRunsOverPaletteTableAndIndices) {
  OutputJob job;
  setName(job, "p.bmp", "p");
  Bytes pixels;
  // Sixteen entries of four bytes make 64; with the two index bytes the coder gets 66 bytes as one
  // stream, the length given to writeSimpleRle below. Table and indices are not coded apart, and
  // no palette comments are printed.
  for (int k = 0; k < 16; ++k) {
    pixels.insert(pixels.end(), {0xFF, static_cast<uint8_t>(k), 0, 0});
  }
  pixels.insert(pixels.end(), {0x01, 0x23});
  setImage(job, kFormat32Pal16, 4, 1, 4, 2, pixels, 2);
  job.facts.countBytes = 0;
  std::string text =
      capture([&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf("11"), out), 0); });
  // It must be the same object in both reference calls below: the first leaves it where one array
  // ends, and the second continues from there.
  SimpleRleState reference;  /* runs on like the writer's */
  uint32_t expectedItems = 0;
  std::string expected =
      capture([&](TextOut& out) { expectedItems = writeSimpleRle(pixels.data(), 66, reference, out); });
  EXPECT_EQ(text, "static const unsigned char image_p[] = {\n\t" + expected + "\n};\n");
  EXPECT_EQ(job.facts.imageDataSize, static_cast<int32_t>(expectedItems));
  EXPECT_EQ(job.facts.countBytes, 0);
  EXPECT_EQ(job.facts.compressionRatio, 0.0f);

  /* A state the caller hands in runs its line count on from array to array
     (the batch run: across the files of one directory). */
  SimpleRleState line;
  // The job keeps a pointer, so the state has to outlive the writer calls. The first call starts
  // from a fresh state and brings line to the point where reference already stands; the second is
  // the one compared.
  job.layout.srleState = &line;
  capture([&](TextOut& out) { writeCompressedImage(job, codeOf("11"), out); });
  // An assertion rather than an expectation, since the comparison below means nothing unless both
  // states stand at the same item. The counter is expected to wrap at 100.
  ASSERT_EQ(line.arrayItemCounter, expectedItems % 100);
  std::string second =
      capture([&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf("11"), out), 0); });
  std::string continued = capture([&](TextOut& out) { writeSimpleRle(pixels.data(), 66, reference, out); });
  // Guards the test itself: if the first array ended exactly on a line break, a continued count
  // and a fresh one would print the same text, and the last check would prove nothing.
  EXPECT_NE(continued, expected);  /* a line break elsewhere */
  EXPECT_EQ(second, "static const unsigned char image_p[] = {\n\t" + continued + "\n};\n");
}

// In the expected bytes a set 0x80 in the second byte marks a single pixel with no count byte;
// when it is clear, a count follows. Row one is a run of 2 (5 bytes), a single (4) and the padding
// unit as a single (4); row two is a run of 3 (5) and the padding (4). That makes 13 + 9 = 22. The
// padding is coded like a pixel, so dropping it would shorten both rows.
TEST_F(CSource, FlaggedRunsKeepTheLastRunOfPaddedRows) {
  /* "-888" width 3 with StrideAlign: rows of 4 units, the last one padding. */
  OutputJob job;
  setName(job, "f.bmp", "f");
  setImage(job, kFormat888, 3, 2, 4, 16,
           samples32({0x0A0B0C, 0x0A0B0C, 0x010203, 0, 0x010203, 0x010203, 0x010203, 0}));
  std::string text =
      capture([&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf("16"), out), 0); });
  EXPECT_EQ(arrayText(text, "image_f"),
            "\n\t" + items({0x00, 0x05, 0x0b, 0x0c, 2, 0x00, 0x80, 0x02, 0x03, 0, 0x80, 0, 0}) +
                " /* end of line:1 */\n\t" +
                items({0x00, 0x00, 0x02, 0x03, 3, 0, 0x80, 0, 0}) + " /* end of line:2 */\n\t\n");
  EXPECT_EQ(job.facts.imageDataSize, 22);
}

// Walks the table of format and code pairs. The last digit sets the width of the count: 12 to 15
// give 1 to 4 bytes. A record is the printed sample plus the count, so 565 with 13 is 2 + 2 = 4
// and 888_A with 12 is 3 + 1 = 4.
TEST_F(CSource, EveryCompressedRowPicksItsCoder) {
  struct Row {
    int32_t format;
    const char* code;
    int32_t countBytes;
    uint32_t recordBytes; /* printed bytes per record of a uniform image */
  };
  const Row rows[] = {
      {kFormat565, "12", 1, 3},   {kFormat565, "13", 2, 4},   {kFormat888, "12", 1, 5},
      {kFormat888, "14", 3, 7},   {kFormat666, "12", 1, 5},   {kFormat6666, "14", 3, 7},
      {kFormat8888, "13", 2, 6},  {kFormat8888, "15", 4, 8},  {kFormat888A8, "13", 2, 6},
      {kFormat888A8, "15", 4, 8}, {kFormat888A, "12", 1, 4},  {kFormat8565, "12", 1, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("format ") + std::to_string(row.format) + " code " + row.code);
    OutputJob job;
    setName(job, "u.bmp", "u");
    // Four units fill 16 bytes in the 32-bit group and 8 bytes in the others. As all bytes are
    // equal, the row is one run and exactly one record is printed.
    const bool wide = formatInfo(row.format)->group == kGroup32BitUnit;
    setImage(job, row.format, 4, 1, 4, wide ? 16 : 8, Bytes(wide ? 16 : 8, 0x5A));
    std::string text = capture(
        [&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf(row.code), out), 0); });
    EXPECT_EQ(job.facts.countBytes, row.countBytes);
    EXPECT_EQ(job.facts.imageDataSize, static_cast<int32_t>(row.recordBytes));
    // Newline and tab in front, six characters for a printed byte, and the newline before the
    // closing brace: a 3-byte record gives 2 + 18 + 1 = 21.
    EXPECT_EQ(arrayText(text, "image_u").size(), 2 + 6 * row.recordBytes + 1);
  }
}

// Status 1 reports a pair that has no coder: 565 takes neither 3- and 4-byte counts nor the simple
// coder, and 8888 has no flagged runs. The 16-byte buffer holds four units of either format, so
// the refusals do not come from a short plane.
TEST_F(CSource, RefusesPairingsWithoutACoder) {
  for (const auto& [format, code] : std::vector<std::pair<int32_t, const char*>>{
           {kFormat565, "14"}, {kFormat565, "15"}, {kFormat565, "11"}, {kFormat8888, "16"}}) {
    OutputJob job;
    setName(job, "u.bmp", "u");
    setImage(job, format, 4, 1, 4, 16, Bytes(16, 1));
    capture([&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf(code), out), 1); });
  }
}

// An A8 image has no colour plane: its samples go out as the alpha array, the record's image
// pointer is NULL, and the size is reported in alphaDataSize. Plain and compressed codes both take
// this way.
TEST_F(CSource, A8PlaneServesTheAlphaArrays) {
  OutputJob job;
  setName(job, "m.bmp", "m");
  /* rowBytes 3 (width 3), two rows. */
  setImage(job, kFormatA8, 3, 2, 3, 3, {0x10, 0x10, 0x10, 0x20, 0x20, 0x30});
  std::string plain =
      capture([&](TextOut& out) { EXPECT_EQ(emitSource(job, codeOf("2"), out), 0); });
  EXPECT_EQ(plain.find("image_m[]"), std::string::npos);
  EXPECT_EQ(arrayText(plain, "alpha_m"),
            "\n" + items({0x10, 0x10, 0x10}) + eol(1) + items({0x20, 0x20, 0x30}) + eol(2));
  EXPECT_EQ(job.facts.alphaDataSize, 6);
  EXPECT_NE(plain.find("    0, NULL, alpha_m, 0x0003, 0x0002, 0x14, 0x00, 0x00000000,\n"),
            std::string::npos);

  struct Coded {
    const char* code;
    Bytes stream;
  };
  // Same plane, two count widths. Code 24 writes a three-byte count with the high byte first, so a
  // run of 3 is 0, 0, 3, and the stream grows from 6 to 12 bytes.
  for (const Coded& c : {Coded{"22", {0x10, 3, 0x20, 2, 0x30, 1}},
                         Coded{"24", {0x10, 0, 0, 3, 0x20, 0, 0, 2, 0x30, 0, 0, 1}}}) {
    OutputJob coded;
    setName(coded, "m.bmp", "m");
    setImage(coded, kFormatA8, 3, 2, 3, 3, {0x10, 0x10, 0x10, 0x20, 0x20, 0x30});
    std::string text =
        capture([&](TextOut& out) { EXPECT_EQ(emitSource(coded, codeOf(c.code), out), 0); });
    EXPECT_EQ(arrayText(text, "alpha_m"), "\n" + items(c.stream) + "\n") << c.code;
    EXPECT_EQ(coded.facts.alphaDataSize, static_cast<int32_t>(c.stream.size()));
  }
}

// The coders with a plain count field return 1 for a plane of one pixel, image and alpha alike,
// while the two other kinds accept it. A change to the shared size checks has to keep this
// difference.
TEST_F(CSource, OnePixelPlanesAreRefused) {
  OutputJob job;
  setName(job, "o.bmp", "o");
  setImage(job, kFormat8565, 1, 1, 1, 2, le16({0x1234}));
  setAlpha(job, {0x80});
  capture([&](TextOut& out) {
    EXPECT_EQ(writeCompressedImage(job, codeOf("12"), out), 1);
    EXPECT_EQ(writeCompressedAlpha(job, codeOf("22"), out), 1);
  });
  /* SRLE and flagged runs of one pixel are not empty. */
  OutputJob single;
  setName(single, "o.bmp", "o");
  setImage(single, kFormat888, 1, 1, 1, 4, samples32({0x123456}));
  capture([&](TextOut& out) {
    EXPECT_EQ(writeCompressedImage(single, codeOf("11"), out), 0);
    EXPECT_EQ(writeCompressedImage(single, codeOf("16"), out), 0);
  });
}

TEST_F(CSource, EncoderCapacityOverflowIsRefusedBeforeAllocating) {
  OutputJob job;
  setName(job, "h.bmp", "h");
  setImage(job, kFormat888, 4, 1, 4, 16, Bytes(16, 0));
  /* 7 x 0x30000000 does not fit 32 bits; nothing is read past the buffer. */
  job.planes.convertedSize = 0x30000000;
  job.planes.imageSize = 0x30000000;
  capture([&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf("14"), out), 1); });
  /* A plane larger than its buffer is refused, not read past. */
  job.planes.convertedSize = 64;
  job.planes.imageSize = 16;
  capture([&](TextOut& out) { EXPECT_EQ(writeCompressedImage(job, codeOf("12"), out), 1); });
  // 0x10000 rows of 0x10000 units are 2^32 units, which would wrap to 0 in 32 bits and look like
  // an empty image. The plain writer has to return 1 instead.
  job.planes.height = 0x10000;
  job.planes.geometry.rowUnits = 0x10000;
  capture([&](TextOut& out) { EXPECT_EQ(writePlainImage(job, out), 1); });
}

// The name is changed in the C identifiers but stays as it was in the preamble comment. Since "-"
// and " " both become "_", different names can end in the same identifier: "my-logo 2" and "my
// logo-2" both give my_logo_2.
TEST_F(CSource, IdentifierReplacesBytesOutsideCNames) {
  OutputJob job;
  setName(job, "my-logo 2.bmp", "my-logo 2");
  setImage(job, kFormat565, 1, 1, 1, 2, le16({0x0001}));
  std::string text = capture([&](TextOut& out) { EXPECT_EQ(emitSource(job, codeOf("1"), out), 0); });
  EXPECT_EQ(core::cIdentifier("my-logo 2"), "my_logo_2");
  EXPECT_NE(text.find("from my-logo 2.bmp file"), std::string::npos);
  EXPECT_NE(text.find("static const unsigned char image_my_logo_2[] = {\n"), std::string::npos);
  EXPECT_NE(text.find("const T_IMAGE_INF img_inf_my_logo_2 = {\n    0, image_my_logo_2, NULL"),
            std::string::npos);
  EXPECT_EQ(core::recordDeclaration(job.layout),
            "extern const T_IMAGE_INF img_inf_my_logo_2 ;\r\n");
}

/* The input's name is printed inside the preamble's comment: a "*" that
   would close it, directly or through line splices, is broken up; every
   other name prints as it is. */
TEST_F(CSource, NameCannotCloseThePreambleComment) {
  // A closer is broken with a backslash ("*\/") when star and slash touch, and with a space after
  // the star when a line splice would join them. "x*\", newline, "y/" stays whole because the y
  // stands between. The trigraph for a backslash counts as a splice before a newline, but not
  // before a space. The literals write "?\?" so that this file's own compiler sees no trigraph.
  const std::pair<std::string, std::string> names[] = {
      {"a.bmp", "a.bmp"},
      {"a/*b *c/ d\\/ e*\\/ f*?\\/.bmp", "a/*b *c/ d\\/ e*\\/ f*?\\/.bmp"},
      {"in*/a.bmp", "in*\\/a.bmp"},
      {"**//*/.bmp", "**\\//*\\/.bmp"},
      {"x*/", "x*\\/"},
      {"x*\\\ny/", "x*\\\ny/"},
      {"x*\\\n/", "x* \\\n/"},
      {"x*\\ \t\f\v\r\n\\\r/", "x* \\ \t\f\v\r\n\\\r/"},
      {"x*?\?/\n/", "x* ?\?/\n/"},
      {"x*?\?/ /", "x*?\?/ /"},
      {"x*\\\n*\\\n/", "x*\\\n* \\\n/"},
  };
  for (const auto& [name, printed] : names) {
    OutputJob job;
    setName(job, name.c_str(), "x");
    // No image is set on these jobs, hence the size 0 x 0; the preamble needs just the name and
    // the dimensions.
    const std::string text = capture([&](TextOut& out) { core::writeSourcePreamble(job.view(), out); });
    EXPECT_EQ(text, "#include\t\"include_c.h\"\r\n/* This data created from " + printed +
                        " file by Pixorant. */\n/* The size of this image is 0 x 0 */\n\n")
        << name;
  }
}

/* The portable rule of pixorant convert: besides the closers, no opener,
   no line break or other control character but tab, no bidirectional
   formatting character and no byte outside UTF-8 is left in a comment; an
   include name keeps only what every compiler reads alike. Names with none
   of these are untouched by either rule. */
TEST(CText, PortableCommentsAndIncludeNames) {
  struct Case {
    std::string name;
    std::string comment;
    std::string include;
  };
  const Case cases[] = {
      {"ui/logo v2-1+caf\u00e9 100%", "ui/logo v2-1+caf\u00e9 100%", "ui/logo v2-1+caf\u00e9 100%"},
      {"a/*b*/c", "a/\\*b*\\/c", "a/*b*/c"},
      {"/*/", "/\\*\\/", "/*/"},
      {"x*\\\n/", "x*\\\\x0A/", "x*%5C%0A/"},
      {"dq\"ap'", "dq\"ap'", "dq%22ap%27"},
      {"t\tb\r\x01\x7f", "t\tb\\x0D\\x01\\x7F", "t\tb%0D%01%7F"},
      {"\u0085\u061C\u200E\u200F\u202A\u202E\u2066\u2069\u2028",
       "\\xC2\\x85\\xD8\\x9C\\xE2\\x80\\x8E\\xE2\\x80\\x8F"
       "\\xE2\\x80\\xAA\\xE2\\x80\\xAE\\xE2\\x81\\xA6\\xE2\\x81\\xA9\u2028",
       "%C2%85%D8%9C%E2%80%8E%E2%80%8F%E2%80%AA%E2%80%AE%E2%81%A6%E2%81%A9\u2028"},
      /* Bytes that begin no character (stray continuation, overlong,
         surrogate, above U+10FFFF, cut short) stay as they are. */
      {"\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x80", "\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x80",
       "\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x80"},
      /* ... but a character after one is still seen. */
      {"\xf0\xe2\x80\xae", "\xf0\\xE2\\x80\\xAE", "\xf0%E2%80%AE"},
      {"\U0010FFFF\U0001F600", "\U0010FFFF\U0001F600", "\U0010FFFF\U0001F600"},
      {"?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-", "?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-",
       "%3F?=%3F?(%3F?/%3F?)%3F?%27%3F?<%3F?!%3F?>%3F?-"},
      {"?\?\?=?\?x?", "?\?\?=?\?x?", "?%3F?=?\?x?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::commentSafeName(c.name, true), c.comment) << c.name;
    EXPECT_EQ(core::includeSafeName(c.name), c.include) << c.name;
  }
  // With false the portable rule is off: the opener, the newline and the stray byte pass through,
  // as none of them closes a comment.
  EXPECT_EQ(core::commentSafeName("a/*b\n\xe9", false), "a/*b\n\xe9");
}

/* Names that would end the comment early and smuggle code after it: the
   whole generated file still compiles as firmware compiles it. */
TEST_F(CSource, HostileNamesStillCompile) {
#if !defined(CLIENT_C_COMPILER) || !defined(EXAMPLES_DIR)
  GTEST_SKIP() << "no C compiler configured";
#else
  const std::string names[] = {
      "in*/a.bmp",
      "x*/ int injected = 1;\n#error injected\n//",
      "x*\\\n/ int injected = 1;",
      "x*\\ \r\n\\\r/ int injected = 1;",
      /* gcc warns about any trigraph that joins lines; the name holds one. */
      "x*?\?/\n/ int injected = 1;",
  };
  for (const std::string& name : names) {
    OutputJob job;
    setName(job, name.c_str(), "x");
    setImage(job, kFormat565, 1, 1, 1, 2, le16({0x1234}));
    const std::string text = capture([&](TextOut& out) { EXPECT_EQ(emitSource(job, codeOf("1"), out), 0); });
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the compiler opens it. Keeping it in a variable would need an explicit
    // close.
    std::ofstream("x.bmp.c", std::ios::binary) << text;
    // Lifted just for the name that holds the trigraph, so that -Wall with -Werror still reports
    // trigraphs in the text made from the other names.
    const std::string trigraphs = name.find("?\?/") != std::string::npos ? " -Wno-trigraphs" : "";
    const std::string compile = std::string(CLIENT_C_COMPILER) +
                                " -std=c99 -pedantic -Wall -Werror" + trigraphs + " -I'" +
                                EXAMPLES_DIR + "' -I'" + TYPE_HEADER_DIR +
                                "' -c x.bmp.c -o x.o > compile.log 2>&1";
    EXPECT_EQ(std::system(compile.c_str()), 0) << name << "\n" << readFile("compile.log");
  }
#endif
}

// 217 name bytes make 254 and pass; 218 make 255 and are already refused with 1041; 219 make 256
// and give 1045. The longest name that works is therefore 217 bytes, and the two failures have to
// keep their separate codes.
TEST_F(CSource, DeclarationLimitOf255Bytes) {
  /* "extern const T_IMAGE_INF img_inf_" + name + " ;\r\n" is 37 + name bytes. */
  for (const auto& [length, expected] :
       std::vector<std::pair<size_t, int>>{{217, 0}, {218, 1041}, {219, 1045}}) {
    OutputJob job;
    const std::string name(length, 'n');
    setName(job, "n.bmp", name.c_str());
    setImage(job, kFormat565, 1, 1, 1, 2, le16({1}));
    capture([&](TextOut& out) {
      // The record is written straight after the preamble with no array between: the text is
      // thrown away, and the status of writeInfoRecord is what counts.
      core::writeSourcePreamble(job.view(), out);
      EXPECT_EQ(writeInfoRecord(job, codeOf("1"), out), expected) << length;
    });
  }
}

}  // namespace
