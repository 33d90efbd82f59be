/* Bitmap files: derived names, small utilities, loader, expander,
   saver and the "_NP_" true-colour copy of indexed inputs. */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bitmap_file.h"
#include "bmp_bytes.h"
#include "bmp_reader.h"
#include "file_util.h"
#include "messages.h"
#include "imageio/copy_fixture.h"
#include "support/fixtures.h"

namespace {

// Tests the bitmap file code stage by stage: deriving output names, loading, reading packed
// indices, expanding to 24 bits, saving, and the copy that joins these steps. Loader tests build a
// valid BMP in memory, patch or cut it, write it to a temporary directory and load it from there.
// Expander and saver tests fill a DibImage by hand instead, so they do not depend on the loader.
// The copy tests run from file to file and read the outcome back through readBmpImage. Refusals
// are checked by result code and often also by what must stay untouched: no pixels, no new file,
// an unchanged record.
bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// In these rows a suffix containing a dot replaces the input's extension, while "_NP_" goes in
// front of it and the extension stays. A dot in a directory name does not start an extension,
// whichever slash separates the path: "d:/in.old/logo" just gets "_NP_" appended.
TEST(DeriveOutputPath, Names) {
  struct Row { const char* input; const char* suffix; const char* expected; };
  const Row rows[] = {
      {"d:/in/logo.png", ".bmp", "d:/in/logo.bmp"},
      {"d:/in/logo.bmp", "_NP_", "d:/in/logo_NP_.bmp"},
      {"d:/in.old/logo", "_NP_", "d:/in.old/logo_NP_"},
      {"d:\\in.old\\logo", "_NP_", "d:\\in.old\\logo_NP_"},
      {"logo", "_NP_", "logo_NP_"},
      {"logo", ".bmp", "logo.bmp"},
      {"dir/photo.PNG", ".bmp", "dir/photo.bmp"},
      {"a.b.jpg", ".bmp", "a.b.bmp"},
      {"logo.png", "x.", "logox"},  /* a final '.' of the suffix is dropped */
  };
  for (const Row& row : rows) {
    char buffer[520];
    EXPECT_EQ(deriveOutputPath(buffer, sizeof buffer, row.input, row.suffix), 0) << row.input;
    EXPECT_STREQ(buffer, row.expected);
  }
}

TEST(DeriveOutputPath, BufferLimits) {
  char buffer[16];
  /* "abcdefghijk" + "_NP_" is 15 characters: fits 16 with its terminator, not 15. */
  EXPECT_EQ(deriveOutputPath(buffer, 16, "abcdefghijk", "_NP_"), 0);
  EXPECT_STREQ(buffer, "abcdefghijk_NP_");
  // The array still has 16 bytes; the size argument alone makes this call fail, so the function
  // must go by that number.
  EXPECT_EQ(deriveOutputPath(buffer, 15, "abcdefghijk", "_NP_"), kResultTextTooLong);
  /* the kept extension must fit as well */
  EXPECT_EQ(deriveOutputPath(buffer, 16, "abcdefg.bmp", "_NP_"), 0);
  // "abcdefg", "_NP_" and ".bmp" make 7 + 4 + 4 = 15 characters, which need 16 bytes with the
  // terminator.
  EXPECT_EQ(deriveOutputPath(buffer, 15, "abcdefg.bmp", "_NP_"), kResultTextTooLong);
  // With a size of 0 there is no room even for the terminator, so this is a refusal rather than an
  // empty string.
  EXPECT_EQ(deriveOutputPath(buffer, 0, "a", ".bmp"), kResultTextTooLong);
}

TEST(FileUtil, BuffersPathsAndStreams) {
  ByteBuffer buffer;
  EXPECT_EQ(allocateBuffer(buffer, 16), 0);
  EXPECT_TRUE(buffer);
  EXPECT_EQ(allocateBuffer(buffer, 0), 0);  /* an empty buffer is a buffer too */
  EXPECT_TRUE(buffer);

  std::unique_ptr<char[]> copy;
  EXPECT_EQ(duplicatePath(copy, "d:/in/a.png"), 0);
  EXPECT_STREQ(copy.get(), "d:/in/a.png");

  FilePtr none;
  // With no stream to close, the caller's code comes back unchanged, so error paths can call this
  // whether or not the file was opened.
  EXPECT_EQ(closeFileKeepCode(none, 7), 7);
  TempDir dir;
  FilePtr stream(std::fopen(dir.file("x").c_str(), "wb"));
  EXPECT_EQ(closeFileKeepCode(stream, 0), 0);
  // The close must also empty the pointer, or its destructor would close the same stream a second
  // time.
  EXPECT_FALSE(stream);
  /* A close whose buffered write fails turns 0 into 1027 and keeps any other code. */
  for (int code : {0, 5}) {
    FilePtr full(std::fopen("/dev/full", "wb"));
    ASSERT_TRUE(full);
    // These few bytes stay in the stdio buffer, so the device's "no space" error first appears
    // when the close flushes them.
    std::fputs("data", full.get());
    EXPECT_EQ(closeFileKeepCode(full, code), code == 0 ? kResultFileError : code);
  }
}

class BitmapFile : public ::testing::Test {
 protected:
  // Writes the bytes under the name in the test's directory and returns the full path. The row
  // loops reuse one name, so each round replaces the previous input.
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeBytes(dir.file(name), bytes);
    return dir.file(name);
  }
  TempDir dir;
};

