/* Reading arrays back from C text, whole and in pieces: the items and
   their widths, what the reader skips, and the malformed arrays it
   refuses. */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "c_arrays.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test hands C text and array names to readArrays, which reads the text whole with
// readCArrays and again through CArrayReader in pieces of several sizes. Both ways end in
// readInPieces, which flattens the outcome into one of these values, owning its bytes, so that
// runs can be compared with ==. The tests then check the bytes of the whole reading, or the cause
// and the array name of a refusal.
struct Read {
  bool ok;
  std::string cause;
  std::string file;          /* the array a failure is about */
  std::vector<Bytes> arrays; /* empty when an array was not found */
  bool operator==(const Read&) const = default;
};

// GoogleTest finds this by its name and uses it in failure messages. It gives array sizes, not
// contents, so two readings that differ only in byte values print alike.
void PrintTo(const Read& read, std::ostream* out) {
  *out << (read.ok ? "ok" : "failed: " + read.cause);
  for (const Bytes& array : read.arrays) *out << ", " << array.size() << " bytes";
}

/* The text in pieces of pieceSize bytes (0: whole). */
Read readInPieces(const std::string& source, const std::vector<std::string_view>& names, int32_t byteOrder,
                  size_t pieceSize) {
  // Given its full size at once, because the requests keep pointers to the elements and a growing
  // vector would move them.
  std::vector<ScratchBuffer> buffers(names.size());
  std::vector<CArrayRequest> requests;
  for (size_t i = 0; i < names.size(); ++i) requests.push_back({names[i], &buffers[i]});
  Result result;
  if (pieceSize == 0) {
    result = readCArrays(source, requests, byteOrder);
  } else {
    CArrayReader reader(requests, byteOrder);
    // take returning false ends the feeding early, and finish still delivers the result. substr
    // shortens the last piece: 5 bytes in pieces of 2 are fed as 2, 2 and 1.
    for (size_t at = 0; at < source.size() && reader.take(std::string_view(source).substr(at, pieceSize));
         at += pieceSize) {
    }
    result = reader.finish();
  }
  Read read{result.ok(), result.cause, result.file, {}};
  for (const CArrayRequest& request : requests) {
    // The bytes are copied since the buffers die with this function. An array found with no items
    // looks the same here as one not found.
    read.arrays.push_back(request.found ? Bytes(request.bytes->data(), request.bytes->data() + request.size) : Bytes{});
  }
  return read;
}

/* The whole text, after checking that every way of splitting it into
   pieces reads the same: tokens cut anywhere, down to single bytes. */
Read readArrays(const std::string& source, std::vector<std::string_view> names, int32_t byteOrder = 0) {
  const Read whole = readInPieces(source, names, byteOrder, 0);
  for (const size_t pieceSize : {1, 2, 3, 5, 7, 13, 64}) {
    // The comparison covers cause and file too, so the byte position named in an error must not
    // depend on where the text was cut.
    EXPECT_EQ(readInPieces(source, names, byteOrder, pieceSize), whole)
        << "in pieces of " << pieceSize << " bytes: " << source;
  }
  return whole;
}

TEST(CArrays, ReadsTheNamedArraysOfAGeneratedFile) {
  const std::string source =
      "#include\t\"include_c.h\"\r\n"
      "/* This data created from image_a[] = {0x01}; file by Pixorant. */\n"
      "static const unsigned char image_a[] = {\n"
      "0xf8, 0x00, 0x07, 0xe0, /* end of line:1 */\n"
      "};\n"
      "static const char alpha_a[] = {\n\t0x80, 0x03, 0xff, 0x01, \n};\n"
      "const T_IMAGE_INF img_inf_a = {\n    0, image_a, alpha_a, 0x0002, 0x0001,\n};\n";
  // image_b does not occur in the text, yet the reading succeeds: a missing array is an empty
  // result, not a failure. The definition of image_a inside the comment must not count either.
  const Read read = readArrays(source, {"image_a", "alpha_a", "image_b"});
  ASSERT_TRUE(read.ok) << read.cause;
  EXPECT_EQ(read.arrays[0], (Bytes{0xF8, 0x00, 0x07, 0xE0}));
  EXPECT_EQ(read.arrays[1], (Bytes{0x80, 0x03, 0xFF, 0x01}));
  EXPECT_TRUE(read.arrays[2].empty());
}

