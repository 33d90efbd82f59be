/* Binary outputs: information records, the preview bitmap, raw files that
   hold exactly the listed bytes, the list file, and write failures. */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "output_fixture.h"
#include "pixorant_image.h"
#include "support/fixtures.h"

namespace {

using namespace output_test;
using text_capture::capture;
using text_capture::samples32;

using BinaryOutput = ScratchDirectory;

// Hands back the stream so a caller can assert that opening worked; a failed open shows up as a
// null stream.
FILE* openOutput(OutputFile& file, const char* path) {
  file.open(path);
  return file.stream();
}

// Goes through readFile, which reads in binary mode, so no byte is translated; a file that does
// not exist comes back as an empty vector, not as an error.
Bytes fileBytes(const std::string& path) {
  std::string text = readFile(path);
  return Bytes(text.begin(), text.end());
}

/* The record bits the core writes are the ones the shipped header names. */
static_assert(core::record_bits::kPresent == PIXORANT_ATTR_PRESENT &&
              core::record_bits::kAlpha == PIXORANT_ATTR_CARRIES_ALPHA &&
              core::record_bits::kPremultiplied == PIXORANT_ATTR_PREMULTIPLIED &&
              core::record_bits::kLittleEndian == PIXORANT_ATTR_LITTLE_ENDIAN &&
              core::record_bits::kImageCodingShift == PIXORANT_ATTR_IMAGE_CODING_SHIFT &&
              core::record_bits::kAlphaCodingShift == PIXORANT_ATTR_ALPHA_CODING_SHIFT &&
              core::record_bits::kImageCountShift == PIXORANT_ATTR_IMAGE_COUNT_BYTES_SHIFT &&
              core::record_bits::kAlphaCountShift == PIXORANT_ATTR_ALPHA_COUNT_BYTES_SHIFT &&
              core::record_bits::kAlphaArray == PIXORANT_ATTR_ALPHA_ARRAY &&
              core::record_bits::kVersionShift == PIXORANT_ATTR_VERSION_SHIFT &&
              core::record_bits::kVersion == PIXORANT_ATTRIBUTES_VERSION_1);

// Each case fills the job's facts and layout by hand, writes the record through writeInfoFile and
// compares the whole file, so a field that moves or changes width fails here.
TEST_F(BinaryOutput, InformationRecordBothOrdersAndLengths) {
  struct Case {
    int32_t byteOrder;
    bool longRecord;
    bool premultiplied;
    int32_t alphaUsed;
    Bytes expected;
    // Null leaves describedAttributes at its default; otherwise this is the code text looked up
    // with codeOf.
    const char* described = nullptr; /* pixorant convert's record of this code */
  };
  // Width 100 and height 50 are two 16-bit fields at offsets 12 and 14, the format is at 16, the
  // colour at 20 and the checksum at 36. The byte counts at 24 and 32 are both 10000 (0x2710).
  const Bytes little40 = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0x32, 0, 0, 0, 0, 0,
                          0x78, 0x56, 0x34, 0x12, 0x10, 0x27, 0, 0, 0, 0, 0, 0,
                          0x10, 0x27, 0, 0, 0xBE, 0xBA, 0xFE, 0xCA};
  // Byte order is applied to each field on its own: the two 16-bit fields become 00 64 00 32 and
  // stay in their places, which reversing the whole word would not give.
  const Bytes big40 = {0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0x32, 0, 0, 0, 0,
                       0x12, 0x34, 0x56, 0x78, 0, 0, 0x27, 0x10, 0, 0, 0, 0,
                       0, 0, 0x27, 0x10, 0xCA, 0xFE, 0xBA, 0xBE};
  // The short record is the first 24 bytes of the long one and ends after the colour. In
  // big-endian order the low byte of the attribute word is byte 3, so present, alpha and
  // premultiplied (1 + 2 + 4) land there as 0x07.
  Bytes attributes7 = Bytes(big40.begin(), big40.begin() + 24);
  attributes7[3] = 0x07;
  /* Present, alpha, premultiplied, little-endian; a Vantrel image stream
     with 2-byte counts (0x2 << 4, 2 << 12); version 1. */
  Bytes described = little40;
  // The word is 0x0100202F stored low byte first: 0x0F for the four flags plus 0x20 for the
  // coding, then 0x2000 for the count bytes, whose upper half falls in byte 1, and the version in
  // byte 3.
  described[0] = 0x2F;
  described[1] = 0x20;
  described[3] = 0x01;
  /* rgb565_a8 with both arrays plain (1 << 4, 1 << 8) and the alpha array (1 << 19). */
  Bytes describedAlpha = described;
  // 0x0F + 0x10 gives 0x1F, 1 << 8 sets byte 1 to 0x01, and 1 << 19 is 0x080000, so byte 2 becomes
  // 0x08. The version in byte 3 is kept from the copy.
  describedAlpha[0] = 0x1F;
  describedAlpha[1] = 0x01;
  describedAlpha[2] = 0x08;
  describedAlpha[16] = kFormat8565;
  const std::vector<Case> cases = {
      {1, true, false, 0, little40},
      {0, true, false, 0, big40},
      {0, false, false, 0, Bytes(big40.begin(), big40.begin() + 24)},
      {0, false, true, 1, attributes7},
      {1, true, true, 1, described, "13"},
      {1, true, true, 1, describedAlpha, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byteOrder << c.longRecord << c.premultiplied);
    OutputJob job;
    setName(job, "a.bmp", "a");
    setImage(job, kFormat565, 100, 50, 100, 200, Bytes(10000, 0));
    job.layout.longRecord = c.longRecord;
    job.layout.premultipliedAttribute = c.premultiplied;
    job.planes.alphaUsed = c.alphaUsed;
    job.layout.byteOrder = c.byteOrder;
    if (c.described != nullptr) {
      job.layout.describedAttributes = true;
      job.layout.compression = &codeOf(c.described);
      // Replaces the 565 image with one of the same size and byte count, so only the format and
      // the attribute word differ from the previous case.
      if (std::string(c.described) == "3") setImage(job, kFormat8565, 100, 50, 100, 200, Bytes(10000, 0));
    }
    // A real write of the pixel data fills these facts; here no data is written first, so the
    // values the record reports are set directly.
    job.facts.imageDataSize = 10000;
    job.facts.checksum = 0xCAFEBABE;
    job.layout.colour = 0x12345678;
    ASSERT_NE(openOutput(job.info, "a.bmp.info.bin"), nullptr);
    EXPECT_EQ(writeInfoFile(job), 0);
    job.info.commit();
    EXPECT_EQ(fileBytes("a.bmp.info.bin"), c.expected);
  }
}

