/* Decoding into memory: the image the core makes from a file or a buffer is
   the true-colour BMP the batch run writes beside its input, byte for byte;
   refusals come back as codes with notices and causes, nothing printed. */
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <tuple>

#include "convert.h"
#include "imageio/copy_fixture.h"
#include "support/fixtures.h"

namespace {

/* The notices and causes of results, kept; take() passes the code on. */
struct Collected {
  std::vector<std::pair<core::Notice, int>> notices;
  std::vector<std::string> causes;
  // Appends rather than replaces, so one Collected can gather several results in turn. A cause is
  // stored behind the result's file name, which is why a caller compares against text such as
  // "cut.png: the file ends early".
  int take(const Result& result) {
    for (const NoticeEvent& told : result.notices) notices.emplace_back(told.notice, told.value);
    if (!result.cause.empty()) causes.push_back(result.file + ": " + result.cause);
    return result.code;
  }
};

// Each channel gets its own formula, so swapped channels or axes change the bytes. At (4, 2) the
// top byte is 162, then 120, 100 and 56. Every term must stay below 256, or it spills into the
// channel above: x * 40 allows x up to 6.
uint32_t colourAt(int x, int y) {
  return (uint32_t(x * 40 + y) << 24) | (uint32_t(x * 30) << 16) | (uint32_t(y * 50) << 8) |
         uint32_t(x * y * 7);
}

/* The image as the true-colour BMP file it is or is written as: its header,
   then its rows bottom row first. */
std::vector<uint8_t> imageBytes(const core::Image& image) {
  std::vector<uint8_t> file = image.bmpHeader;
  const Raster& raster = image.raster;
  // The index is signed so that the loop can end at -1; a height of 0 leaves the header alone.
  // Whole strides are copied, so any padding bytes in a row are compared too.
  for (int32_t y = raster.height - 1; y >= 0; --y) file.insert(file.end(), raster.row(y), raster.row(y) + image.info.stride);
  return file;
}

// Binds the reader, so that the function has the two-path signature Case::batchCopy takes.
int pngCopy(const std::string& input, const std::string& output) {
  return writeDecodedCopy(readPngImage, input, output);
}
int jpegCopy(const std::string& input, const std::string& output) {
  return writeDecodedCopy(readJpegImage, input, output);
}

// Each file is decoded twice, from its path and from its bytes, and both images must serialise to
// the same expected file. The second image then goes through conversion, to show that it is usable
// and not just equal.
TEST(CoreDecode, InMemoryImagesEqualTheBatchRunsTrueColourCopies) {
  struct Case {
    const char* name;
    const InputFormat* input;
    std::vector<uint8_t> file;
    int (*batchCopy)(const std::string&, const std::string&);  /* null: converted as it is */
  };
  const Case cases[] = {
      {"rgb.png", findInputFormat("PNG"), makePng(5, 3, 2, 8, colourAt), pngCopy},
      {"rgba.png", findInputFormat("PNG"), makePng(5, 3, 6, 8, colourAt), pngCopy},
      {"photo.jpg", findInputFormat("JPEG"), makeJpeg(6, 4, 3, colourAt), jpegCopy},
      {"indexed.bmp", findInputFormat("BMP"),
       makeIndexedBmp(7, 3, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456},
                      [](int x, int y) { return uint8_t((x + y) % 4); }, 4),
       writeIndexedCopy},
      {"true.bmp", findInputFormat("BMP"), makeTrueColourBmp(5, 3, 32, colourAt), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file(c.name);
    writeBytes(path, c.file);
    std::vector<uint8_t> expected = c.file;
    // Without a batch copy the expected bytes stay those of the input itself.
    if (c.batchCopy != nullptr) {
      ASSERT_EQ(c.batchCopy(path, dir.file("copy.bmp")), 0);
      expected = readBytes(dir.file("copy.bmp"));
    }
    const core::ConvertOptions options{kFormat8888};
    Collected report;
    core::Image fromFile;
    ASSERT_EQ(report.take(core::decodeFile(path.c_str(), *c.input, options, fromFile)), 0);
    EXPECT_EQ(imageBytes(fromFile), expected);
    // A separate image, so that nothing left by the decoding from the path can satisfy the
    // comparison.
    core::Image fromBuffer;
    ASSERT_EQ(report.take(core::decodeBuffer(c.file, c.name, *c.input, options, fromBuffer)), 0);
    EXPECT_EQ(imageBytes(fromBuffer), expected);
    EXPECT_TRUE(report.causes.empty());

    core::Planes planes;
    ASSERT_EQ(report.take(core::convertImage(fromBuffer, options, planes)), 0);
    EXPECT_EQ(planes.width, fromBuffer.info.width);
    // Four bytes a pixel: the 5 x 3 pictures give 60.
    EXPECT_EQ(planes.convertedSize, 4 * planes.width * planes.height);
  }
}

TEST(CoreDecode, RefusalsAreReportedNotPrinted) {
  const std::vector<uint8_t> garbage = {'B', 'M', 1, 2, 3};
  const std::vector<uint8_t> png = makePng(4, 4, 2, 8, colourAt);
  struct Case {
    const char* name;
    const InputFormat* input;
    // Only a view: the vectors behind it are named locals declared before the table, so they
    // outlive it.
    std::span<const uint8_t> data;
    int32_t format;
    int code;
    core::Notice notice;
  };
  // The PNG is intact; what gets it refused is the requested format.
  const Case cases[] = {
      {"cut.bmp", findInputFormat("BMP"), garbage, kFormat565, 1, core::Notice::kCannotReadImage},
      {"empty.bmp", findInputFormat("BMP"), {}, kFormat565, 1, core::Notice::kCannotReadImage},
      {"p.png", findInputFormat("PNG"), png, kFormat32Pal256, 1, core::Notice::kNotSameBitCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both captures must be ended before the next round starts them again, so the check between
    // them is an EXPECT, which does not leave the function.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Collected report;
    core::Image image;
    const core::ConvertOptions options{c.format};
    EXPECT_EQ(report.take(core::decodeBuffer(c.data, c.name, *c.input, options, image)), c.code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Stops here on a wrong count, since the next line indexes the first notice.
    ASSERT_EQ(report.notices.size(), 1u);
    EXPECT_EQ(report.notices[0].first, c.notice);
  }
  /* A corrupt PNG names its cause. */
  std::vector<uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
  Collected report;
  core::Image image;
  EXPECT_EQ(report.take(core::decodeBuffer(cut, "cut.png", *findInputFormat("PNG"), {kFormat565}, image)), 1);
  ASSERT_FALSE(report.causes.empty());
  EXPECT_EQ(report.causes[0], "cut.png: the file ends early") << report.causes[0];
}

/* PNG inputs follow options.request: the batch rule by default, which
   refuses a grey or palette file; every colour type when asked. */
TEST(CoreDecode, PngRuleFollowsTheOptions) {
  const std::vector<uint8_t> grey = makePng(4, 2, 0, 8, colourAt);
  const std::vector<uint8_t> palette =
      makePngFromSamples(2, 1, 3, 4, {1, 0}, {{0x102030, 0x405060}, {0x80}});
  // The last member is the bit count expected once the file is accepted: 24 for the grey, 32 for
  // the palette picture.
  for (const auto& [name, png, bitCount] : {std::tuple{"grey.png", grey, 24}, std::tuple{"palette.png", palette, 32}}) {
    SCOPED_TRACE(name);
    core::ConvertOptions options{kFormat8888};
    Collected batch;
    core::Image image;
    EXPECT_EQ(batch.take(core::decodeBuffer(png, name, *findInputFormat("PNG"), options, image)), 1);
    ASSERT_EQ(batch.causes.size(), 1u);
    EXPECT_NE(batch.causes[0].find("only 8-bit RGB or RGBA"), std::string::npos) << batch.causes[0];

    // Nothing else in the options changes between the two decodes, so the different outcome comes
    // from this setting. The image of the refused attempt is reused on purpose of the same call.
    options.request.accept = InputAccept::kEveryValidFile;
    // A fresh collector, because the refusal's cause is still held in the first one.
    Collected every;
    ASSERT_EQ(every.take(core::decodeBuffer(png, name, *findInputFormat("PNG"), options, image)), 0);
    EXPECT_TRUE(every.causes.empty());
    EXPECT_EQ(image.info.bitCount, bitCount);
    core::Planes planes;
    ASSERT_EQ(every.take(core::convertImage(image, options, planes)), 0);
    EXPECT_EQ(planes.convertedSize, 4 * planes.width * planes.height);
  }
}

}  // namespace
