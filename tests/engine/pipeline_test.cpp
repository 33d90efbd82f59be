/* One file from input to outputs: every input kind, palette and packed
   formats, the checksum and colour in the information record, refusals and
   failed writes. */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine_support.h"
#include "fixtures.h"

namespace {

// Runs the whole conversion on small generated images and compares console text, exit status and
// output files with exact expectations. Each test builds a Workspace, writes inputs to its "in"
// directory and starts the program in "out", where the sources, headers and binary records are
// then read back. Runs within a test share these directories, so what one run leaves behind can
// affect the next. Expected checksums are computed from the raw output of the program itself.
void makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Sums the half-open range from "from" to "to", cut off at the end of the vector, so the defaults
// cover everything. The total wraps at 32 bits, the width of the checksum field it is compared
// with.
uint32_t byteSum(const std::vector<uint8_t>& bytes, size_t from = 0, size_t to = SIZE_MAX) {
  uint32_t sum = 0;
  for (size_t i = from; i < bytes.size() && i < to; ++i) sum += bytes[i];
  return sum;
}

/* A work directory with the input directory "in" and the output directory
   "out" that runs start in. */
struct Workspace {
  // Must stay the first member: the initialisers of in and out call temp.file, and members are
  // initialised in order of declaration.
  TempDir temp;
  std::string in = temp.file("in");
  std::string out = temp.file("out");
  Workspace() {
    mkdir(in.c_str(), 0755);
    mkdir(out.c_str(), 0755);
  }
  // Passes the eight positional arguments in their fixed order, then the extra options. "../in" is
  // relative to out, the directory the program runs in. The default byte order "1" stores the low
  // byte first, which is what the le16 and le32 checks expect.
  ProgramRun run(const char* format, const char* outputKind, const char* compression,
                 const char* inputKind = "0", std::vector<std::string> extra = {},
                 const char* colour = "0", const char* byteOrder = "1") {
    std::vector<std::string> args = {format,    "../in", outputKind, compression,
                                     inputKind, colour,  "0",        byteOrder};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProgram(out, args);
  }
  std::vector<uint8_t> output(const std::string& name) const { return readBytes(out + "/" + name); }
};

// Opaque colours; the masks keep each channel in its own byte once a product passes 255, as with x
// = 7, where 280 becomes 24 in red.
const auto kGradient = [](int x, int y) {
  return 0xFF000000u | uint32_t(x * 40 & 0xFF) << 16 | uint32_t(y * 60 & 0xFF) << 8 |
         uint32_t((x + y) * 30 & 0xFF);
};

TEST(Pipeline, EveryInputKindEndToEnd) {
  Workspace w;
  writeGradientBmp(w.in + "/t24.bmp", 5, 3, 24);
  writeGradientBmp(w.in + "/t32.bmp", 4, 3, 32);
  writeBytes(w.in + "/idx.bmp", makeIndexedBmp(
                                    3, 2, 4, {0x000000, 0xFF8000, 0x00FF00},
                                    [](int x, int y) { return uint8_t((x + y) % 3); }, 3));
  writeBytes(w.in + "/p.png", makePng(4, 2, 6, 8, kGradient));
  writeBytes(w.in + "/j.jpg", makeJpeg(8, 8, 3, kGradient));

  // The BMP run has to come first: the PNG and JPEG runs below leave p.bmp and j.bmp in the input
  // directory, where a BMP run would find them as further inputs.
  ProgramRun run = w.run("-565", "0", "0");
  // The exact text also shows that idx_NP_.bmp, made during this run, is not converted as an input
  // of its own.
  EXPECT_EQ(run.out, "Pixorant\nidx.bmp is done\nt24.bmp is done\nt32.bmp is done\nError: 0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fileExists(w.in + "/idx_NP_.bmp"));
  EXPECT_EQ(le16(readBytes(w.in + "/idx_NP_.bmp"), 28), 24); /* true-colour copy */

  run = w.run("-565", "0", "0", "1");
  EXPECT_EQ(run.out, "Pixorant\np.png is done\nError: 0\n");
  run = w.run("-565", "0", "0", "2");
  EXPECT_EQ(run.out, "Pixorant\nj.jpg is done\nError: 0\n");
  EXPECT_TRUE(fileExists(w.in + "/p.bmp"));
  EXPECT_TRUE(fileExists(w.in + "/j.bmp"));
  for (const char* stem : {"t24", "t32", "idx", "p", "j"}) {
    const std::string source = readText(w.out + "/" + stem + ".bmp.c");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(source.rfind("#include\t\"include_c.h\"\r\n", 0), 0u) << stem;
    EXPECT_NE(source.find(std::string("img_inf_") + stem + " = {"), std::string::npos) << stem;
    EXPECT_EQ(readText(w.out + "/" + stem + ".bmp.h"),
              std::string("/***********************/\r\n"
                          "/* by Pixorant.*/\r\n"
                          "/***********************/\r\n"
                          "extern const T_IMAGE_INF img_inf_") +
                  stem + " ;\r\n")
        << stem;
  }
}

TEST(Pipeline, PaletteTableAndChecksum) {
  Workspace w;
  std::vector<uint32_t> palette(16);
  // With k at most 15 the channels stay within a byte: the last entry is red 240, green 15, blue
  // 75.
  for (uint32_t k = 0; k < 16; ++k) palette[k] = (k * 16) << 16 | (255 - k * 16) << 8 | (k * 5);
  const auto indexAt = [](int x, int y) { return uint8_t((x + 3 * y) % 16); };
  writeBytes(w.in + "/pal.bmp", makeIndexedBmp(4, 3, 4, palette, indexAt, 16));

  // The T_IMAGE_INF header type gives the 40-byte record whose last four bytes, at offset 36, hold
  // the checksum; without the option the record has 24 bytes.
  ProgramRun run = w.run("-32PAL16", "2", "1", "0", {"/HeaderType:T_IMAGE_INF"});
  ASSERT_EQ(run.out, "Pixorant\npal.bmp is done\nError: 0\n") << run.err;
  const std::vector<uint8_t> raw = w.output("pal.bmp.raw.bin");
  ASSERT_EQ(raw.size(), 64u + 6u); /* 16 entries, then 3 rows of 2 index bytes */
  /* byte order 1 prints each stored entry (0xFF, red, green, blue) reversed */
  for (uint32_t k = 0; k < 16; ++k) {
    // Entry 1, for example, is stored as 5, 239, 16, 255: blue, green, red and the constant byte.
    EXPECT_EQ(raw[4 * k + 0], k * 5) << k;
    EXPECT_EQ(raw[4 * k + 1], 255 - k * 16) << k;
    EXPECT_EQ(raw[4 * k + 2], k * 16) << k;
    EXPECT_EQ(raw[4 * k + 3], 0xFF) << k;
  }
  EXPECT_EQ(raw[64], (0 << 4) | 1); /* indices 0 and 1 of the top row */
  const std::vector<uint8_t> info = w.output("pal.bmp.info.bin");
  ASSERT_EQ(info.size(), 40u);
  EXPECT_EQ(le32(info, 36), byteSum(raw)); /* table and index bytes once each */

  // Left in place, the copy would be listed as a second input of the next run and its output would
  // no longer match.
  ASSERT_EQ(unlink((w.in + "/pal_NP_.bmp").c_str()), 0); /* the first run's true-colour copy */
  writeBytes(w.in + "/pal.bmp", makeIndexedBmp(
                                    2, 2, 8, std::vector<uint32_t>(256, 0xF8FC08),
                                    [](int, int) { return uint8_t(0); }, 256));
  run = w.run("-16PAL256", "2", "1");
  ASSERT_EQ(run.out, "Pixorant\npal.bmp is done\nError: 0\n") << run.err;
  const std::vector<uint8_t> raw16 = w.output("pal.bmp.raw.bin");
  ASSERT_EQ(raw16.size(), 512u + 4u);
  // Red 0xF8 gives 31, green 0xFC gives 63 and blue 0x08 gives 1; 31 << 11 | 63 << 5 | 1 is
  // 0xFFE1.
  EXPECT_EQ(le16(raw16, 0), 0xFFE1); /* RGB565 of F8 FC 08, low byte first */
}

TEST(Pipeline, PaletteCountMustMatchTheFormat) {
  Workspace w;
  writeBytes(w.in + "/a.bmp",
             makeIndexedBmp(
                 2, 2, 8, std::vector<uint32_t>(256, 0), [](int, int) { return uint8_t(0); }, 256));
  const std::string refused = "<ERROR msg=\"Not same color bit count.\"/>\n";
  // A palette of 256 colours against a format of 16: the file is well formed, only its bit count
  // is wrong for the format.
  ProgramRun run = w.run("-32PAL16", "0", "1");
  EXPECT_EQ(run.out, "Pixorant\n" + refused + "a.bmp is error\nError: 1\n");
  EXPECT_EQ(run.status, 1);

  // A true-colour file under the same name has no palette at all and gets the same refusal, even
  // for the 256-colour format.
  writeGradientBmp(w.in + "/a.bmp", 2, 2);
  run = w.run("-32PAL256", "0", "1");
  EXPECT_EQ(run.out, "Pixorant\n" + refused + "a.bmp is error\nError: 1\n");

  /* PNG and JPEG inputs have no palette: refused before their BMP is made */
  writeBytes(w.in + "/p.png", makePng(2, 2, 2, 8, kGradient));
  run = w.run("-32PAL2", "0", "1", "1");
  EXPECT_EQ(run.out, "Pixorant\n" + refused + "p.png is error\nError: 1\n");
  EXPECT_FALSE(fileExists(w.in + "/p.bmp"));
  EXPECT_FALSE(fileExists(w.out + "/p.bmp.c"));
}

TEST(Pipeline, PackedPlanes) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 10, 3, 32);
  /* "-A1": 10 pixels in 2 bytes per row */
  ProgramRun run = w.run("-A1", "2", "1");
  ASSERT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << run.err;
  EXPECT_EQ(w.output("a.bmp.raw.bin").size(), 2u * 3u);
  /* "-A4" with Width 16: 8 bytes per row */
  run = w.run("-A4", "2", "1", "0", {"/Width:16"});
  ASSERT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << run.err;
  EXPECT_EQ(w.output("a.bmp.raw.bin").size(), 8u * 3u);
  /* a Width narrower than the image */
  run = w.run("-A4", "2", "1", "0", {"/Width:4"});
  EXPECT_EQ(run.out, "Pixorant\na.bmp is error\nError: Input image width is too big\n");
  // An exit status keeps only the low eight bits of the result, so 529 arrives as 17.
  EXPECT_EQ(run.status, 529 & 0xFF);
}