// Gives neighbouring entries different values in all three channels; entry 1 is 0x07FE03. From
// entry 37 on, i * 7 exceeds 255 and spills above bit 23, so comparisons must cast each channel to
// uint8_t. Counts above 256 would make 255 - i wrap.
std::vector<uint32_t> rampPalette(size_t count) {
  std::vector<uint32_t> palette(count);
  for (size_t i = 0; i < count; ++i) palette[i] = uint32_t((i * 7) << 16 | (255 - i) << 8 | (i * 3 & 0xFF));
  return palette;
}

TEST_F(BitmapFile, LoadRefusals) {
  // Five 8-bit indices pad to a row of 8 bytes, so three rows take the 3 * 8 bytes that patched()
  // states as the default image size.
  const auto indexed = makeIndexedBmp(5, 3, 8, rampPalette(256), [](int x, int y) { return uint8_t(x + y); });
  auto patched = [&](size_t offset, uint32_t value, size_t offset2 = kOffSizeImage, uint32_t value2 = 3 * 8) {
    auto bytes = indexed;
    // The second field is written first so that the first one wins when both name the same offset.
    // The "biSizeImage one more" row relies on this: 24 is stored, then overwritten with 25.
    putLe32(bytes, offset2, value2);
    putLe32(bytes, offset, value);
    return bytes;
  };
  struct Row { const char* name; std::vector<uint8_t> bytes; int result; };
  // The cuts fall inside successive parts of the file: 10 bytes end within the 14-byte file
  // header, 40 within the info header that ends at 54, and 54 + 1000 leaves 1000 of the palette's
  // 1024 bytes. A short header or short pixel data counts as a file error, but a short palette as
  // a refusal.
  const Row rows[] = {
      {"BA signature", {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, kResultRefused},
      {"file header cut", truncated(indexed, 10), kResultFileError},
      {"info header cut", truncated(indexed, 40), kResultFileError},
      {"biSizeImage one more", patched(kOffSizeImage, 3 * 8 + 1), kResultBadSizeImage},
      {"biClrUsed 300", patched(kOffClrUsed, 300), kResultRefused},
      {"palette longer than the file", truncated(indexed, 54 + 1000), kResultRefused},
      {"pixel data cut", truncated(indexed, indexed.size() - 1), kResultFileError},
      /* sizes from the file are checked against its length before allocating */
      {"60000 rows", patched(kOffHeight, 60000, kOffSizeImage, 0), kResultFileError},
      {"60000 x 60000", patched(kOffHeight, 60000, kOffWidth, 60000), kResultRefused},
      {"biSize 20", patched(kOffInfoSize, 20), kResultRefused},
  };
  for (const Row& row : rows) {
    // A new record for each row, so pixels found after a failed load could not be left over from
    // an earlier one.
    DibImage dib;
    EXPECT_EQ(loadBmpFile(dib, put("in.bmp", row.bytes).c_str()).code, row.result) << row.name;
    EXPECT_EQ(dib.pixels, nullptr) << row.name;
  }
  DibImage dib;
  EXPECT_EQ(loadBmpFile(dib, dir.file("missing.bmp").c_str()).code, kResultFileError);
}

TEST_F(BitmapFile, LoadPalettesAndMasks) {
  struct Row { int bits; uint32_t clrUsed; size_t tableEntries; int32_t paletteCount; };
  // A biClrUsed of 0 stands for the full table of the depth, 256, 16 or 2 entries; a nonzero value
  // such as 20 is the count itself.
  const Row rows[] = {{8, 0, 256, 256}, {8, 20, 20, 20}, {4, 0, 16, 16}, {1, 0, 2, 2}};
  for (const Row& row : rows) {
    const auto palette = rampPalette(row.tableEntries);
    DibImage dib;
    ASSERT_EQ(loadBmpFile(dib, put("p.bmp", makeIndexedBmp(7, 2, row.bits, palette, [](int, int) { return uint8_t(1); },
                                                           row.clrUsed)).c_str()).code,
              0);
    EXPECT_EQ(dib.paletteCount(), row.paletteCount);
    // The loaded table keeps four bytes per entry with blue first, so entry 1 starts at byte 4 and
    // its red is byte 6. For the ramp these are red 7 and blue 3.
    EXPECT_EQ(dib.palette[4 * 1 + 2], uint8_t(palette[1] >> 16));  /* red of entry 1 */
    EXPECT_EQ(dib.palette[4 * 1 + 0], uint8_t(palette[1]));
    EXPECT_EQ(dib.header.biSizeImage, 2u * dib.stride);
  }

  /* 16-bit BI_RGB: the rows lie at bfOffBits whatever comes between; the
     batch rule loads them as stored, pixorant convert's decodes them as
     X1R5G5B5 (the top bit unused) into 24 bits. */
  auto bytes = makeTrueColourBmp(2, 2, 24, [](int, int) { return 0u; });
  putLe16(bytes, kOffBitCount, 16);
  // A 16-bit row of two pixels takes 4 bytes where the 24-bit one took 8, so a size stated for the
  // old rows would not match. Zero leaves the size to be worked out from the dimensions.
  putLe32(bytes, kOffSizeImage, 0);
  bytes.insert(bytes.begin() + 54, 16, 0);
  // Fills the gap with recognisable words. A loader that took the pixels from byte 54 instead of
  // bfOffBits would find 0x10 in the second byte, not 0xFC.
  for (uint32_t i = 0; i < 4; ++i) putLe32(bytes, 54 + 4 * i, 0x1000 + i);
  putLe32(bytes, kOffOffBits, 70);
  putLe16(bytes, 70, 0xFC1F); /* bottom-left pixel: red 31, green 0, blue 31 */
  DibImage dib;
  ASSERT_EQ(loadBmpFile(dib, put("m.bmp", bytes).c_str()).code, 0);
  EXPECT_EQ(dib.header.biBitCount, 16);
  EXPECT_EQ(dib.stride, 4);
  // The word 0xFC1F is stored low byte first, so its high byte comes second.
  EXPECT_EQ(dib.pixels[1], 0xFC);
  DibImage decoded;
  ASSERT_EQ(loadBmpFile(decoded, put("m.bmp", bytes).c_str(), InputAccept::kEveryValidFile).code, 0);
  EXPECT_EQ(decoded.header.biBitCount, 24);
  EXPECT_EQ(decoded.stride, 8);
  // The first six bytes are the bottom row in blue, green, red order. The five-bit value 31 widens
  // to 0xFF, the set top bit has no effect, and the second pixel is black.
  EXPECT_EQ(std::vector<uint8_t>(decoded.pixels.get(), decoded.pixels.get() + 6),
            (std::vector<uint8_t>{0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}));
}

TEST(IndexBitReaderTest, MostSignificantFirst) {
  const uint8_t row[] = {0xB4, 0x1E};
  struct Row { int bits; std::vector<uint32_t> indices; };
  // 0xB4 0x1E is 10110100 00011110 in binary. In pairs from the top that reads 2, 3, 1, 0, then 0,
  // 1, 3, 2. The 1-bit row stops after twelve indices, far enough to cross into the second byte.
  const Row rows[] = {
      {1, {1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1}},
      {2, {2, 3, 1, 0, 0, 1, 3, 2}},
      {4, {0xB, 0x4, 0x1, 0xE}},
      {8, {0xB4, 0x1E}},
  };
  for (const Row& r : rows) {
    IndexBitReader reader{};
    EXPECT_EQ(reader.beginIndices(r.bits), 0);
    // The depth is set before the row; the row is given by its start and the address just past its
    // last byte.
    EXPECT_EQ(reader.beginRow(row, row + 2), 0);
    for (uint32_t expected : r.indices) {
      // 99 is not among the expected indices, so a call that reports success without storing a
      // value fails the next check.
      uint32_t index = 99;
      EXPECT_EQ(reader.nextIndex(index), 0);
      EXPECT_EQ(index, expected) << r.bits;
    }
  }
}

/* A hand-made indexed record of `bits` per index, rows as given (bottom-up). */
void fillIndexed(DibImage& dib, int bits, int32_t width, const std::vector<std::vector<uint8_t>>& rows,
                 int32_t paletteCount) {
  // Starts from a cleared header so that reusing a record leaves no old field behind. A
  // paletteCount of 0 gives an empty table, which the true-colour case uses.
  dib.header = BitmapInfoHeader{};
  dib.header.biSize = 40;
  dib.header.biWidth = width;
  dib.header.biHeight = static_cast<int32_t>(rows.size());
  dib.header.biBitCount = static_cast<uint16_t>(bits);
  dib.header.biClrUsed = static_cast<uint32_t>(paletteCount);
  // The row length is fixed at 4 bytes whatever the width. Callers may pass at most 4 bytes per
  // row, since the copy below does not check; shorter rows are padded with the zeros of
  // make_unique.
  dib.stride = 4;
  dib.header.biSizeImage = static_cast<uint32_t>(rows.size() * 4);
  dib.pixels = std::make_unique<uint8_t[]>(rows.size() * 4);
  for (size_t r = 0; r < rows.size(); ++r) std::memcpy(dib.pixels.get() + 4 * r, rows[r].data(), rows[r].size());
  dib.palette.assign(size_t(paletteCount) * 4, 0);
  for (int32_t i = 0; i < paletteCount; ++i) {
    // The three channels start from different bases, so an expanded byte shows both channel and
    // index: 0x43 can only be green of entry 3 in these small tables.
    dib.palette[4 * i] = uint8_t(0x10 + i);      /* blue */
    dib.palette[4 * i + 1] = uint8_t(0x40 + i);  /* green */
    dib.palette[4 * i + 2] = uint8_t(0x80 + i);  /* red */
  }
}

TEST(ExpandIndexed, FourBitsWidthThree) {
  DibImage dib;
  // Three 4-bit indices take a byte and a half: 0x12 0x30 holds 1, 2, 3, and the last four bits
  // are padding that must not become a pixel.
  fillIndexed(dib, 4, 3, {{0x12, 0x30}, {0x45, 0x60}}, 16);
  ASSERT_TRUE(expandIndexedToRgb24(dib, 24).ok());
  // Three pixels of 3 bytes make 9, padded to the next multiple of 4.
  EXPECT_EQ(dib.stride, 12);
  EXPECT_EQ(dib.header.biBitCount, 24);
  EXPECT_EQ(dib.header.biSizeImage, 24u);
  EXPECT_EQ(dib.header.biClrUsed, 0u);
  EXPECT_TRUE(dib.palette.empty());
  const uint8_t expected[24] = {0x11, 0x41, 0x81, 0x12, 0x42, 0x82, 0x13, 0x43, 0x83, 0, 0, 0,
                                0x14, 0x44, 0x84, 0x15, 0x45, 0x85, 0x16, 0x46, 0x86, 0, 0, 0};
  EXPECT_EQ(std::memcmp(dib.pixels.get(), expected, sizeof expected), 0);
}

TEST(ExpandIndexed, TwoBitsAndRefusals) {
  DibImage two;
  // 0x1B is 00 01 10 11 in binary, the indices 0 to 3 in order, so the fourth pixel's blue lands
  // at byte 9.
  fillIndexed(two, 2, 4, {{0x1B}}, 4);
  ASSERT_TRUE(expandIndexedToRgb24(two, 24).ok());
  EXPECT_EQ(two.pixels[0], 0x10);  /* index 0 */
  EXPECT_EQ(two.pixels[9], 0x13);  /* index 3 */

  struct Row {
    const char* name;
    int bits;
    int32_t paletteCount;
    int target;
    uint8_t index;
    const char* cause;
  };
  const Row rows[] = {
      {"index past the table", 8, 4, 24, 4, "a pixel index lies past the colour table"},
      {"3 bits per index", 3, 8, 24, 0, "indexed depth is not 1, 2, 4 or 8 bits"},
      {"16 bits with a palette", 16, 2, 24, 0, "indexed depth is not 1, 2, 4 or 8 bits"},
      {"target 32", 8, 4, 32, 0, "only 24-bit expansion is supported"},
  };
  for (const Row& row : rows) {
    DibImage dib;
    fillIndexed(dib, row.bits, 1, {{row.index}}, row.paletteCount);
    // Remembers the buffer's address: a refused expansion must leave the record with its old
    // pixels and depth, not a half-converted state.
    const uint8_t* before = dib.pixels.get();
    const Result result = expandIndexedToRgb24(dib, row.target);
    EXPECT_EQ(result.code, kResultRefused) << row.name;
    EXPECT_EQ(result.cause, row.cause) << row.name;
    EXPECT_EQ(dib.pixels.get(), before) << row.name;
    EXPECT_EQ(dib.header.biBitCount, row.bits) << row.name;
  }

  DibImage shortRows;
  fillIndexed(shortRows, 8, 9, {{0}}, 4);  /* 9 indices in a 4-byte row */
  EXPECT_EQ(expandIndexedToRgb24(shortRows, 24).cause, "pixel rows shorter than the declared width");

  // A record that is already 24-bit succeeds without change; its 3-byte row stays padded to 4.
  DibImage trueColour;
  fillIndexed(trueColour, 24, 1, {{1, 2, 3}}, 0);
  EXPECT_TRUE(expandIndexedToRgb24(trueColour, 24).ok());
  EXPECT_EQ(trueColour.header.biBitCount, 24);
  EXPECT_EQ(trueColour.stride, 4);
}

void fillRgb24(DibImage& dib, int32_t width, int32_t height) {
  dib.header = BitmapInfoHeader{};
  dib.header.biSize = 40;
  dib.header.biWidth = width;
  dib.header.biHeight = height;
  dib.header.biBitCount = 24;
  // Rounds the row up to a multiple of 4: width 5 gives 15 bytes, stored as 16, so two rows take
  // the 32 bytes the layout test expects.
  dib.stride = (width * 3 + 3) / 4 * 4;
  dib.header.biSizeImage = static_cast<uint32_t>(dib.stride * height);
  dib.pixels = std::make_unique<uint8_t[]>(dib.header.biSizeImage);
  for (int32_t r = 0; r < height; ++r) {
    // Row 0 counts from 0 and row 1 from 100, so swapped or shifted rows show up in a comparison.
    // The padding bytes keep their zeros.
    for (int32_t i = 0; i < width * 3; ++i) dib.pixels[r * dib.stride + i] = uint8_t(r * 100 + i);
  }
}

TEST_F(BitmapFile, SaveLayoutAndAlignment) {
  for (uint32_t align : {1u, 16u}) {
    DibImage dib;
    fillRgb24(dib, 5, 2);
    dib.offsetAlign = align;
    const std::string path = dir.file("out.bmp");
    ASSERT_EQ(saveBmpFile(dib, path.c_str()).code, 0);
    const auto bytes = readBytes(path);
    // The headers end at byte 54; aligning to 16 moves the pixels up to 64, and the file grows by
    // the same 10 bytes.
    const uint32_t offBits = align == 1 ? 54 : 64;
    ASSERT_EQ(bytes.size(), offBits + 32u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le32(bytes, 2), offBits + 32u);
    EXPECT_EQ(le32(bytes, 6), 0u);
    EXPECT_EQ(le32(bytes, 10), offBits);
    // Compares the header in memory with the 40 bytes in the file, which holds because the struct
    // has the file's layout and the host is little-endian.
    EXPECT_EQ(std::memcmp(bytes.data() + 14, &dib.header, 40), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + offBits, dib.pixels.get(), 32), 0);
  }
}