// Each case puts one field a single step past its range: 0x10000 does not fit the 16-bit width or
// height, and 0x100 is one above the largest 8-bit format. The refusal is code 1, and writeBytesTo
// then returns before it writes anything.
TEST_F(BinaryOutput, InformationRecordRefusesWideFields) {
  for (auto [width, height, format] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{
           {0x10000, 1, 0}, {1, 0x10000, 0}, {1, 1, 0x100}}) {
    OutputJob job;
    setName(job, "a.bmp", "a");
    setImage(job, kFormat565, 1, 1, 1, 2, Bytes(2, 0));
    // Overwritten after setImage, which would reset them. The width under test is the geometry's
    // outputWidth, not planes.width.
    job.planes.geometry.outputWidth = width;
    job.planes.height = height;
    job.planes.geometry.format = format;
    ASSERT_NE(openOutput(job.info, "a.bmp.info.bin"), nullptr);
    EXPECT_EQ(writeInfoFile(job), 1);
  }
}

/* A 54-byte BMP header of a 24-bit bottom-up image, as the source file. */
Bytes sourceBmp(int32_t width, int32_t height) {
  Bytes file(54, 0);
  // Stores a value low byte first, as BMP headers require, whatever the byte order of the host.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // Rounds the three-byte pixels of a row up to a multiple of four: width 3 gives 9, then 12;
  // width 2 gives 6, then 8.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  file[0] = 'B';
  file[1] = 'M';
  put32(2, 54 + stride * height);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, stride * height);
  put32(38, 2835);
  // Grows the file to the size stored at offset 2, so source.size() can serve as fileSize; 3 x 2
  // pixels give 54 + 24 = 78 bytes.
  file.resize(54 + stride * height, 0x77);
  return file;
}