TEST(Pipeline, A8AlphaPlaneIsSummedOnce) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 4, 2, 32);
  // Code "1" writes the plane uncompressed as the image. Its bytes are the reference for the loop
  // and are read before it, because the later runs use the same output names.
  const ProgramRun plane = w.run("-A8", "2", "1");
  ASSERT_EQ(plane.out, "Pixorant\na.bmp is done\nError: 0\n") << plane.err;
  const std::vector<uint8_t> values = w.output("a.bmp.raw.bin");
  ASSERT_EQ(values.size(), 8u);

  for (const char* code : {"2", "22", "24"}) {
    const ProgramRun run = w.run("-A8", "2", code, "0", {"/HeaderType:T_IMAGE_INF"});
    ASSERT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << code << run.err;
    // The checksum is taken over the uncompressed values, so it is the same for the plain code "2"
    // and the compressed codes "22" and "24".
    EXPECT_EQ(le32(w.output("a.bmp.info.bin"), 36), byteSum(values)) << code;
  }
  const ProgramRun asImage = w.run("-A8", "2", "1", "0", {"/HeaderType:T_IMAGE_INF"});
  EXPECT_EQ(le32(w.output("a.bmp.info.bin"), 36), 0u); /* the image plane of "-A8" is not summed */
  EXPECT_EQ(asImage.status, 0);
}

