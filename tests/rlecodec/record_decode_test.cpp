// Tests of the record header and the image decoder (pixorant_image.h,
// pixorant_decode.h): the header's constants against the format and
// compression rows (at compile time), the plain sizes against the format
// rows, every accepted pairing taken, hand-made records of every coding
// decoded into the plain layout, and each refusal with its named result.
#include "pixorant_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compression_table.h"
#include "format_table.h"
#include "record_attributes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// The header against the tables

struct FormatConstant {
  // Signed, so the table check tests for negative values before it uses this as an index.
  int32_t value;
  const char* name; /* the constant's name after PIXORANT_FORMAT_ */
};
// The argument is pasted into the constant's identifier and also turned into a string, so value
// and name come from one token and cannot drift apart: RGB565 gives PIXORANT_FORMAT_RGB565 paired
// with the text RGB565.
#define FORMAT_CONSTANT(NAME) {PIXORANT_FORMAT_##NAME, #NAME}
// A new format has to be added to the header, to the format rows and to this list together. The
// check below compares all three counts, so leaving one out stops the build.
constexpr FormatConstant kFormatConstants[] = {
    FORMAT_CONSTANT(RGB565),    FORMAT_CONSTANT(RGB555),    FORMAT_CONSTANT(ARGB1555),
    FORMAT_CONSTANT(ARGB4444),  FORMAT_CONSTANT(RGB565_A8), FORMAT_CONSTANT(RGB565COLOUR_A8),
    FORMAT_CONSTANT(PAL256_32), FORMAT_CONSTANT(PAL16_32),  FORMAT_CONSTANT(PAL2_32),
    FORMAT_CONSTANT(RGB888),    FORMAT_CONSTANT(ARGB8888),  FORMAT_CONSTANT(YUV422),
    FORMAT_CONSTANT(PAL256_16), FORMAT_CONSTANT(RGBA5551),  FORMAT_CONSTANT(RGBA4444),
    FORMAT_CONSTANT(RGB666),    FORMAT_CONSTANT(ARGB6666),  FORMAT_CONSTANT(RGBA8888),
    FORMAT_CONSTANT(RGB888_A8), FORMAT_CONSTANT(RGB888COLOUR_A8), FORMAT_CONSTANT(A8),
    FORMAT_CONSTANT(A4),        FORMAT_CONSTANT(A1),        FORMAT_CONSTANT(RGB888_PACKED),
    FORMAT_CONSTANT(ARGB8565),  FORMAT_CONSTANT(XRGB8888),  FORMAT_CONSTANT(L8),
    FORMAT_CONSTANT(AL88),      FORMAT_CONSTANT(A2),        FORMAT_CONSTANT(PAL256_8888),
    FORMAT_CONSTANT(PAL16_8888), FORMAT_CONSTANT(PAL4_8888), FORMAT_CONSTANT(PAL2_8888),
    FORMAT_CONSTANT(RGB332),    FORMAT_CONSTANT(ARGB8332),
};
#undef FORMAT_CONSTANT

// Compares a constant's upper-case suffix with a row's lower-case name, so RGB565_A8 matches
// rgb565_a8. The lengths are compared first, which keeps the loop from indexing past the end of
// the shorter name.
constexpr bool namesTheRow(std::string_view upper, std::string_view plainName) {
  if (upper.size() != plainName.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    // Folds A to Z by hand because the whole check runs at compile time and std::tolower is not
    // constexpr. Digits and underscores pass through unchanged.
    const char c = upper[i] >= 'A' && upper[i] <= 'Z' ? static_cast<char>(upper[i] - 'A' + 'a') : upper[i];
    if (c != plainName[i]) return false;
  }
  return true;
}

/* One constant per row, named as the row's plain name and valued as its code. */
constexpr bool formatConstantsAreTheRows() {
  // The header's count, the table's count and the length of the list must agree before any row is
  // looked up. Without this, a row that has no constant would go unnoticed, since the loop below
  // walks the constants and not the rows.
  if (PIXORANT_FORMAT_COUNT != kFormatCount || std::size(kFormatConstants) != size_t{kFormatCount}) return false;
  /* Indexed, not through formatInfo: the sanitizer build compares no
     addresses at compile time. */
  for (const FormatConstant& constant : kFormatConstants) {
    // The range test has to come first: the short circuit keeps a bad value from indexing outside
    // kFormatRows, which would not be a constant expression and would hide the intended message
    // behind a different compile error.
    if (constant.value < 0 || constant.value >= kFormatCount ||
        !namesTheRow(constant.name, kFormatRows[constant.value].name)) {
      return false;
    }
  }
  return true;
}
// Being a compile-time check, a mismatch breaks the build of this test instead of failing at run
// time.
static_assert(formatConstantsAreTheRows(), "PIXORANT_FORMAT_<NAME> is the code of the row named name");

