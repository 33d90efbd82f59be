/* The input table against real files: each row's matcher takes the files
   of its format and no other row's matcher does, whatever the file's name;
   its size probe reads the size the header declares; a head no row knows,
   or one too short for its probe, gives no format or no size. */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "image_probe.h"
#include "input_format.h"
#include "support/fixtures.h"

namespace {

// The tests here compare formats and sizes, so the pixel values matter to none of the checks; the
// colours only give the encoders something that varies.
uint32_t gradient(int x, int y) { return 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8; }

// The two probes are recorded apart because they can disagree: a cut file may match a row yet give
// no size. A null format means no row took the file, and size counts only when sized is true.
struct Probed {
  const InputFormat* format = nullptr;
  bool sized = false;
  ImageSize size;
};

/* The file named so that no suffix can tell its format. */
Probed probe(const std::vector<uint8_t>& file) {
  TempDir dir;
  writeBytes(dir.file("image.txt"), file);
  Probed probed;
  probed.format = probeInputFormat(dir.file("image.txt").c_str());
  probed.sized = probeImageSize(dir.file("image.txt").c_str(), probed.size);
  return probed;
}

TEST(InputFormats, EveryRowHasTheFunctionsItsFrontEndsCall) {
  for (const InputFormat& row : kInputFormats) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.matches != nullptr && row.probeSize != nullptr && row.decode != nullptr);
    // A row has both a copy suffix and a batch kind, or neither; setting just one of them in a new
    // row fails here.
    EXPECT_EQ(row.batchCopySuffix != nullptr, row.batchKind != kNoBatchKind);
  }
}

TEST(InputFormats, FilesAreKnownByTheirContentAndDeclaredSize) {
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
    const char* format;
    uint32_t width;
    uint32_t height;
  };
  const Case cases[] = {
      {"bottom-up BMP", makeTrueColourBmp(7, 3, 24, gradient), "BMP", 7, 3},
      {"top-down BMP", makeTrueColourBmp(7, 3, 32, gradient, true), "BMP", 7, 3},
      {"core-header BMP", makeIndexedBmp(5, 2, 1, {0, 0xFFFFFF}, [](int x, int) { return uint8_t(x & 1); }, 0, true),
       "BMP", 5, 2},
      {"RGB PNG", makePng(9, 4, 2, 8, gradient), "PNG", 9, 4},
      {"interlaced 16-bit grey PNG", makePng(9, 4, 0, 16, gradient, true), "PNG", 9, 4},
      {"colour JPEG", makeJpeg(11, 6, 3, gradient), "JPEG", 11, 6},
      {"grey JPEG", makeJpeg(3, 13, 1, gradient), "JPEG", 3, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Probed probed = probe(c.file);
    EXPECT_EQ(probed.format, findInputFormat(c.format));
    // Stops the test on a failed probe, since the size compared below would then hold nothing read
    // from the file.
    ASSERT_TRUE(probed.sized);
    EXPECT_EQ(probed.size.width, c.width);
    EXPECT_EQ(probed.size.height, c.height);
    // The matchers get at most kHeadBytes, and the smaller of the two lengths keeps the span
    // inside a file shorter than that.
    const std::span<const uint8_t> head(c.file.data(), std::min(c.file.size(), kHeadBytes));
    // Runs each row's matcher instead of relying on the probe's answer, which names one row and so
    // could not show that a second one accepts the same head.
    EXPECT_EQ(std::count_if(std::begin(kInputFormats), std::end(kInputFormats),
                            [&](const InputFormat& row) { return row.matches(head); }),
              1);
  }
}

TEST(InputFormats, UnknownOrShortHeadsGiveNoFormatOrNoSize) {
  const std::vector<uint8_t> bmp = makeTrueColourBmp(4, 4, 24, gradient);
  const std::vector<uint8_t> png = makePng(4, 4, 2, 8, gradient);
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
    const char* format; /* null: no row */
  };
  // The cuts fall just short of what is needed. A PNG has its width at bytes 16 to 19 and its
  // height at 20 to 23, so 20 bytes hold the width alone. A BMP height takes bytes 22 to 25, so 25
  // bytes lack its last one. The last JPEG goes straight to a scan, with no frame header to
  // declare a size.
  const Case cases[] = {
      {"empty", {}, nullptr},
      {"one byte", {'B'}, nullptr},
      {"PNG signature cut", std::vector<uint8_t>(png.begin(), png.begin() + 7), nullptr},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0}, nullptr},
      {"PNG signature alone", std::vector<uint8_t>(png.begin(), png.begin() + 8), "PNG"},
      {"PNG cut in IHDR", std::vector<uint8_t>(png.begin(), png.begin() + 20), "PNG"},
      {"BMP cut in its information header", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 25), "BMP"},
      {"JPEG start marker alone", {0xFF, 0xD8}, "JPEG"},
      {"JPEG scan before any frame", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Probed probed = probe(c.file);
    EXPECT_EQ(probed.format, c.format != nullptr ? findInputFormat(c.format) : nullptr);
    EXPECT_FALSE(probed.sized);
  }
  ImageSize size;
  // A path that cannot be opened gives the same answers as an unknown head, false and null.
  EXPECT_FALSE(probeImageSize("/nonexistent/image.png", size));
  EXPECT_EQ(probeInputFormat("/nonexistent/image.png"), nullptr);
}

}  // namespace