/* Runs of one session, as the dialog's: the colour a "-8" or "-888_C" run
   reads (even one refused afterwards) goes into the records of the later
   runs, whatever their format; a new session starts from 0. */
TEST(Pipeline, ColourCarriesBetweenRunsOfOneSession) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 3, 2, 24);
  // Always asks for binary output with the low byte first; only format, compression and colour
  // vary. The record without a header type ends with the colour, at offset 20.
  const auto raw = [](const char* format, const char* compression, const char* colour) {
    return std::vector<std::string>{format, "../in", "2", compression, "0", colour, "0", "1"};
  };
  const auto recordColour = [&w] { return le32(w.output("a.bmp.info.bin"), 20); };
  BatchSession session;
  // 70000 is 0x11170; the 16-bit colour of "-8" keeps 0x1170.
  ASSERT_EQ(runInSession(session, w.out, raw("-8", "0", "70000")).status, 0);
  EXPECT_EQ(recordColour(), 0x1170u);
  // The argument 99 is ignored for "-565", so the record still shows the colour of the run before.
  ASSERT_EQ(runInSession(session, w.out, raw("-565", "0", "99")).status, 0);
  EXPECT_EQ(recordColour(), 0x1170u);
  // The compression code is refused, yet the colour 5 has already been taken into the session; the
  // next run's record proves it.
  EXPECT_EQ(runInSession(session, w.out, raw("-888_C", "1234567890", "5")).status, 1);
  ASSERT_EQ(runInSession(session, w.out, raw("-565", "0", "99")).status, 0);
  EXPECT_EQ(recordColour(), 5u);
  // runInProcess is given no session, so nothing of the earlier colours reaches this record.
  ASSERT_EQ(runInProcess(w.out, raw("-565", "0", "99")).status, 0);
  EXPECT_EQ(recordColour(), 0u);
}