/* The header's coding values are the codings table's (format/compression_table.h). */
static_assert(PIXORANT_CODING_NONE == static_cast<uint32_t>(RecordCoding::kNone) &&
              PIXORANT_CODING_PLAIN == static_cast<uint32_t>(RecordCoding::kPlain) &&
              PIXORANT_CODING_VANTREL == static_cast<uint32_t>(RecordCoding::kVantrel) &&
              PIXORANT_CODING_SRLE == static_cast<uint32_t>(RecordCoding::kSrle) &&
              PIXORANT_CODING_FLAGGED == static_cast<uint32_t>(RecordCoding::kFlagged));

/* The values and bits records carry: fixed for every reader, never renumbered. */
static_assert(PIXORANT_CODING_NONE == 0 && PIXORANT_CODING_PLAIN == 1 && PIXORANT_CODING_VANTREL == 2 &&
              PIXORANT_CODING_SRLE == 3 && PIXORANT_CODING_FLAGGED == 4);
// The two count widths differ on purpose of the check, 2 bytes for the image and 1 for the alpha,
// so a layout that swapped these two fields would give another number.
constexpr uint32_t kSampleLayout =
    PIXORANT_LAYOUT_ATTRIBUTES(1, PIXORANT_CODING_VANTREL, 2, PIXORANT_CODING_VANTREL, 1);
// Read by hex digits from the low end: 9 sets bits 0 and 3, 2 is the image coding, 2 the alpha
// coding, 2 the image's count bytes, 9 is an alpha count of 1 byte plus the alpha-array bit 19,
// and the 1 at bit 24 is the layout version. Existing records hold these bits, so a changed
// position must fail here even if the writing and reading macros still agree with each other.
static_assert(kSampleLayout == 0x01092229u, "bits 0, 3, 4-7, 8-11, 12-14, 16-18, 19 and 24-27");
// The reading macros must recover what the layout macro put in, and the two flags that it was not
// given, carried and premultiplied alpha, must read as unset.
static_assert(PIXORANT_LITTLE_ENDIAN(kSampleLayout) && PIXORANT_IMAGE_CODING(kSampleLayout) == 2 &&
              PIXORANT_ALPHA_CODING(kSampleLayout) == 2 && PIXORANT_IMAGE_COUNT_BYTES(kSampleLayout) == 2 &&
              PIXORANT_ALPHA_COUNT_BYTES(kSampleLayout) == 1 && PIXORANT_ALPHA_ARRAY_PRESENT(kSampleLayout) &&
              PIXORANT_ATTRIBUTES_VERSION(kSampleLayout) == 1 && PIXORANT_PRESENT(kSampleLayout) &&
              !PIXORANT_CARRIES_ALPHA(kSampleLayout) && !PIXORANT_PREMULTIPLIED(kSampleLayout));
// An attributes value of 7 has no version bits and so reads as version 0. The refusal cases rely
// on this: such a record is answered with PIXORANT_DECODE_NO_LAYOUT rather than being decoded by
// guesswork.
static_assert(PIXORANT_ATTRIBUTES_VERSION(0x00000007u) == 0 && PIXORANT_IMAGE_H_VERSION == 1);

// ---------------------------------------------------------------------------
// Records built in the test

constexpr uint32_t kNone = PIXORANT_CODING_NONE;
constexpr uint32_t kPlain = PIXORANT_CODING_PLAIN;
constexpr uint32_t kVantrel = PIXORANT_CODING_VANTREL;
constexpr uint32_t kSrle = PIXORANT_CODING_SRLE;
constexpr uint32_t kFlagged = PIXORANT_CODING_FLAGGED;

// Serves both as the coded input of a record and as the expected plain output. An empty vector
// stands for an array that is absent.
struct Arrays {
  Bytes image;
  Bytes alpha;
};

/* A record of the arrays (null for an empty one). */
T_IMAGE_INF recordOf(int format, int width, int height, uint32_t attributes, const Arrays& arrays) {
  // The record borrows its pointers from the vectors and copies no bytes, so the arrays passed in
  // must outlive it. A temporary is fine only when its vectors are empty, because the pointers are
  // then null.
  T_IMAGE_INF record{};
  record.attributes = attributes;
  record.image = arrays.image.empty() ? nullptr : arrays.image.data();
  record.alpha = arrays.alpha.empty() ? nullptr : arrays.alpha.data();
  // Width and height are narrowed to 16 bits, so 65535 is the largest side a case can ask for;
  // 65536 would arrive as 0.
  record.width = static_cast<uint16_t>(width);
  record.height = static_cast<uint16_t>(height);
  record.format = static_cast<uint8_t>(format);
  // The sizes are those of the coded arrays, not of the decoded ones. They are taken from the
  // vectors, so a case describes a truncated stream simply by listing fewer bytes.
  record.imageSize = static_cast<uint32_t>(arrays.image.size());
  record.alphaSize = static_cast<uint32_t>(arrays.alpha.size());
  record.totalSize = record.imageSize + record.alphaSize;
  return record;
}