TEST_F(BitmapFile, SaveRefusalsAndWriteFailures) {
  DibImage indexed;
  // The saver does not take indexed records; they have to be expanded first. The check below shows
  // that the refusal comes before a file is created.
  fillIndexed(indexed, 8, 1, {{0}}, 1);
  EXPECT_EQ(saveBmpFile(indexed, dir.file("no.bmp").c_str()).code, kResultRefused);
  EXPECT_FALSE(exists(dir.file("no.bmp")));

  DibImage dib;
  fillRgb24(dib, 5, 2);
  EXPECT_EQ(saveBmpFile(dib, dir.file("missing-dir/out.bmp").c_str()).code, kResultFileError);
  ::mkdir(dir.file("a-directory.bmp").c_str(), 0755);
  EXPECT_EQ(saveBmpFile(dib, dir.file("a-directory.bmp").c_str()).code, kResultFileError);
  /* A link at the name is replaced by the bitmap; what it points to is
     never written. */
  {
    std::ofstream precious(dir.file("precious.txt"));
    precious << "precious";
  }
  ASSERT_EQ(::symlink("precious.txt", dir.file("linked.bmp").c_str()), 0);
  EXPECT_EQ(saveBmpFile(dib, dir.file("linked.bmp").c_str()).code, kResultOk);
  struct stat status {};
  // lstat looks at the name itself. stat would follow a surviving link to precious.txt and report
  // a regular file either way.
  ASSERT_EQ(::lstat(dir.file("linked.bmp").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  std::ifstream precious(dir.file("precious.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "precious");
  /* A FIFO at the name refuses the bitmap without blocking. */
  ASSERT_EQ(::mkfifo(dir.file("fifo.bmp").c_str(), 0644), 0);
  EXPECT_EQ(saveBmpFile(dib, dir.file("fifo.bmp").c_str()).code, kResultFileError);

  /* A file-size limit cuts the write short: 1027 and no partial file left. */
  fillRgb24(dib, 400, 400);
  const std::string limited = dir.file("limited.bmp");
  // The limit is set in a child process so that it ends there and cannot affect the later tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when the limit is passed; ignored, it lets the write
    // fail with an error that the saver can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The bitmap has 400 rows of 1200 bytes, 480000 in all, so 4096 bytes are used up long before
    // the end.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = saveBmpFile(dib, limited.c_str()).code;
    // The exit status carries the verdict, because a failed expectation in the child would not be
    // counted in the parent. _exit also keeps the child from running the remaining tests or the
    // parent's exit handlers.
    _exit(result == kResultFileError && !exists(limited) ? 0 : 1);
  }
  int status2 = 0;
  waitpid(child, &status2, 0);
  // The exit status means something only after a normal exit, so a child killed by a signal counts
  // as a failure too.
  EXPECT_TRUE(WIFEXITED(status2) && WEXITSTATUS(status2) == 0);
}

TEST_F(BitmapFile, TrueColourCopyOfIndexedFiles) {
  struct Row { const char* name; int bits; size_t entries; uint32_t clrUsed; bool core; int width; };
  const Row rows[] = {
      {"8-bit", 8, 256, 0, false, 7},
      {"8-bit, 20 used", 8, 20, 20, false, 5},
      {"4-bit odd width", 4, 16, 0, false, 3},
      {"1-bit width 10", 1, 2, 0, false, 10},
      {"core 8-bit", 8, 256, 0, true, 6},
      {"core 4-bit", 4, 16, 0, true, 9},
  };
  for (const Row& row : rows) {
    const auto palette = rampPalette(row.entries);
    // The modulo keeps each index inside the table, including the one with 20 entries, as an index
    // past it would make the copy fail.
    auto indexAt = [&](int x, int y) { return uint8_t((x * 3 + y * 5) % row.entries); };
    const std::string input = put("logo.bmp", makeIndexedBmp(row.width, 4, row.bits, palette, indexAt, row.clrUsed,
                                                             row.core));
    ASSERT_EQ(writeIndexedCopy(input, dir.file("logo_NP_.bmp")), 0) << row.name;
    const auto written = readBytes(dir.file("logo_NP_.bmp"));
    ASSERT_GE(written.size(), 54u);
    // The copy has a 40-byte info header even when the input has the shorter core header.
    EXPECT_EQ(le32(written, 14), 40u) << row.name;
    EXPECT_EQ(le16(written, 28), 24u) << row.name;
    EXPECT_EQ(le32(written, 46), 0u) << row.name;  /* biClrUsed */
    EXPECT_EQ(le32(written, 50), 0u) << row.name;  /* biClrImportant */
    // Width 7 needs 21 bytes, padded to 24; four such rows after 54 header bytes give 150.
    EXPECT_EQ(written.size(), 54u + 4u * ((row.width * 3 + 3) / 4 * 4)) << row.name;

    /* Read back through the BMP reader: every pixel is its palette colour. */
    RasterImagePtr image;
    ASSERT_EQ(readBmpImage(dir.file("logo_NP_.bmp").c_str(), image).code, 0) << row.name;
    EXPECT_EQ(image->paletteCount, 0) << row.name;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < row.width; ++x) {
        const uint32_t c = palette[indexAt(x, y)];
        // The reader's pixels are packed without row padding and with red first, unlike the file's
        // padded rows that start with blue.
        const uint8_t* p = image->pixels.data() + 3 * (y * row.width + x);
        ASSERT_EQ(p[0], uint8_t(c >> 16)) << row.name << " " << x << "," << y;
        ASSERT_EQ(p[1], uint8_t(c >> 8)) << row.name;
        ASSERT_EQ(p[2], uint8_t(c)) << row.name;
      }
    }
  }
}

/* A 24- or 32-bit file that carries a colour table gets a copy too (the BMP
   reader counts its table as a palette): same pixels, but neither the table
   nor the header's count of it. */
TEST_F(BitmapFile, TrueColourCopyOfTrueColourFileWithTable) {
  for (const int bits : {24, 32}) {
    // Adds 1 to each colour channel from one pixel to the next, so the six pixels all differ and a
    // misplaced one is noticed. The high byte 0x80 is the fourth byte in the 32-bit case.
    auto bytes = makeTrueColourBmp(3, 2, bits, [](int x, int y) { return 0x80102030u + 0x10101u * (x + 3 * y); });
    // Taken before the table is inserted, so these are the bare pixel rows with their padding, the
    // exact bytes expected in the copy.
    const std::vector<uint8_t> pixels(bytes.begin() + kOffPixels, bytes.end());
    bytes.insert(bytes.begin() + kOffPixels, 16 * 4, 0x55);
    // The insertion moved the pixels, so the file size, the pixel offset (54 + 64 = 118) and the
    // colour counts are corrected to describe a consistent file.
    putLe32(bytes, kOffFileSize, static_cast<uint32_t>(bytes.size()));
    putLe32(bytes, kOffOffBits, kOffPixels + 16 * 4);
    putLe32(bytes, kOffClrUsed, 16);
    putLe32(bytes, kOffClrUsed + 4, 16); /* biClrImportant */
    const std::string input = put("photo.bmp", bytes);
    RasterImagePtr original;
    ASSERT_EQ(readBmpImage(input.c_str(), original).code, 0) << bits;
    // Confirms that the reader really counts the table; otherwise the zero found in the copy would
    // prove nothing.
    ASSERT_EQ(original->paletteCount, 16) << bits;

    ASSERT_EQ(writeIndexedCopy(input, dir.file("photo_NP_.bmp")), 0) << bits;
    const auto written = readBytes(dir.file("photo_NP_.bmp"));
    ASSERT_EQ(written.size(), kOffPixels + pixels.size()) << bits;
    EXPECT_EQ(le32(written, kOffOffBits), uint32_t{kOffPixels}) << bits;
    // The depth stays as it was: a 32-bit input is copied as 32 bits, not reduced to 24.
    EXPECT_EQ(le16(written, kOffBitCount), bits);
    EXPECT_EQ(le32(written, kOffClrUsed), 0u) << bits;
    EXPECT_EQ(le32(written, kOffClrUsed + 4), 0u) << bits;
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + kOffPixels, written.end()), pixels) << bits;
    RasterImagePtr copy;
    ASSERT_EQ(readBmpImage(dir.file("photo_NP_.bmp").c_str(), copy).code, 0) << bits;
    EXPECT_EQ(copy->paletteCount, 0) << bits;
  }
}

TEST_F(BitmapFile, TrueColourCopyRefusals) {
  /* An index at or above the used entries: refused, no file written. */
  const std::string input = put("pal.bmp", makeIndexedBmp(4, 2, 8, rampPalette(4), [](int x, int) { return uint8_t(x + 1); }, 4));
  // The indices in a row are 1 to 4 and the table has entries 0 to 3, so just the last column lies
  // outside; one bad index is enough to refuse the whole copy.
  EXPECT_EQ(writeIndexedCopy(input, dir.file("pal_NP_.bmp")), kResultRefused);
  EXPECT_FALSE(exists(dir.file("pal_NP_.bmp")));

  /* 16-bit input: nothing to expand, and it is not saved. */
  auto sixteen = makeTrueColourBmp(2, 2, 24, [](int, int) { return 0u; });
  putLe16(sixteen, kOffBitCount, 16);
  putLe32(sixteen, kOffSizeImage, 0);
  const std::string input16 = put("sixteen.bmp", sixteen);
  EXPECT_EQ(writeIndexedCopy(input16, dir.file("sixteen_NP_.bmp")), kResultRefused);
  EXPECT_FALSE(exists(dir.file("sixteen_NP_.bmp")));
}

}  // namespace
