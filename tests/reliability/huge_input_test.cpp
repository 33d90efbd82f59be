/* Huge images. A file that declares far more pixels than it holds fails at
   once, within a 2 GiB address space and without touching much memory; a
   real 8192 x 8192 picture converts correctly (peak memory is reported);
   `pixorant convert` admits large images by their memory, and one that
   finds no memory fails alone. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bad_corpus.h"
#include "fixtures.h"
#include "program_runner.h"

namespace {

// Runs the converter as a child process under a 2 GiB address-space limit and judges it by exit
// status, printed text and files written. One test feeds it the corpus entries that declare giant
// dimensions and expects a quick, cheap refusal. The other streams a generated bitmap to disk,
// converts it to raw RGB565 and compares chosen pixels with values recomputed from the same colour
// formulas, so no reference image is needed. Writer and check share top-down coordinates.
constexpr uint64_t kTwoGiB = uint64_t{2} << 30;

TEST(HugeInputs, DeclaredGiantsFailFastInTwoGiB) {
  for (const BadInput& input : makeBadCorpus()) {
    if (input.name.find("huge_60000") == std::string::npos) continue;
    TempDir work;
    writeBytes(work.file(input.name), input.bytes);
    ProgramLimits limits;
    limits.addressSpaceBytes = kTwoGiB;
    const ProgramResult run =
        runPixorant(work.path, {"-565", input.name, "0", "0", input.inputKind, "0", "0", "0"}, limits);
    SCOPED_TRACE(input.name + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    // A crash, or the runner's SIGKILL at its timeout, would appear here as a nonzero signal.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.out.find(input.name + " is error\n"), std::string::npos);
    EXPECT_FALSE(run.err.empty());
    EXPECT_LT(run.seconds, 10.0);
    /* A refusal before any pixel buffer exists (ASan's shadow adds its own). */
    EXPECT_LT(run.peakRssKb, builtWithAddressSanitizer() ? 400 * 1024 : 64 * 1024);
    std::printf("%-22s %6.2f s, peak RSS %ld KiB\n", input.name.c_str(), run.seconds, run.peakRssKb);
  }
}

// The cast wraps modulo 256: at x = 100, y = 0 the sum 300 is stored as 44. Each channel has its
// own formula, so swapped channels or axes change the result.
uint8_t red(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 3 + y); }
uint8_t green(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x ^ y); }
uint8_t blue(uint32_t x, uint32_t y) { return static_cast<uint8_t>(y * 5 + (x >> 5)); }