// The defaults describe a record without an alpha array. Count widths belong to the Vantrel and
// flagged codings; plain and SRLE cases pass 0, and a plain array given a count width of 1 is one
// of the refused records.
uint32_t layout(bool little, uint32_t image, uint32_t imageCount, uint32_t alpha = kNone, uint32_t alphaCount = 0) {
  return PIXORANT_LAYOUT_ATTRIBUTES(little, image, imageCount, alpha, alphaCount);
}

constexpr uint8_t kUntouched = 0xA5;

// Two buffers followed by guard bytes the decoder is not told of.
struct Outputs {
  // Each buffer gets 32 extra bytes, but decode() passes only the capacity. An overrun therefore
  // lands in memory the test owns and can inspect. It also means that a capacity of 0 still comes
  // with a non-null pointer, which is why null buffers need a test of their own.
  Outputs(size_t imageCapacity, size_t alphaCapacity)
      : imageCapacity(imageCapacity), alphaCapacity(alphaCapacity), image(imageCapacity + 32, kUntouched),
        alpha(alphaCapacity + 32, kUntouched) {}
  // Returns the decoder's result and leaves the sizes in written. The buffers are not refilled
  // between calls, so a case that wants to check for untouched bytes needs a fresh Outputs.
  int32_t decode(const T_IMAGE_INF& record) {
    return Pixorant_DecodeImage(&record, image.data(), static_cast<uint32_t>(imageCapacity), alpha.data(),
                                static_cast<uint32_t>(alphaCapacity), &written);
  }
  // True when no byte from the given index to the end, guard included, differs from the fill. A
  // stray write of 0xA5 itself cannot be told apart from the fill, so expected data is best kept
  // free of that value.
  static bool untouchedFrom(const Bytes& bytes, size_t from) {
    return std::all_of(bytes.begin() + static_cast<long>(from), bytes.end(), [](uint8_t b) { return b == kUntouched; });
  }
  bool untouched() const { return untouchedFrom(image, 0) && untouchedFrom(alpha, 0); }
  size_t imageCapacity;
  size_t alphaCapacity;
  Bytes image;
  Bytes alpha;
  // Starts at values that are not 0, so that a refusal's sizes of 0 prove the decoder stored them.
  PixorantArraySizes written{0xDEAD, 0xBEEF};
};

// ---------------------------------------------------------------------------
// Plain sizes and the pairings the rows accept

uint64_t expectedImageBytes(const FormatRow& format, uint64_t width, uint64_t height) {
  // Palette formats count their index bits, the packed 24-bit formats 24 bits, and the others the
  // full width of their unit. The arguments are 64-bit so that a 65535x65535 image does not wrap
  // before it is compared with UINT32_MAX.
  const uint64_t bits = format.group == kGroupPalette               ? format.indexBits
                        : format.printUnit == PrintUnit::kUnit24Of32 ? 24
                                                                    : unitBits(format.pixelUnit);
  // Each row is rounded up to whole bytes before it is multiplied by the height. With 1-bit
  // indices and an 8-byte table, 13x7 gives 2 bytes a row and 8 + 7 * 2 = 22 bytes; rounding the
  // 91 bits of the whole image at once would give only 12 bytes of rows.
  return static_cast<uint64_t>(format.paletteTableBytes) + height * ((width * bits + 7) / 8);
}

