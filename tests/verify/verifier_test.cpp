/* The verifier's failures: real encoder outputs handed over corrupted (the
   verifier takes the bytes, so a test needs no other seam), and the causes
   and offsets it reports for each kind of damage. */
#include <gtest/gtest.h>

#include <string>

#include "format_table.h"
#include "round_trip.h"
#include "verifier.h"

namespace {

const ArrayNames kNames = arrayNamesOf("a");

using round_trip::Bytes;
using round_trip::Conversion;
using round_trip::Outputs;

class Verification : public ::testing::Test {
 protected:
  static uint32_t flagsOf(const char* code) { return kCompressionRows[compressionCodeRow(code)].flags; }
  /* The small picture converted to `format` and written with `code`. */
  void make(int32_t format, const char* code, int32_t byteOrder) {
    conversion = round_trip::convert(format, round_trip::pictures()[0]);
    outputs = round_trip::write(conversion, flagsOf(code), byteOrder);
    coding = {flagsOf(code), byteOrder, outputs.countBytes};
  }
  Result raw() { return verifier.checkRaw(conversion.view(), coding, outputs.raw, kNames); }
  Result source() { return verifier.checkSource(conversion.view(), coding, outputs.source, kNames); }

  Verifier verifier;
  Conversion conversion;
  Outputs outputs;
  OutputCoding coding;
};

void expectFailure(const Result& result, const std::string& array, const std::string& cause,
                   int64_t offset) {
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.file, array);
  EXPECT_EQ(result.cause, cause);
  EXPECT_EQ(result.offset, offset);
}

/* A listed byte maps back to its byte of the converted plane: the second
   unit's low byte is listed 4th in byte order 0 and stored 3rd. */
TEST_F(Verification, PlainDifferenceNamesThePlaneOffset) {
  make(kFormat565, "1", 0);
  ASSERT_TRUE(raw().ok()) << raw().cause;
  outputs.raw[3] ^= 0x01;
  expectFailure(raw(), "image_a", "image_a differs from the converted plane at byte 2", 2);
  outputs.raw[3] ^= 0x01;
  outputs.raw.insert(outputs.raw.end(), {0, 0});
  expectFailure(raw(), "", "2 bytes follow the last array of the raw data file", -1);
  outputs.raw.resize(outputs.raw.size() - 5);
  expectFailure(raw(), "image_a", "image_a lists 77 bytes, the converted plane gives 80", 76);
}

TEST_F(Verification, BrokenVantrelStreams) {
  make(kFormat565, "12", 1);
  ASSERT_TRUE(raw().ok()) << raw().cause;
  ASSERT_EQ(outputs.raw[2], 5); /* the first five pixels are one run */
  outputs.raw[2] = 0;
  expectFailure(raw(), "image_a", "image_a holds a record with a count of 0 at byte 0", -1);
  outputs.raw[2] = 6;
  EXPECT_EQ(raw().file, "image_a");
  EXPECT_EQ(raw().offset, 10); /* the sixth pixel is not the run's colour */
  outputs.raw[2] = 5;
  outputs.raw.insert(outputs.raw.end(), {0x12, 0x34, 0x01});
  expectFailure(raw(), "image_a", "image_a decodes to 82 bytes, the converted plane gives 80", 80);
  outputs.raw.pop_back();
  expectFailure(raw(), "image_a", "image_a ends inside a RLE16_L8 record (" + std::to_string(outputs.raw.size()) + " bytes)",
                -1);
}

/* Image stream and alpha stream back to back: the image's records end
   where its plane does, the rest is the alpha array. */
TEST_F(Verification, TwoStreamsInOneRawFile) {
  make(kFormat8565, "52", 0);
  ASSERT_TRUE(raw().ok()) << raw().cause;
  ASSERT_TRUE(source().ok()) << source().cause;
  outputs.raw.back() ^= 0x02; /* the count of the alpha's last run */
  EXPECT_EQ(raw().file, "alpha_a");
  EXPECT_NE(raw().cause.find("alpha_a decodes to"), std::string::npos) << raw().cause;
}