TEST_F(BinaryOutput, ConvertedBitmapRowsBottomUpWithPadding) {
  // With 3 units a row holds just the visible pixels; with 4 there is a surplus unit at its end
  // that must not reach the bitmap. Both runs expect the same file.
  for (int32_t rowUnits : {3, 4}) {
    SCOPED_TRACE(rowUnits);
    OutputJob job;
    setName(job, "a.bmp", "a");
    Bytes pixels;
    for (int row = 0; row < 2; ++row) {
      for (int x = 0; x < rowUnits; ++x) {
        pixels.push_back(static_cast<uint8_t>(row * 16 + x));
        // The high byte marks the unit: 0xA0 for a visible pixel, 0xEE for the surplus one, so a
        // writer that walks past the output width is noticed. The low byte encodes row and column.
        pixels.push_back(x < 3 ? 0xA0 : 0xEE);
      }
    }
    setImage(job, kFormat565, 3, 2, rowUnits, rowUnits * 2, pixels);
    const Bytes source = sourceBmp(3, 2);
    job.image.bmpHeader.assign(source.begin(), source.begin() + 54);
    job.image.info.fileSize = static_cast<uint32_t>(source.size());
    job.image.info.pixelOffset = 54;
    ASSERT_NE(openOutput(job.output, "a_converted.bmp"), nullptr);
    EXPECT_EQ(writeConvertedBitmap(job), 0);
    job.output.commit();

    // The expected header is the source header with only offsets 2, 28 and 34 changed, so the
    // other fields, such as the resolution at 38, must be carried over.
    Bytes expected(source.begin(), source.begin() + 54);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(34, 3 * 2 * 2);
    put32(2, 12 + 54);
    expected[28] = 16;
    // Row 1 comes first because the bitmap is stored bottom-up. Three 565 pixels take 6 bytes, and
    // two bytes of 0xFF pad the row to 8, a multiple of four.
    for (int row = 1; row >= 0; --row) {
      for (int x = 0; x < 3; ++x) {
        expected.push_back(static_cast<uint8_t>(row * 16 + x));
        expected.push_back(0xA0);
      }
      expected.push_back(0xFF);
      expected.push_back(0xFF);
    }
    EXPECT_EQ(fileBytes("a_converted.bmp"), expected);
  }
}

TEST_F(BinaryOutput, ConvertedBitmapWritesFullWidthAndHeight) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  setImage(job, kFormat565, 2, 1, 2, 4, Bytes(4, 1));
  Bytes source = sourceBmp(2, 1);
  // The width takes offsets 18 to 21 and the height 22 to 25. If only the low bytes were replaced,
  // the width would read 0x00120002 instead of 2, so all four bytes of each must be written.
  source[20] = 0x12; /* stray upper bytes of biWidth */
  source[25] = 0x34;
  job.image.bmpHeader.assign(source.begin(), source.begin() + 54);
  job.image.info.fileSize = static_cast<uint32_t>(source.size());
  job.image.info.pixelOffset = 54;
  ASSERT_NE(openOutput(job.output, "w.bmp"), nullptr);
  EXPECT_EQ(writeConvertedBitmap(job), 0);
  job.output.commit();
  const Bytes written = fileBytes("w.bmp");
  // Stops the test on a short file, because the iterators below would otherwise run past the end
  // of the vector.
  ASSERT_GE(written.size(), 54u);
  EXPECT_EQ(Bytes(written.begin() + 18, written.begin() + 26), Bytes({2, 0, 0, 0, 1, 0, 0, 0}));
}

// The preview takes 565 planes; an 8888 image makes previewBitmap return 1, and the output is
// neither written to nor committed.
TEST_F(BinaryOutput, ConvertedBitmapRefusesOtherFormats) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  setImage(job, kFormat8888, 1, 1, 1, 4, Bytes(4, 0));
  const Bytes source = sourceBmp(1, 1);
  job.image.bmpHeader.assign(source.begin(), source.begin() + 54);
  job.image.info.fileSize = static_cast<uint32_t>(source.size());
  job.image.info.pixelOffset = 54;
  ASSERT_NE(openOutput(job.output, "x.bmp"), nullptr);
  EXPECT_EQ(writeConvertedBitmap(job), 1);
}

/* The items of every array in a C source text, in order. */
Bytes listedBytes(const std::string& text) {
  Bytes bytes;
  // The comma must follow exactly two lowercase hex digits, so a wider constant such as 0x1234 is
  // not taken for an array item.
  static const std::regex kItem("0x([0-9a-f]{2}), ");
  // The text is cut from the first array to the comment before the information record, so the
  // record's own hex values are not counted. Text without an array makes substr throw; text
  // without that comment is read to its end.
  const size_t start = text.find("[] = {");
  const size_t end = text.find("/* image information */");
  const std::string arrays = text.substr(start, end - start);
  for (std::sregex_iterator it(arrays.begin(), arrays.end(), kItem), last; it != last; ++it) {
    bytes.push_back(static_cast<uint8_t>(std::stoi((*it)[1].str(), nullptr, 16)));
  }
  return bytes;
}