// Each format's plain image array is its table and rows of its listed
// units or packed pixels; its alpha array one byte a pixel; an array the
// format has no plane for is a refused record.
TEST(RecordDecode, PlainSizesFollowTheFormatRows) {
  const Arrays none;
  for (const FormatRow& format : kFormatRows) {
    // The odd widths make sub-byte formats pad their rows. The last size probes the 32-bit limit:
    // at 8 bits a pixel it needs 4294836225 bytes, which still fits, while at 16 bits it does not.
    for (const auto& [width, height] : {std::pair{1, 1}, {5, 3}, {8, 2}, {13, 7}, {65535, 65535}}) {
      SCOPED_TRACE(std::string(format.name) + " " + std::to_string(width) + "x" + std::to_string(height));
      const uint32_t image = hasImagePlane(format) ? kPlain : kNone;
      const uint32_t alpha = hasAlphaPlane(format) ? kPlain : kNone;
      // The arrays are empty and the record's pointers null, which is enough here because the
      // sizes come from the format, the dimensions and the layout.
      const T_IMAGE_INF record = recordOf(format.code, width, height, layout(true, image, 0, alpha), none);
      // Starts at 1 so that the 0 expected for an absent plane must have been written by the call.
      PixorantArraySizes sizes{1, 1};
      const uint64_t imageBytes = hasImagePlane(format) ? expectedImageBytes(format, width, height) : 0;
      // A plain image whose size does not fit the 32-bit field must be refused, not reported with
      // a wrapped size. The remaining checks expect success for the same dimensions, so they are
      // skipped.
      if (imageBytes > UINT32_MAX) {
        EXPECT_EQ(Pixorant_PlainSizes(&record, &sizes), PIXORANT_DECODE_BAD_RECORD);
        continue;
      }
      ASSERT_EQ(Pixorant_PlainSizes(&record, &sizes), PIXORANT_DECODE_OK);
      EXPECT_EQ(sizes.imageBytes, imageBytes);
      EXPECT_EQ(sizes.alphaBytes, hasAlphaPlane(format) ? uint64_t(width) * uint64_t(height) : 0);

      // Declares an image array alone. A format with both planes accepts this, so a record may
      // leave out its alpha array; a format without an image plane must refuse it.
      const T_IMAGE_INF noImagePlane = recordOf(format.code, width, height, layout(true, kPlain, 0), none);
      EXPECT_EQ(Pixorant_PlainSizes(&noImagePlane, &sizes),
                hasImagePlane(format) ? PIXORANT_DECODE_OK : PIXORANT_DECODE_BAD_RECORD);
      // The mirror case, an alpha array alone, accepted exactly when the format has an alpha
      // plane.
      const T_IMAGE_INF noAlphaPlane = recordOf(format.code, width, height, layout(true, kNone, 0, kPlain), none);
      EXPECT_EQ(Pixorant_PlainSizes(&noAlphaPlane, &sizes),
                hasAlphaPlane(format) ? PIXORANT_DECODE_OK : PIXORANT_DECODE_BAD_RECORD);
    }
  }
}