/* A literal's width is its digits'; wider literals follow the byte order. */
TEST(CArrays, ItemWidthFromTheLiteral) {
  const std::string source = "const uint16_t image_a[] = { 0x1234, 0xAb, 0x123456u, 0x0000ffFF /* x */ , 0x7};";
  Read read = readArrays(source, {"image_a"}, 0);
  ASSERT_TRUE(read.ok) << read.cause;
  // Leading zeros count towards the width, so 0x0000ffFF gives four bytes, while 0x7 with its
  // single digit gives one. The u suffix adds nothing to 0x123456u.
  EXPECT_EQ(read.arrays[0], (Bytes{0x12, 0x34, 0xAB, 0x12, 0x34, 0x56, 0x00, 0x00, 0xFF, 0xFF, 0x07}));
  read = readArrays(source, {"image_a"}, 1);
  ASSERT_TRUE(read.ok) << read.cause;
  // Byte order 1 reverses the bytes within each item, not the order of the items; one-byte items
  // stay as they were.
  EXPECT_EQ(read.arrays[0], (Bytes{0x34, 0x12, 0xAB, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x07}));
}

TEST(CArrays, SkipsNamesThatAreNoDefinition) {
  const Read read = readArrays(
      "// image_a[] = {0x09};\n"
      "const char* s = \"image_a[] = {0x09};\";\n"
      "extern const unsigned char image_a[];\n"
      "const unsigned char* p = image_a;\n"
      "const unsigned char image_ab[] = {0x05};\n"
      "static const unsigned char image_a /* c */ [ ] =\n{ 0x01 };",
      {"image_a"});
  ASSERT_TRUE(read.ok) << read.cause;
  // The decoys carry 0x09 and 0x05, so a wrong match shows in the value. image_ab checks that a
  // name is compared whole and not as a prefix.
  EXPECT_EQ(read.arrays[0], Bytes{0x01});
}

/* A size in the brackets and an attribute before "=" (a section, an
   alignment) belong to the definition. */
TEST(CArrays, SizesAndAttributes) {
  // The extern line has the brackets and the attribute but no initialiser, so it must not make the
  // next line a second definition.
  const Read read = readArrays(
      "extern const uint8_t image_a[2] __attribute__((section(\".img\")));\n"
      "const uint8_t image_a[2] __attribute__((section(\".img\"), aligned(4))) = {0x01, 0x02};\n"
      "const uint8_t alpha_a[] PROGMEM = {0x03};",
      {"image_a", "alpha_a"});
  ASSERT_TRUE(read.ok) << read.cause;
  EXPECT_EQ(read.arrays[0], (Bytes{0x01, 0x02}));
  EXPECT_EQ(read.arrays[1], Bytes{0x03});
}

/* Long runs of the writers' items, every byte value, with line breaks and
   an odd item (uppercase, wider, a comment) anywhere in a run. */