// One pairing of format and compression code to compare; code is the table's text for codeOf, and
// byteOrder is 1 for little-endian.
struct RawCase {
  int32_t format;
  const char* code;
  int32_t byteOrder;
};

/* A 5 x 3 image with runs, in the layout of the format's group. */
void fillImage(OutputJob& job, int32_t format) {
  const int32_t width = 5;
  const int32_t height = 3;
  Bytes pixels;
  int32_t rowUnits = width;
  int32_t rowBytes = 0;
  int32_t converted = -1;
  // The first two columns share one value and the other three another that grows by one per row,
  // so row 0 has runs of 2 and 3 and row 1 starts a new value, 0x80102031, in column 2.
  auto value = [](int x, int y) { return static_cast<uint32_t>(x < 2 ? 0x00A1B2C3 : 0x80102030 + y); };
  // Handled before the switch because this format belongs to the 32-bit group but stores pixels in
  // pairs, which the odd width of 5 cannot fill. The 24 bytes come in runs of three equal values.
  if (format == kFormat422) {
    /* Width 4: two pixel pairs, U Y1 V Y2 each. */
    for (int i = 0; i < 4 * 2 * height; ++i) pixels.push_back(static_cast<uint8_t>(i / 3));
    setImage(job, format, 4, height, 4, 8, pixels);
    return;
  }
  switch (formatInfo(format)->group) {
    case kGroup32BitUnit:
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          Bytes unit = samples32({value(x, y)});
          pixels.insert(pixels.end(), unit.begin(), unit.end());
        }
      }
      rowBytes = width * 4;
      break;
    case kGroupPalette: {
      // The colour table comes first: 16 entries of 4 bytes make 64. Five 4-bit indices need 20
      // bits, so a row takes 3 bytes and three rows take 9. convertedSize covers only these 9,
      // while imageSize is 73. The sizes fit the 16-entry palette alone.
      pixels.assign(64, 0);
      for (int k = 0; k < 16; ++k) pixels[k * 4] = 0xFF, pixels[k * 4 + 1] = static_cast<uint8_t>(k);
      for (int i = 0; i < 9; ++i) pixels.push_back(static_cast<uint8_t>(i < 4 ? 0x11 : i));
      rowBytes = 3;
      converted = 9;
      break;
    }
    case kGroupPacked:
      // One byte per pixel; the run of seven 0xFF is longer than a row of five, so it crosses a
      // row end.
      for (int i = 0; i < width * height; ++i) pixels.push_back(static_cast<uint8_t>(i < 7 ? 0xFF : i));
      rowBytes = width;
      break;
    // The 16-bit and colour-only groups share this layout: the low 16 bits of the value, low byte
    // first, so 0x00A1B2C3 is stored as C3 B2.
    default:
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          pixels.push_back(static_cast<uint8_t>(value(x, y)));
          pixels.push_back(static_cast<uint8_t>(value(x, y) >> 8));
        }
      }
      rowBytes = width * 2;
  }
  setImage(job, format, width, height, rowUnits, rowBytes, pixels, converted);
  // These are the formats whose catalogue entry has alphaBuffer set. The 15 alpha bytes are a run
  // of 8 zeros and a run of 7 times 0xFF, both crossing row ends.
  if (formatIn(format, {4, 5, 18, 19})) {
    Bytes alpha;
    for (int i = 0; i < width * height; ++i) alpha.push_back(static_cast<uint8_t>(i < 8 ? 0 : 0xFF));
    setAlpha(job, alpha);
  }
}