/* Streams a bottom-up 24-bit file row by row (the width keeps rows unpadded). */
void writeBigBmp(const std::string& path, uint32_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<uint8_t> header(54, 0);
  // Stores the value least significant byte first, whatever the host's byte order: 54 becomes 36
  // 00 00 00 in hex.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put32(2, 54 + size * size * 3);
  put32(10, 54);
  put32(14, 40);
  put32(18, size);
  put32(22, size);
  header[26] = 1;
  header[28] = 24;
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  // One row is reused for the whole picture, so the test holds 24 KiB of pixels instead of 192
  // MiB.
  std::vector<uint8_t> row(size * 3);
  for (uint32_t k = 0; k < size; ++k) {
    // The first row written is the bottom one: k = 0 gives y = 8191.
    const uint32_t y = size - 1 - k;
    for (uint32_t x = 0; x < size; ++x) {
      row[3 * x] = blue(x, y);
      row[3 * x + 1] = green(x, y);
      row[3 * x + 2] = red(x, y);
    }
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
}

uint32_t rgb565(uint32_t x, uint32_t y) {
  // At (100, 0) the channels 44, 100 and 3 become 5, 25 and 0, packed as 0x2B20.
  return ((red(x, y) >> 3u) << 11) | ((green(x, y) >> 2u) << 5) | (blue(x, y) >> 3u);
}

TEST(HugeInputs, Real8192SquareConvertsCorrectly) {
  constexpr uint32_t kSize = 8192;
  TempDir work;
  writeBigBmp(work.file("big.bmp"), kSize);
  ProgramLimits limits;
  limits.addressSpaceBytes = kTwoGiB;
  /* Raw output, big-endian 16-bit values, rows from the top. */
  const ProgramResult run = runPixorant(work.path, {"-565", "big.bmp", "2", "0", "0", "0", "0", "0"}, limits);
  SCOPED_TRACE("stdout:\n" + run.out + "stderr:\n" + run.err);
  ASSERT_EQ(run.signal, 0);
  EXPECT_EQ(run.out, "Pixorant\nbig.bmp is done\nError: 0\n");
  EXPECT_EQ(run.exitStatus, 0);
  std::printf("8192 x 8192 24-bit -> RGB565 raw: %.1f s, peak RSS %ld MiB\n", run.seconds, run.peakRssKb / 1024);
  RecordProperty("peak_rss_kib", std::to_string(run.peakRssKb));

  std::ifstream raw(work.file("big.bmp.raw.bin"), std::ios::binary);
  raw.seekg(0, std::ios::end);
  EXPECT_EQ(uint64_t(raw.tellg()), uint64_t{kSize} * kSize * 2);
  const uint32_t probes[][2] = {{0, 0}, {1, 0}, {kSize - 1, 0}, {0, kSize - 1}, {4095, 2047}, {kSize - 1, kSize - 1}};
  for (const auto& probe : probes) {
    uint8_t bytes[2] = {};
    // Pixel (4095, 2047) starts at byte (2047 * 8192 + 4095) * 2 = 33546238.
    raw.seekg(std::streamoff((uint64_t{probe[1]} * kSize + probe[0]) * 2));
    raw.read(reinterpret_cast<char*>(bytes), 2);
    EXPECT_EQ((uint32_t{bytes[0]} << 8) | bytes[1], rgb565(probe[0], probe[1])) << probe[0] << "," << probe[1];
  }
  const std::vector<uint8_t> info = readBytes(work.file("big.bmp.info.bin"));
  // Must stop the test on a mismatch, because the lines below index into the data.
  ASSERT_EQ(info.size(), 24u);
  EXPECT_EQ((info[12] << 8) | info[13], 8192);  /* width, most significant byte first */
  EXPECT_EQ((info[14] << 8) | info[15], 8192);
}

/* Four 6144 x 6144 images on four jobs in a 600 MB address space: admitted
   by their estimated memory they wait for each other and all convert; let in
   together (a limit far above the machine's) some find no memory, and each
   of those fails alone with the cause and its size while the others
   convert, no temporary file stays, the run ends with its summary. */
TEST(HugeInputs, ConvertAdmitsLargeImagesByTheirMemory) {
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  TempDir work;
  std::filesystem::create_directory(work.file("in"));
  writeBigBmp(work.file("in/a.bmp"), 6144);
  for (const char* name : {"b", "c", "d"}) {
    ASSERT_EQ(::link(work.file("in/a.bmp").c_str(), work.file(std::string("in/") + name + ".bmp").c_str()), 0);
  }
  ProgramLimits limits;
  limits.addressSpaceBytes = 600u << 20;
  const auto leftovers = [&](const std::string& directory) {
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work.file(directory))) {
      count += entry.path().filename().string().starts_with(".pixorant-") ? 1 : 0;
    }
    return count;
  };
  const std::vector<std::string> args = {"convert", "-f", "rgb565", "-k", "bin", "-j", "4", "-o"};

  std::vector<std::string> gated = args;
  gated.insert(gated.end(), {"gated", "in"});
  ProgramResult run = runPixorant(work.path, gated, limits);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("4 converted, 0 failed"), std::string::npos) << run.err;

  std::vector<std::string> together = args;
  together.insert(together.end(), {"together", "--memory-limit", "100G", "in"});
  run = runPixorant(work.path, together, limits);
  SCOPED_TRACE(run.err);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 1);
  size_t failed = 0;
  for (size_t at = run.err.find(".bmp: "); at != std::string::npos; at = run.err.find(".bmp: ", at + 1)) {
    EXPECT_EQ(run.err.compare(at + 6, 40, "out of memory: converting it takes about"), 0);
    ++failed;
  }
  EXPECT_GE(failed, 1u);
  EXPECT_NE(run.err.find(std::to_string(4 - failed) + " converted, " + std::to_string(failed) + " failed"),
            std::string::npos);
  EXPECT_EQ(leftovers("together"), 0);
  for (const auto& entry : std::filesystem::directory_iterator(work.file("together"))) {
    if (entry.path().extension() == ".bin" && entry.path().string().find(".info") == std::string::npos) {
      EXPECT_EQ(entry.file_size(), uint64_t{6144} * 6144 * 2) << entry.path();
    }
  }
}

}  // namespace