TEST(Pipeline, ColourAndByteOrderInTheInformationRecord) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 3, 2, 32);
  struct Case {
    const char* format;
    const char* colour;
    uint32_t expected;
  };
  // 70000 is cut to 16 bits for "-8" but fits the 24-bit colour of "-888_C"; 65535 is the largest
  // value "-8" keeps whole.
  for (const Case& c : {Case{"-8", "70000", 0x1170}, Case{"-8", "65535", 0xFFFF},
                        Case{"-888_C", "70000", 0x11170}}) {
    const ProgramRun run = w.run(c.format, "2", "0", "0", {}, c.colour);
    ASSERT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << run.err;
    const std::vector<uint8_t> info = w.output("a.bmp.info.bin");
    ASSERT_EQ(info.size(), 24u);
    EXPECT_EQ(le32(info, 20), c.expected) << c.format << " " << c.colour;
    // Byte 16 holds the format code. For "-8" index 2 is the terminator, so the test picks 5; for
    // "-888_C" it is '8' and picks 19.
    EXPECT_EQ(info[16], c.format[2] == '8' ? 19 : 5);
  }
  /* byte order 0: most significant byte first */
  const ProgramRun run = w.run("-565", "2", "1", "0", {}, "0", "0");
  ASSERT_EQ(run.status, 0);
  const std::vector<uint8_t> info = w.output("a.bmp.info.bin");
  // The OR is zero only if all three bytes are. The first word therefore has its set bit in byte
  // 3, and the 16-bit width 3 is stored as 0 then 3.
  EXPECT_EQ(info[0] | info[1] | info[2], 0);
  EXPECT_EQ(info[3] & 1, 1);
  EXPECT_EQ(info[12], 0);
  EXPECT_EQ(info[13], 3);
}