// Writes the same image once as C source and once as a raw file, from two separate jobs so that
// the facts of one run cannot hide an error in the other.
TEST_F(BinaryOutput, RawFileHoldsExactlyTheListedBytes) {
  const RawCase cases[] = {
      {kFormat565, "1", 0},     {kFormat565, "12", 0},    {kFormat565, "13", 1},
      {kFormat888, "11", 0},    {kFormat888, "14", 1},    {kFormat888, "16", 0},
      {kFormat8888, "15", 0},   {kFormat8888, "17", 1},   {kFormat888A, "52", 1},
      {kFormat888A, "3", 0},    {kFormat8565, "42", 0},   {kFormat8565, "32", 1},
      {kFormat888C, "24", 1},   {kFormatA8, "22", 0},     {kFormatA8, "3", 0},
      {kFormat32Pal16, "11", 0}, {kFormat32Pal16, "1", 1}, {kFormat422, "11", 0},
      {kFormat666, "12", 1},    {kFormat888A8, "13", 0},  {kFormat8, "2", 0},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " code " + c.code);
    const CompressionRow& code = codeOf(c.code);
    OutputJob listed;
    setName(listed, "r.bmp", "r");
    fillImage(listed, c.format);
    listed.layout.byteOrder = c.byteOrder;
    // A failing ASSERT_EQ leaves only the lambda, not the test, so the comparisons below still run
    // on whatever text was captured.
    std::string text = capture([&](TextOut& out) { ASSERT_EQ(emitSource(listed, code, out), 0); });

    OutputJob raw;
    setName(raw, "r.bmp", "r");
    fillImage(raw, c.format);
    raw.layout.byteOrder = c.byteOrder;
    ASSERT_NE(openOutput(raw.output, "r.bmp.raw.bin"), nullptr);
    EXPECT_EQ(writeRawFile(raw, code), 0);
    raw.output.commit();

    const Bytes bytes = fileBytes("r.bmp.raw.bin");
    EXPECT_EQ(bytes, listedBytes(text));
    EXPECT_EQ(raw.facts.imageDataSize, listed.facts.imageDataSize);
    EXPECT_EQ(raw.facts.alphaDataSize, listed.facts.alphaDataSize);
    // The raw file has no header, gap or trailer: the two data sizes together are its whole
    // length.
    EXPECT_EQ(static_cast<size_t>(raw.facts.imageDataSize + raw.facts.alphaDataSize), bytes.size());
    EXPECT_EQ(raw.facts.countBytes, listed.facts.countBytes);
  }
}

TEST_F(BinaryOutput, ListFileStartsEmptyThenAppends) {
  ASSERT_EQ(mkdir("converted_in", 0755), 0);
  {
    std::ofstream stale("converted_in/rle_compress.lst");
    stale << "stale line\n";
  }
  OutputJob job;
  setName(job, "a.bmp", "a");
  job.facts.compressionRatio = 37.5f;
  // The first line of a run finds listFileStarted false, so the old contents are dropped and the
  // flag is set; the next call sees the flag and appends.
  EXPECT_EQ(appendListLine(job, "converted_in"), 0);
  EXPECT_TRUE(job.run.ledger.listFileStarted);
  setName(job, "b.bmp", "b");
  job.facts.compressionRatio = 50.0f;
  EXPECT_EQ(appendListLine(job, "converted_in"), 0);
  EXPECT_EQ(readFile("converted_in/rle_compress.lst"), "a.bmp,37.5%\nb.bmp,50.0%\n");

  /* A later directory of the same run appends as well; the current
     directory serves when there is no output directory. */
  {
    std::ofstream other("rle_compress.lst");
    other << "kept\n";
  }
  EXPECT_EQ(appendListLine(job, "."), 0);
  EXPECT_EQ(readFile("rle_compress.lst"), "kept\nb.bmp,50.0%\n");
}

/* LC_NUMERIC with a decimal comma while alive: an installed German or French
   locale, else de_DE.UTF-8 built with localedef (from the `locales` package)
   into a private directory named by LOCPATH. */
class CommaNumericLocale {
 public:
  // Passing null only queries the locale. The name is copied because a later setlocale call may
  // overwrite the returned text.
  CommaNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    const char* locpath = std::getenv("LOCPATH");
    // Left empty when LOCPATH was not set, so the destructor can tell an unset variable from an
    // empty one.
    if (locpath != nullptr) savedLocpath_ = locpath;
    if (tryInstalled()) return;
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir_.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    // Without localedef or its sources the object stays inactive; the test asks active() and
    // skips.
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", dir_.path.c_str(), 1);
    tryInstalled();
  }
  // The body runs before dir_ is destroyed, so the process has left the privately built locale by
  // the time its directory goes.
  ~CommaNumericLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (savedLocpath_) setenv("LOCPATH", savedLocpath_->c_str(), 1); else unsetenv("LOCPATH");
  }
  bool active() const { return active_; }

 private:
  bool tryInstalled() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      // The first name that can be set ends the search, and active_ then says whether its decimal
      // point really is a comma. A failed setlocale leaves the locale as it was.
      if (std::setlocale(LC_NUMERIC, name) != nullptr) return active_ = std::localeconv()->decimal_point[0] == ',';
    }
    return false;
  }
  TempDir dir_;
  std::string saved_;
  std::optional<std::string> savedLocpath_;
  bool active_ = false;
};