TEST(CArrays, LongRunsOfItems) {
  Bytes values;
  std::string items;
  for (int i = 0; i < 600; ++i) {
    // 7 is odd, so 256 consecutive steps reach every byte value once. The i / 256 term shifts each
    // later round by one: item 0 is 0 and item 256 is 1.
    const uint8_t value = static_cast<uint8_t>(i * 7 + i / 256);
    values.push_back(value);
    char item[8];
    std::snprintf(item, sizeof item, "0x%02x, ", value);
    items += item;
    if (i % 20 == 19) items += '\n';
  }
  const std::string head = "const uint8_t image_a[] = {\n";
  EXPECT_EQ(readArrays(head + items + "};", {"image_a"}).arrays[0], values);
  for (const size_t odd : {0, 7, 8, 13, 47, 48, 300, 599}) {
    // Items are 6 characters long and a line break follows every 20th. Item 47 starts at 6 x 47 +
    // 2 = 284.
    const size_t at = 6 * odd + odd / 20; /* the item's place, line breaks counted */
    std::string upper = items;
    // toupper leaves decimal digits alone, so an item such as 0x31 stays the same, while 0x5b at
    // item 13 becomes 0x5B.
    upper[at + 2] = static_cast<char>(std::toupper(upper[at + 2]));
    upper[at + 3] = static_cast<char>(std::toupper(upper[at + 3]));
    EXPECT_EQ(readArrays(head + upper + "};", {"image_a"}).arrays[0], values) << odd;
    std::string commented = items;
    commented.insert(at, "/* c */ ");
    EXPECT_EQ(readArrays(head + commented + "};", {"image_a"}).arrays[0], values) << odd;
    std::string wide = items;
    // Turns 0x5b into 0x015b, a two-byte item. With byte order 0 its high byte comes first, so the
    // expected bytes gain a 0x01 just before the old value.
    wide.replace(at, 4, "0x01" + items.substr(at + 2, 2));
    Bytes wider = values;
    wider.insert(wider.begin() + static_cast<std::ptrdiff_t>(odd), 0x01);
    EXPECT_EQ(readArrays(head + wide + "};", {"image_a"}).arrays[0], wider) << odd;
    std::string bad = items;
    // Only the second digit is spoilt, yet the error must name the byte where the item starts,
    // counted from the beginning of the text.
    bad[at + 3] = 'g';
    const Read read = readArrays(head + bad + "};", {"image_a"});
    EXPECT_EQ(read.cause, "image_a lists something other than a hexadecimal item at byte " +
                              std::to_string(head.size() + at) + " of the C source");
  }
}

TEST(CArrays, RefusesMalformedArrays) {
  // "image_a[] = {" is 13 characters long, so a bad first item is reported at byte 13. After 0x01,
  // bytes 13 to 16, both the missing comma and the doubled one are reported at byte 18.
  const struct {
    const char* source;
    const char* cause;
    const char* array; /* the failure is about */
  } cases[] = {
      {"image_a[] = {0x01, 0x02", "image_a is not closed", "image_a"},
      {"image_a[] = {0x01 0x02};", "image_a lists something other than a hexadecimal item at byte 18 of the C source",
       "image_a"},
      {"image_a[] = {0x01,, 0x02};", "image_a lists something other than a hexadecimal item at byte 18 of the C source",
       "image_a"},
      {"image_a[] = {1, 2};", "image_a lists something other than a hexadecimal item at byte 13 of the C source",
       "image_a"},
      {"image_a[] = {0x123456789};", "image_a lists something other than a hexadecimal item at byte 13 of the C source",
       "image_a"},
      {"image_a[] = {0xg1};", "image_a lists something other than a hexadecimal item at byte 13 of the C source",
       "image_a"},
      {"image_a[] = {0x01};\nimage_a[] = {0x01};", "image_a is defined twice in the C source", "image_a"},
      {"image_a[] = {0x01};\nalpha_a[] = {0x01", "alpha_a is not closed", "alpha_a"},
      {"alpha_a[] = {0x01};\nimage_a[] = {0x01};\nalpha_a[] = {0x02};", "alpha_a is defined twice in the C source",
       "alpha_a"},
  };
  for (const auto& c : cases) {
    // Both names are requested though several sources define only image_a. As a missing array is
    // no failure, the cause remains that of the malformed one.
    const Read read = readArrays(c.source, {"image_a", "alpha_a"});
    EXPECT_FALSE(read.ok) << c.source;
    EXPECT_EQ(read.cause, c.cause) << c.source;
    EXPECT_EQ(read.file, c.array) << c.source;
  }
}

}  // namespace