TEST(Pipeline, ChecksumOfDirectFormatsCoversImageAndAlpha) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 3, 2, 32);
  // Code "3" writes both planes uncompressed, so the raw file holds exactly the bytes the checksum
  // covers. The fields at 24 and 28 are the plane sizes: 12 bytes for six RGB565 pixels and 6 for
  // their alpha.
  ProgramRun run = w.run("-8565", "2", "3", "0", {"/HeaderType:T_IMAGE_INF"});
  ASSERT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << run.err;
  const std::vector<uint8_t> raw = w.output("a.bmp.raw.bin");
  ASSERT_EQ(raw.size(), 3u * 2u * 2u + 3u * 2u); /* RGB565 plane, then the alpha plane */
  const std::vector<uint8_t> info = w.output("a.bmp.info.bin");
  EXPECT_EQ(le32(info, 36), byteSum(raw));
  EXPECT_EQ(le32(info, 24), 12u);
  EXPECT_EQ(le32(info, 28), 6u);
}

TEST(Pipeline, ConvertedBitmapOnlyForSixteenBitFormats) {
  Workspace w;
  writeGradientBmp(w.in + "/Photo.BMP", 3, 2);
  ProgramRun run = w.run("-565", "1", "52");
  ASSERT_EQ(run.out, "Pixorant\nPhoto.BMP is done\nError: 0\n") << run.err;
  const std::vector<uint8_t> bitmap = w.output("Photo_converted.bmp");
  // Stops the test before the bit count at offset 28 is read from a file too short to have one.
  ASSERT_GE(bitmap.size(), 54u);
  EXPECT_EQ(le16(bitmap, 28), 16);
  // Three 16-bit pixels take 6 bytes and are padded to 8, as BMP rows are multiples of four; two
  // such rows follow the 54 header bytes.
  EXPECT_EQ(bitmap.size(), 54u + 2u * 8u);

  // The reason for this refusal goes to the error stream; standard output has just the status
  // lines.
  run = w.run("-888", "1", "1");
  EXPECT_EQ(run.out, "Pixorant\nPhoto.BMP is error\nError: 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("16-bit"), std::string::npos) << run.err;
}

TEST(Pipeline, NamesKeepTheBaseNameBytes) {
  Workspace w;
  writeGradientBmp(w.in + "/Photo.BMP", 2, 2);
  writeGradientBmp(w.in + "/my-pic 2.bmp", 2, 2);
  const ProgramRun run = w.run("-565", "0", "1");
  // "my-pic 2.bmp" comes before "Photo.BMP" although 'P' sorts before 'm' in ASCII, so the order
  // is not plain byte order. The outputs get a lower-case ".bmp" while the base name keeps its
  // case, space and hyphen.
  ASSERT_EQ(run.out, "Pixorant\nmy-pic 2.bmp is done\nPhoto.BMP is done\nError: 0\n");
  EXPECT_NE(readText(w.out + "/Photo.bmp.c").find("img_inf_Photo = {"), std::string::npos);
  EXPECT_TRUE(fileExists(w.out + "/Photo.bmp.h"));
  EXPECT_TRUE(fileExists(w.out + "/my-pic 2.bmp.c"));
  EXPECT_TRUE(fileExists(w.out + "/my-pic 2.bmp.h"));
}

TEST(Pipeline, ListFileGathersTheRatiosOfARun) {
  Workspace w;
  makeDirectory(w.in + "/sub");
  writeBytes(w.in + "/a.bmp", makeTrueColourBmp(4, 2, 24, [](int, int) { return 0xFF0000u; }));
  // Two black and two blue pixels make two runs in each row, against one in a.bmp.
  writeBytes(w.in + "/b.bmp",
             makeTrueColourBmp(4, 2, 24, [](int x, int) { return x < 2 ? 0u : 0xFFu; }));
  writeBytes(w.in + "/sub/c.bmp", makeTrueColourBmp(2, 2, 24, kGradient));
  ProgramRun run = w.run("-565", "0", "rle_l8"); /* unchanged for -565: refused */
  EXPECT_EQ(run.status, 1);
  run = w.run("-565", "0", "12");
  ASSERT_EQ(run.status, 0) << run.out;
  /* 16 bytes of RGB565 each; records of 3 bytes restart at every row:
     a.bmp needs 2 (37.5%), b.bmp 4 (75.0%) */
  EXPECT_EQ(readText(w.temp.file("converted_in/rle_compress.lst")), "a.bmp,37.5%\nb.bmp,75.0%\n");
  // The subdirectory gets a list of its own, in a directory beside it, so c.bmp does not appear in
  // the list above.
  EXPECT_EQ(readText(w.in + "/converted_sub/rle_compress.lst").rfind("c.bmp,", 0), 0u);
  /* uncompressed runs write no list */
  ASSERT_EQ(unlink(w.temp.file("converted_in/rle_compress.lst").c_str()), 0);
  run = w.run("-565", "0", "1");
  EXPECT_FALSE(fileExists(w.temp.file("converted_in/rle_compress.lst")));
}

TEST(Pipeline, LinksAtOutputNamesAreReplacedNeverFollowed) {
  struct Case {
    const char* outputKind;
    const char* linked; /* pre-created as a link to a file of the user's */
  };
  for (const Case& c : {Case{"0", "a.bmp.c"}, Case{"0", "a.bmp.h"}, Case{"2", "a.bmp.raw.bin"},
                        Case{"2", "a.bmp.info.bin"}, Case{"1", "a_converted.bmp"}}) {
    // A fresh workspace for each case, so that neither links nor outputs of the case before are in
    // the way.
    Workspace w;
    writeGradientBmp(w.in + "/a.bmp", 8, 8);
    writeBytes(w.temp.file("precious.txt"), {'k', 'e', 'e', 'p'});
    // A relative link is resolved from its own directory, so from out this leads to precious.txt
    // in the directory above.
    ASSERT_EQ(symlink("../precious.txt", (w.out + "/" + c.linked).c_str()), 0);
    const ProgramRun run = w.run("-565", c.outputKind, "1");
    EXPECT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << c.linked;
    EXPECT_EQ(readText(w.temp.file("precious.txt")), "keep") << c.linked;
    struct stat status {};
    // lstat looks at the name itself. stat would follow a surviving link and report the regular
    // file behind it, hiding the failure.
    ASSERT_EQ(lstat((w.out + "/" + c.linked).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << c.linked;
  }
}

TEST(Pipeline, OutputThatCannotBeCreated) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 2, 2);
  // A directory at the output name blocks the file whatever permissions the test runs with, even
  // as root.
  makeDirectory(w.out + "/a.bmp.c");
  ProgramRun run = w.run("-565", "0", "1");
  // The message appears twice: once when the file fails and once as the result of the whole run.
  // The status 522 leaves 10 in its low eight bits.
  EXPECT_EQ(run.out,
            "Pixorant\nError: Couldn't create image output file\na.bmp is error\n"
            "Error: Couldn't create image output file\n");
  EXPECT_EQ(run.status, 522 & 0xFF);

  /* A header that cannot be created fails the file, and its source is not
     left behind without it. */
  ASSERT_EQ(rmdir((w.out + "/a.bmp.c").c_str()), 0);
  makeDirectory(w.out + "/a.bmp.h");
  run = w.run("-565", "0", "1");
  EXPECT_EQ(run.out,
            "Pixorant\nError: Couldn't create image output file\na.bmp is error\n"
            "Error: Couldn't create image output file\n");
  EXPECT_EQ(run.status, 522 & 0xFF);
  EXPECT_FALSE(fileExists(w.out + "/a.bmp.c"));

  makeDirectory(w.out + "/a.bmp.info.bin");
  run = w.run("-565", "2", "1");
  EXPECT_EQ(run.out, "Pixorant\na.bmp is error\nError: 1\n");
  EXPECT_NE(run.err.find("a.bmp.info.bin"), std::string::npos) << run.err;
}

TEST(Pipeline, SixteenBitBmpIsRefusedByTheReader) {
  Workspace w;
  std::vector<uint8_t> bmp = makeTrueColourBmp(2, 2, 24, kGradient);
  // The field is two bytes, low byte first; 24 and 16 both fit the low byte, so one assignment
  // changes it.
  bmp[28] = 16; /* biBitCount; rows of 2 pixels still fit the 8 bytes per row */
  writeBytes(w.in + "/a.bmp", bmp);
  const ProgramRun run = w.run("-565", "0", "1");
  EXPECT_EQ(run.out, "Pixorant\n<ERROR msg=\"Cannot read image.\"/>\na.bmp is error\nError: 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.err.empty());
}

TEST(Pipeline, DeclaredSizesAreCheckedAgainstTheFile) {
  Workspace w;
  std::vector<uint8_t> bmp = makeTrueColourBmp(4, 4, 24, kGradient);
  // Writes bfSize, the four bytes at offset 2, low byte first. It changes bmp itself, so each size
  // replaces the one before.
  const auto setFileSize = [&bmp](uint32_t size) {
    for (int i = 0; i < 4; ++i) bmp[2 + i] = uint8_t(size >> (8 * i));
  };
  /* bfSize beyond the file: a short read, also for a size near 4 GiB */
  for (uint32_t size : {uint32_t(bmp.size() + 1), 0xFFFFFFF0u}) {
    setFileSize(size);
    writeBytes(w.in + "/a.bmp", bmp);
    const ProgramRun run = w.run("-565", "0", "1");
    /* no status line; the walk then prints the directory's result */
    EXPECT_EQ(run.out, "Pixorant\nError: Cannot read file stream\nError: Cannot read file stream\n")
        << size;
    EXPECT_EQ(run.status, 525 & 0xFF);
  }
  /* bfSize short of the pixel rows: refused before any converter reads */
  setFileSize(60);
  writeBytes(w.in + "/a.bmp", bmp);
  const ProgramRun run = w.run("-565", "0", "1");
  EXPECT_EQ(run.out,
            "Pixorant\nError: BITMAPFILEHEADER::bfSize is small\na.bmp is error\nError: 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fileExists(w.out + "/a.bmp.c"));
}

TEST(Pipeline, BuffersBeyondThirtyTwoBitsAreRefused) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 4, 3, 32);
  /* 3 rows of 2 000 000 000 bytes would not fit the job's 32-bit sizes */
  const ProgramRun run = w.run("-A8", "0", "1", "0", {"/Width:2000000000"});
  EXPECT_EQ(run.out, "Pixorant\na.bmp is error\nError: 1\n");
  EXPECT_NE(run.err.find("exceed"), std::string::npos) << run.err;
  EXPECT_FALSE(fileExists(w.out + "/a.bmp.c"));
}

TEST(Pipeline, NormalisedCompressionReachesTheRecord) {
  Workspace w;
  writeGradientBmp(w.in + "/a.bmp", 4, 2);
  // The name "rle_L16" must be turned into code "13" before the record is written; "rle_l8" has no
  // such translation for "-565" and is refused in the list file test.
  const ProgramRun run = w.run("-565", "0", "rle_L16");
  ASSERT_EQ(run.out, "Pixorant\na.bmp is done\nError: 0\n") << run.err;
  /* code "13": the long image line, count width 2 */
  EXPECT_NE(readText(w.out + "/a.bmp.c").find("0, image_a, NULL, 0x0004, 0x0002, 0x00, 0x02, "),
            std::string::npos);
}

}  // namespace