// Every code every format accepts, as the format writes it, in both byte
// orders, is a layout the decoder takes, with exactly the arrays the code
// writes.
TEST(RecordDecode, EveryAcceptedPairingIsTaken) {
  for (const FormatRow& format : kFormatRows) {
    for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
      if (!acceptsCode(format, codeRow)) continue;
      // A format may write an accepted code as another row's coding, so the layout and the
      // expected arrays are taken from the row that is written and not from the one that was asked
      // for.
      const CompressionRow& written = kCompressionRows[writtenCodeRow(format, codeRow)];
      for (const bool little : {false, true}) {
        SCOPED_TRACE(std::string(format.name) + " code " + kCompressionRows[codeRow].text + (little ? " little" : " big"));
        // Even 1-bit pixels fill one byte in each of the two rows at 4x2, so a plane that is
        // present never has size 0 and the comparisons with 0 below can tell present from absent.
        const T_IMAGE_INF record =
            recordOf(format.code, 4, 2, record_attributes::layoutOf(written, little), Arrays{});
        PixorantArraySizes sizes{};
        ASSERT_EQ(Pixorant_PlainSizes(&record, &sizes), PIXORANT_DECODE_OK);
        EXPECT_EQ(sizes.imageBytes != 0, written.image != PlaneWrite::kAbsent);
        EXPECT_EQ(sizes.alphaBytes != 0, written.alpha != PlaneWrite::kAbsent);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeCase {
  const char* what;
  int format;
  int width;
  int height;
  uint32_t attributes;
  Arrays arrays;
  // The expected bytes, whose lengths also serve as the buffer capacities and the expected sizes.
  Arrays decoded;
};

// Built on the first call and kept for the whole run, so the records made from a case may point
// into its arrays. As a trace of the flagged rgb888 case: the bytes 00 7F 80 40 have no flag bit,
// 7F shifted left by one gives red FE, and the count 03 repeats the value three times, stored
// little-endian as 40 80 FE 00, 12 bytes in all.
const std::vector<DecodeCase>& decodeCases() {
  // Byte order touches the units and not the counts of one byte. In pal2_32 each 4-byte entry is
  // turned round, FF 10 20 30 becoming 30 20 10 FF, while the index byte 40 stays. The last case
  // shows that a decoded array may exceed the plain size: 16 bytes over 2 rows are 8 a row, where
  // plain needs 6.
  static const std::vector<DecodeCase> cases = {
      {"rgb565, Vantrel, 1-byte counts, big-endian", kFormat565, 2, 2, layout(false, kVantrel, 1),
       {{0x12, 0x34, 0x02, 0x56, 0x78, 0x02}, {}}, {{0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x56, 0x78}, {}}},
      {"rgb565, Vantrel, 2-byte counts, little-endian", kFormat565, 2, 2, layout(true, kVantrel, 2),
       {{0x34, 0x12, 0x03, 0x00, 0x78, 0x56, 0x01, 0x00}, {}},
       {{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56}, {}}},
      {"rgb888_a8, Vantrel of 3-byte units and of the alpha plane", kFormat888A, 2, 1,
       layout(false, kVantrel, 1, kVantrel, 1), {{0x10, 0x20, 0x30, 0x02}, {0x7F, 0x01, 0x80, 0x01}},
       {{0x10, 0x20, 0x30, 0x10, 0x20, 0x30}, {0x7F, 0x80}}},
      {"rgb565colour_a8, the alpha plane with 3-byte counts", kFormat8, 2, 2, layout(false, kNone, 0, kVantrel, 3),
       {{}, {0xAA, 0x00, 0x00, 0x04}}, {{}, {0xAA, 0xAA, 0xAA, 0xAA}}},
      {"rgb565_a8, both plain", kFormat8565, 2, 1, layout(true, kPlain, 0, kPlain, 0),
       {{1, 2, 3, 4}, {5, 6}}, {{1, 2, 3, 4}, {5, 6}}},
      {"a8, its plane as the alpha array", kFormatA8, 3, 2, layout(true, kNone, 0, kPlain, 0),
       {{}, {1, 2, 3, 4, 5, 6}}, {{}, {1, 2, 3, 4, 5, 6}}},
      // V = 0x11223344 and 0xAABBCCDD, stored V16-23 V24-31 V0-7 V8-15.
      {"argb8888, SRLE, big-endian", kFormat8888, 2, 1, layout(false, kSrle, 0),
       {{0x08, 0x22, 0x11, 0x44, 0x33, 0xBB, 0xAA, 0xDD, 0xCC}, {}},
       {{0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD}, {}}},
      {"argb8888, SRLE, little-endian", kFormat8888, 2, 1, layout(true, kSrle, 0),
       {{0x08, 0x22, 0x11, 0x44, 0x33, 0xBB, 0xAA, 0xDD, 0xCC}, {}},
       {{0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}, {}}},
      // Entries stored FF R G B; the index row is not reordered.
      {"pal2_32, SRLE, little-endian", kFormat32Pal2, 3, 1, layout(true, kSrle, 0),
       {{0x09, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x40}, {}},
       {{0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF, 0x40}, {}}},
      {"pal2_32, SRLE, big-endian", kFormat32Pal2, 3, 1, layout(false, kSrle, 0),
       {{0x09, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x40}, {}},
       {{0xFF, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x40}, {}}},
      // Entries stored A R G B like FF R G B; four 2-bit indices a byte.
      {"pal4_8888, SRLE, little-endian", kFormatPal4Argb, 5, 1, layout(true, kSrle, 0),
       {{0x12, 0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x00, 0xFF, 0xFF, 0xFF, 0x1B,
         0x40}, {}},
       {{0xFF, 0xFF, 0xFF, 0x00, 0x30, 0x20, 0x10, 0x80, 0x60, 0x50, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1B, 0x40},
        {}}},
      {"rgb888_packed, Vantrel of 3-byte units, 3-byte counts", kFormatRgb888Packed, 3, 1, layout(false, kVantrel, 3),
       {{0x10, 0x20, 0x30, 0x00, 0x00, 0x03}, {}}, {{0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}, {}}},
      {"l8, Vantrel of bytes", kFormatL8, 3, 1, layout(true, kVantrel, 1), {{0x7F, 0x02, 0x80, 0x01}, {}},
       {{0x7F, 0x7F, 0x80}, {}}},
      {"yuv422, SRLE, listed as stored", kFormat422, 2, 2, layout(true, kSrle, 0),
       {{0x04, 0x80, 0x10, 0x90, 0x20, 0x04}, {}}, {{0x80, 0x10, 0x90, 0x20, 0x20, 0x20, 0x20, 0x20}, {}}},
      {"rgb888, flagged runs, 8-bit counts, little-endian", kFormat888, 3, 1, layout(true, kFlagged, 1),
       {{0x00, 0x7F, 0x80, 0x40, 0x03}, {}}, {{0x40, 0x80, 0xFE, 0x00, 0x40, 0x80, 0xFE, 0x00, 0x40, 0x80, 0xFE, 0x00}, {}}},
      {"argb8888, flagged runs, 16-bit counts, big-endian", kFormat8888, 2, 1, layout(false, kFlagged, 2),
       {{0xFF, 0x10, 0x20, 0x30, 0x80, 0x01, 0x02, 0x03}, {}}, {{0xFE, 0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03}, {}}},
      // Rows padded to 8 bytes (--stride-align 8): whole rows, longer than plain.
      {"rgb565, plain rows padded to 8 bytes", kFormat565, 3, 2, layout(false, kPlain, 0),
       {{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, {}}, {{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, {}}},
  };
  return cases;
}

// Each record decodes into buffers of exactly the decoded sizes, the sizes
// are the bytes written, and nothing is written past them.
TEST(RecordDecode, DecodesEveryCodingIntoThePlainLayout) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(c.what);
    const T_IMAGE_INF record = recordOf(c.format, c.width, c.height, c.attributes, c.arrays);
    // The capacities are exact, so a decoder that needed spare room, or wrote one unit too many,
    // would fail here.
    Outputs out(c.decoded.image.size(), c.decoded.alpha.size());
    // Ends the test at the first case that does not decode, since comparing sizes and bytes after
    // a failure would only add noise.
    ASSERT_EQ(out.decode(record), PIXORANT_DECODE_OK);
    EXPECT_EQ(out.written.imageBytes, c.decoded.image.size());
    EXPECT_EQ(out.written.alphaBytes, c.decoded.alpha.size());
    EXPECT_EQ(Bytes(out.image.begin(), out.image.begin() + static_cast<long>(c.decoded.image.size())), c.decoded.image);
    EXPECT_EQ(Bytes(out.alpha.begin(), out.alpha.begin() + static_cast<long>(c.decoded.alpha.size())), c.decoded.alpha);
    EXPECT_TRUE(Outputs::untouchedFrom(out.image, c.decoded.image.size()));
    EXPECT_TRUE(Outputs::untouchedFrom(out.alpha, c.decoded.alpha.size()));
  }
}

// ---------------------------------------------------------------------------
// Refusals

struct RefusedCase {
  const char* what;
  int format;
  int width;
  int height;
  uint32_t attributes;
  Arrays arrays;
  // The capacities told to the decoder. They are usually large enough for the plain size, so that
  // the fault named by the case is the one that decides the result.
  size_t imageCapacity;
  size_t alphaCapacity;
  int32_t result;
};

// Plain bytes for a 2x1 rgb565 image. As valid data it leaves the attributes, dimensions or other
// array of a case as the reason for its refusal.
const Bytes k565Row{1, 2, 3, 4};  /* two rgb565 pixels */
// Two Vantrel runs with 1-byte counts: 12 34 twice and 56 78 twice, 8 bytes in all, which is
// exactly a 2x2 rgb565 image.
const Bytes kTwoRuns{0x12, 0x34, 0x02, 0x56, 0x78, 0x02};

// The cases fall into the four results. In the room cases the layout is valid but a buffer is a
// byte short, 7 for the 8 bytes of 2x2 rgb565. In the array cases the layout and room are fine and
// the data is at fault: runs of 2 and 4 units make 12 bytes for a buffer of 10, and 10 plain bytes
// over 2 rows are 5 a row, which is no whole number of 2-byte units.
const std::vector<RefusedCase>& refusedCases() {
  static const std::vector<RefusedCase> cases = {
      {"attributes 0 (a batch C record)", kFormat565, 2, 1, 0, {k565Row, {}}, 4, 0, PIXORANT_DECODE_NO_LAYOUT},
      {"attributes 7 (a batch raw record)", kFormat565, 2, 1, 7, {k565Row, {}}, 4, 0, PIXORANT_DECODE_NO_LAYOUT},
      {"layout version 2", kFormat565, 2, 1, (layout(false, kPlain, 0) & ~PIXORANT_ATTR_VERSION_MASK) | (2u << 24),
       {k565Row, {}}, 4, 0, PIXORANT_DECODE_NO_LAYOUT},
      {"format 33", kFormatCount, 2, 1, layout(false, kPlain, 0), {k565Row, {}}, 4, 0, PIXORANT_DECODE_BAD_RECORD},
      {"width 0", kFormat565, 0, 1, layout(false, kPlain, 0), {k565Row, {}}, 4, 0, PIXORANT_DECODE_BAD_RECORD},
      {"height 0", kFormat565, 2, 0, layout(false, kPlain, 0), {k565Row, {}}, 4, 0, PIXORANT_DECODE_BAD_RECORD},
      {"SRLE of 16-bit units", kFormat565, 2, 1, layout(false, kSrle, 0), {{4, 1, 2, 3, 4}, {}}, 4, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"flagged runs of YUV pairs", kFormat422, 2, 1, layout(false, kFlagged, 1), {{0, 0x80, 0, 0}, {}}, 4, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"a Vantrel stream of a palette format", kFormat32Pal2, 8, 1, layout(false, kVantrel, 1), {{1, 1}, {}}, 9, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"a Vantrel stream of 4-bit pixels", kFormatA4, 2, 1, layout(false, kVantrel, 1), {{1, 1}, {}}, 1, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"Vantrel counts of 0 bytes", kFormat565, 2, 1, layout(false, kVantrel, 0), {kTwoRuns, {}}, 8, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"Vantrel counts of 5 bytes", kFormat565, 2, 1, layout(false, kVantrel, 5), {kTwoRuns, {}}, 8, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"flagged counts of 3 bytes", kFormat888, 1, 1, layout(false, kFlagged, 3), {{0, 0x80, 0, 0}, {}}, 4, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"a plain array with counts", kFormat565, 2, 1, layout(false, kPlain, 1), {k565Row, {}}, 4, 0,
       PIXORANT_DECODE_BAD_RECORD},
      {"a reserved coding", kFormat565, 2, 1, layout(false, 5, 0), {k565Row, {}}, 4, 0, PIXORANT_DECODE_BAD_RECORD},
      {"an image array of a one-colour format", kFormat8, 2, 1, layout(false, kPlain, 0, kPlain), {k565Row, {1, 2}}, 4,
       2, PIXORANT_DECODE_BAD_RECORD},
      {"an alpha array of a format without alpha", kFormat565, 2, 1, layout(false, kPlain, 0, kPlain),
       {k565Row, {1, 2}}, 4, 2, PIXORANT_DECODE_BAD_RECORD},
      {"SRLE of an alpha plane", kFormat8565, 2, 1, layout(false, kPlain, 0, kSrle), {k565Row, {2, 1, 2}}, 4, 2,
       PIXORANT_DECODE_BAD_RECORD},
      {"an alpha-array bit without an alpha coding", kFormat8565, 2, 1,
       layout(false, kPlain, 0) | PIXORANT_ATTR_ALPHA_ARRAY, {k565Row, {1, 2}}, 4, 2, PIXORANT_DECODE_BAD_RECORD},
      {"an alpha coding without the alpha-array bit", kFormat8565, 2, 1,
       layout(false, kPlain, 0, kPlain) & ~PIXORANT_ATTR_ALPHA_ARRAY, {k565Row, {1, 2}}, 4, 2,
       PIXORANT_DECODE_BAD_RECORD},
      {"an image buffer one byte short of plain", kFormat565, 2, 2, layout(false, kVantrel, 1), {kTwoRuns, {}}, 7, 0,
       PIXORANT_DECODE_NO_ROOM},
      {"an alpha buffer one byte short of plain", kFormat8565, 2, 1, layout(false, kPlain, 0, kPlain),
       {k565Row, {1, 2}}, 4, 1, PIXORANT_DECODE_NO_ROOM},
      {"a stream one row short", kFormat565, 2, 2, layout(false, kVantrel, 1), {{0x12, 0x34, 0x02}, {}}, 8, 0,
       PIXORANT_DECODE_BAD_ARRAY},
      {"a stream with a count of 0", kFormat565, 2, 2, layout(false, kVantrel, 1),
       {{0x12, 0x34, 0x02, 0x56, 0x78, 0x00}, {}}, 8, 0, PIXORANT_DECODE_BAD_ARRAY},
      {"a stream longer than the buffer", kFormat565, 2, 2, layout(false, kVantrel, 1),
       {{0x12, 0x34, 0x02, 0x56, 0x78, 0x04}, {}}, 10, 0, PIXORANT_DECODE_BAD_ARRAY},
      {"a plain array longer than the buffer", kFormat565, 2, 1, layout(false, kPlain, 0), {{1, 2, 3, 4, 5, 6}, {}}, 4,
       0, PIXORANT_DECODE_BAD_ARRAY},
      {"rows of half a unit more", kFormat565, 2, 2, layout(false, kPlain, 0), {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
       10, 0, PIXORANT_DECODE_BAD_ARRAY},
      {"no whole number of rows", kFormat565, 2, 2, layout(false, kPlain, 0), {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}}, 9, 0,
       PIXORANT_DECODE_BAD_ARRAY},
      {"SRLE that breaks off", kFormat888, 1, 1, layout(false, kSrle, 0), {{0x05, 1, 2, 3, 4}, {}}, 4, 0,
       PIXORANT_DECODE_BAD_ARRAY},
      {"flagged runs with a run of 1", kFormat888, 2, 1, layout(false, kFlagged, 1), {{0, 0, 0, 0, 1}, {}}, 8, 0,
       PIXORANT_DECODE_BAD_ARRAY},
      {"an alpha stream one pixel short", kFormat8565, 2, 1, layout(false, kPlain, 0, kVantrel, 1),
       {k565Row, {0x7F, 0x01}}, 4, 2, PIXORANT_DECODE_BAD_ARRAY},
  };
  return cases;
}

// Each refusal has its result and sizes of 0; until an array is decoded
// (every result but PIXORANT_DECODE_BAD_ARRAY) nothing is written, and
// nothing ever past a buffer's capacity.
TEST(RecordDecode, RefusalsHaveTheirNamedResults) {
  for (const RefusedCase& c : refusedCases()) {
    SCOPED_TRACE(c.what);
    const T_IMAGE_INF record = recordOf(c.format, c.width, c.height, c.attributes, c.arrays);
    Outputs out(c.imageCapacity, c.alphaCapacity);
    EXPECT_EQ(out.decode(record), c.result);
    EXPECT_EQ(out.written.imageBytes, 0u);
    EXPECT_EQ(out.written.alphaBytes, 0u);
    // A bad array may be discovered after part of the output, or the whole image before a faulty
    // alpha stream, has been written. The other results are decided beforehand, so even a short
    // alpha buffer must leave the image buffer untouched.
    if (c.result != PIXORANT_DECODE_BAD_ARRAY) {
      EXPECT_TRUE(out.untouched());
    }
    // Holds for bad arrays too: a partly decoded stream may fill the buffer but must not reach the
    // guard.
    EXPECT_TRUE(Outputs::untouchedFrom(out.image, c.imageCapacity));
    EXPECT_TRUE(Outputs::untouchedFrom(out.alpha, c.alphaCapacity));
    /* The sizes refuse a record for the same reasons. */
    PixorantArraySizes sizes{1, 1};
    const int32_t sized = Pixorant_PlainSizes(&record, &sizes);
    // Pixorant_PlainSizes is given neither buffers nor capacities and does not judge the array
    // contents, so it refuses just the layout and record faults. For a short buffer or a damaged
    // stream it still reports the plain sizes successfully.
    if (c.result == PIXORANT_DECODE_NO_LAYOUT || c.result == PIXORANT_DECODE_BAD_RECORD) {
      EXPECT_EQ(sized, c.result);
      EXPECT_EQ(sizes.imageBytes, 0u);
      EXPECT_EQ(sizes.alphaBytes, 0u);
    } else {
      EXPECT_EQ(sized, PIXORANT_DECODE_OK);
    }
  }
}

// Null arrays that are coded, null buffers of present arrays, null records
// and null size pointers. The sizes do not look at the arrays.
TEST(RecordDecode, NullPointersAreRefused) {
  const Arrays arrays{k565Row, {1, 2}};
  // A plain image and a Vantrel alpha plane, so that a missing array is tried under both codings.
  const uint32_t both = layout(false, kPlain, 0, kVantrel, 1);
  // A valid record with both arrays present, so in each call below that uses it the one null
  // argument is the only reason to refuse.
  const T_IMAGE_INF record = recordOf(kFormat8565, 2, 1, layout(false, kPlain, 0, kPlain), arrays);
  uint8_t image[4];
  uint8_t alpha[2];
  PixorantArraySizes written{};
  // One array is left empty at a time and the other is good data: 7F 02 is a run of two alpha
  // pixels, as many as the 2x1 image has.
  for (const Arrays& missing : {Arrays{{}, {0x7F, 0x02}}, Arrays{k565Row, {}}}) {
    const T_IMAGE_INF withoutArray = recordOf(kFormat8565, 2, 1, both, missing);
    EXPECT_EQ(Pixorant_DecodeImage(&withoutArray, image, 4, alpha, 2, &written), PIXORANT_DECODE_BAD_RECORD);
    EXPECT_EQ(Pixorant_PlainSizes(&withoutArray, &written), PIXORANT_DECODE_OK);
  }
  // A null buffer counts as having no room even though a sufficient capacity is claimed for it,
  // whereas a null record or size pointer is a bad record.
  EXPECT_EQ(Pixorant_DecodeImage(&record, nullptr, 4, alpha, 2, &written), PIXORANT_DECODE_NO_ROOM);
  EXPECT_EQ(Pixorant_DecodeImage(&record, image, 4, nullptr, 2, &written), PIXORANT_DECODE_NO_ROOM);
  EXPECT_EQ(Pixorant_DecodeImage(nullptr, image, 4, alpha, 2, &written), PIXORANT_DECODE_BAD_RECORD);
  EXPECT_EQ(Pixorant_DecodeImage(&record, image, 4, alpha, 2, nullptr), PIXORANT_DECODE_BAD_RECORD);
  EXPECT_EQ(Pixorant_PlainSizes(nullptr, &written), PIXORANT_DECODE_BAD_RECORD);
  EXPECT_EQ(Pixorant_PlainSizes(&record, nullptr), PIXORANT_DECODE_BAD_RECORD);
  /* A buffer of an array the record does not have may be null. */
  const T_IMAGE_INF imageOnly = recordOf(kFormat8565, 2, 1, layout(false, kPlain, 0), arrays);
  // The record still points at alpha bytes, but its layout names no alpha array. The layout
  // decides, so the alpha buffer is not needed and may be null with a capacity of 0.
  EXPECT_EQ(Pixorant_DecodeImage(&imageOnly, image, 4, nullptr, 0, &written), PIXORANT_DECODE_OK);
  EXPECT_EQ(written.imageBytes, 4u);
}

}  // namespace