/* Flagged runs do not carry one bit of each value: the plane may differ
   there, nowhere else. */
TEST_F(Verification, FlaggedRunsLeaveOutTheirBit) {
  make(kFormat888, "16", 0);
  ASSERT_TRUE(raw().ok()) << raw().cause;
  conversion.image()[0] ^= 0x01; /* bit 16 of the first value */
  EXPECT_TRUE(raw().ok()) << raw().cause;
  EXPECT_TRUE(source().ok()) << source().cause;
  conversion.image()[0] ^= 0x02; /* bit 17 */
  expectFailure(raw(), "image_a", "image_a differs from the converted plane at byte 0", 0);

  make(kFormat8888, "17", 1);
  conversion.image()[1] ^= 0x01; /* bit 24 */
  EXPECT_TRUE(raw().ok()) << raw().cause;
  conversion.image()[41] ^= 0x80; /* bit 31 of the eleventh value */
  expectFailure(raw(), "image_a", "image_a differs from the converted plane at byte 41", 41);
}

TEST_F(Verification, SimpleRleBreakingOff) {
  make(kFormat888, "11", 1);
  ASSERT_TRUE(raw().ok()) << raw().cause;
  outputs.raw[0] = 0;
  expectFailure(raw(), "image_a", "image_a breaks off in the record at byte 0", -1);
  outputs.raw[0] = 255;
  EXPECT_FALSE(raw().ok());
}

TEST_F(Verification, RecordAndPairingChecks) {
  make(kFormat565, "12", 0);
  coding.countBytes = 2;
  expectFailure(raw(), "", "the record's countBytes is 2, its arrays need 1", -1);
  coding = {flagsOf("16"), 0, 0};
  expectFailure(raw(), "", "rgb565 does not take compression code 16", -1);
  coding = {flagsOf("12"), 0, 1};
  ConvertedImage image = conversion.view();
  image.image = image.image.first(79);
  expectFailure(verifier.checkRaw(image, coding, outputs.raw, kNames), "image_a",
                "the converted image plane holds 79 bytes, its geometry needs 80", -1);
  ConvertedImage listed = conversion.view();
  listed.layout = PlaneLayout::kListedBig;
  EXPECT_FALSE(verifier.checkRaw(listed, coding, outputs.raw, kNames).ok());
}

TEST_F(Verification, ArraysMissingOrUnexpectedInTheSource) {
  make(kFormat8565, "3", 1);
  ASSERT_TRUE(source().ok()) << source().cause;
  const size_t alpha = outputs.source.find("alpha_a[]");
  outputs.source.replace(alpha, 7, "alpha_b");
  expectFailure(source(), "alpha_a", "alpha_a is missing from the C source", -1);

  make(kFormat565, "1", 0);
  outputs.source += "static const char alpha_a[] = {0x01, };\n";
  expectFailure(source(), "alpha_a", "alpha_a is in the C source although the compression code writes no such array",
                -1);
  outputs.source += "static const unsigned char image_a[] = {0x01, };\n";
  expectFailure(source(), "image_a", "image_a is defined twice in the C source", -1);
}

/* An array of 16-bit literals (a firmware's own uint16_t table) verifies in
   either byte order: the literals' bytes follow it. */
TEST_F(Verification, SixteenBitLiteralsInEitherByteOrder) {
  make(kFormat565, "1", 0);
  std::string text = "const uint16_t image_a[] = {";
  const std::span<const uint8_t> plane = conversion.view().image;
  for (size_t i = 0; i + 1 < plane.size(); i += 2) {
    char literal[16];
    std::snprintf(literal, sizeof literal, "0x%02x%02x, ", plane[i + 1], plane[i]);
    text += literal;
  }
  text += "};\n";
  for (int32_t byteOrder : {0, 1}) {
    coding.byteOrder = byteOrder;
    const Result result = verifier.checkSource(conversion.view(), coding, text, kNames);
    EXPECT_TRUE(result.ok()) << result.cause;
  }
}

}  // namespace