TEST_F(BinaryOutput, ListFileUsesTheCDecimalPoint) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  // 12.75 is exact in binary, so the expected 12.8 comes from rounding to one decimal alone; a
  // writer that follows the locale would give 12,8.
  job.facts.compressionRatio = 12.75f;
  {
    CommaNumericLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma (the locales package is missing)";
    ASSERT_EQ(appendListLine(job, "."), 0);
  }
  EXPECT_EQ(readFile("rle_compress.lst"), "a.bmp,12.8%\n");
}

// A missing directory gives 523 and a message on stdout, and listFileStarted stays false, so the
// next successful call still starts a new list.
TEST_F(BinaryOutput, ListFileThatCannotBeOpened) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  job.facts.compressionRatio = 1.0f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(appendListLine(job, "missing/dir"), 523);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Couldn't create list file\n");
  EXPECT_FALSE(job.run.ledger.listFileStarted);
}

/* A full disk, made by a file-size limit with SIGXFSZ ignored: every write
   past the first bytes fails with EFBIG. */
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit is set, since its default action ends the process.
    // Only the soft limit is lowered, so the destructor may raise it again without privileges.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first, so no write can exceed it once the old handler is back.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(BinaryOutput, WriteFailuresReport1027AndLeaveNoFile) {
  OutputJob job;
  setName(job, "a.bmp", "a");
  setImage(job, kFormat565, 64, 64, 64, 128, Bytes(64 * 128, 0x42));
  const Bytes source = sourceBmp(64, 64);
  job.image.bmpHeader.assign(source.begin(), source.begin() + 54);
  job.image.info.fileSize = static_cast<uint32_t>(source.size());
  job.image.info.pixelOffset = 54;
  job.facts.compressionRatio = 5.0f;
  {
    // Written before the limit applies. At 32 bytes it is already longer than the 16 allowed, so
    // adding a line has to fail.
    std::ofstream kept("rle_compress.lst");
    kept << std::string(32, 'k');
  }
  {
    // Every output here is longer than 16 bytes; even the short information record takes 24. Small
    // writes may fail only when the buffer is flushed, which is why the fixture's writers check
    // the flush too.
    FileSizeLimit limit(16);
    openOutput(job.output, "a.bmp.raw.bin");
    EXPECT_EQ(writeRawFile(job, codeOf("1")), 1027);
    job.output.discard();
    openOutput(job.output, "a_converted.bmp");
    EXPECT_EQ(writeConvertedBitmap(job), 1027);
    job.output.discard();
    openOutput(job.info, "a.bmp.info.bin");
    EXPECT_EQ(writeInfoFile(job), 1027);
    job.info.discard();
    // Selects the append path, where the old contents have to survive the failure.
    job.run.ledger.listFileStarted = true;
    EXPECT_EQ(appendListLine(job, "."), 1027);
  }
  /* Nothing half-written is left: no output, no temporary file, and the
     list as it was. */
  EXPECT_EQ(readFile("rle_compress.lst"), std::string(32, 'k'));
  // The order of directory entries is unspecified, which does not matter while a single name is
  // expected.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"rle_compress.lst"});
}

TEST_F(BinaryOutput, ListFileReplacesALinkAndLeavesItsTargetAlone) {
  {
    std::ofstream precious("precious.txt");
    precious << "precious\n";
  }
  ASSERT_EQ(symlink("precious.txt", "rle_compress.lst"), 0);
  OutputJob job;
  setName(job, "a.bmp", "a");
  job.facts.compressionRatio = 37.5f;
  // Covers both starting and appending. Either way the link gives way to a regular file holding
  // only the new line: the target's text is neither changed nor copied into the list.
  for (bool started : {false, true}) {
    job.run.ledger.listFileStarted = started;
    ASSERT_EQ(appendListLine(job, "."), 0);
    EXPECT_EQ(readFile("precious.txt"), "precious\n");
    EXPECT_EQ(readFile("rle_compress.lst"), "a.bmp,37.5%\n");
    // Removes the written list and puts the link back for the next pass.
    unlink("rle_compress.lst");
    ASSERT_EQ(symlink("precious.txt", "rle_compress.lst"), 0);
  }
  ASSERT_EQ(mkdir("converted_d", 0755), 0);
  // Opening a FIFO for writing blocks while nobody reads it, so this call returns only if the list
  // writer refuses the path without waiting.
  ASSERT_EQ(mkfifo("converted_d/rle_compress.lst", 0644), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(appendListLine(job, "converted_d"), 523);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Couldn't create list file\n");
}

}  // namespace
