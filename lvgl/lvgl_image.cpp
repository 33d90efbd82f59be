/* LVGL images from planes, as .bin and C source. */
#include "lvgl_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bytes.h"
#include "lvgl_codec.h"

namespace lvgl {
namespace {

/* LVGL's header fields are 16 bits wide. */
constexpr uint64_t kLargestField = 0xFFFF;

/* Collects what a binary TextOut hands its tee: the raw bytes. */
class Collected final : public TextTee {
 public:
  // Holds a reference, so the vector must outlive the tee; pieces are appended behind whatever the
  // vector already contains.
  explicit Collected(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void take(std::string_view piece) override { bytes_.insert(bytes_.end(), piece.begin(), piece.end()); }

 private:
  std::vector<uint8_t>& bytes_;
};

// Starts from "0" so that the C expression is valid with no flag set; flags 0x0009 give "0 |
// LV_IMAGE_FLAGS_COMPRESSED | LV_IMAGE_FLAGS_PREMULTIPLIED". flagsOf in the reader parses exactly
// these terms, so a new flag has to be added in both places.
std::string flagsText(uint16_t flags) {
  std::string text = "0";
  if ((flags & kFlagCompressed) != 0) text += " | LV_IMAGE_FLAGS_COMPRESSED";
  if ((flags & kFlagPremultiplied) != 0) text += " | LV_IMAGE_FLAGS_PREMULTIPLIED";
  return text;
}

}  // namespace

Result rowArrays(const core::Planes& planes, const FormatRow& row, bool bigEndian, std::string_view name,
                 std::vector<uint8_t>& plain) {
  core::LayoutOptions layout;
  // The index is used unchecked. The static_assert over kFormats proves a plain code for the rows
  // named there; a caller passing another row must know that it has one, since -1 would index
  // before the table.
  layout.compression = &kCompressionRows[plainCodeRow(row)];
  layout.byteOrder = bigEndian ? 0 : 1;
  layout.displayName = name;
  // Negative sizes count as zero: cast directly to size_t they would ask for a huge reservation.
  // The sum is only a hint, the vector still grows if more arrives.
  plain.reserve(static_cast<size_t>(std::max(planes.imageSize, 0)) + static_cast<size_t>(std::max(planes.alphaSize, 0)));
  Collected collected(plain);
  core::LayoutFacts facts;
  // There is no file behind this TextOut; the bytes reach plain through the tee.
  TextOut out(nullptr, TextOut::Mode::kBinary, &collected);
  Result result = core::writeRawData(planes, layout, facts, out);
  // Flushed before returning, so that plain is complete when makeImage compares its size.
  out.flush();
  return result;
}

void putHexLines(std::span<const uint8_t> bytes, size_t perLine, TextOut& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The text is handed on once it reaches 64 KiB. The test follows each item, so the text passes
  // the limit by at most 9 characters (a 5-character line lead and a 5-character item added at one
  // below it), which the 16 spare ones hold without a reallocation.
  static constexpr size_t kChunk = 1 << 16;
  std::string text;
  text.reserve(kChunk + 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // perLine may be 0 only when bytes is empty, as for an image of width 0, whose stride is 0:
    // the loop body then never divides by it.
    if (i % perLine == 0) text += "\n    ";
    const char item[] = {'0', 'x', kHex[bytes[i] >> 4], kHex[bytes[i] & 15], ','};
    text.append(item, sizeof item);
    if (text.size() >= kChunk) {
      out.text(text);
      text.clear();
    }
  }
  text += '\n';
  out.text(text);
}

Header Image::written() const {
  Header header = this->header;
  // Set on the copy only, so coding alone decides the flag and the stored header stays the same
  // for each coding tried.
  if (coding != 0) header.flags |= kFlagCompressed;
  return header;
}

// A view into the image's own vectors, valid until they change. compress does not set coding, so
// its caller must store the compressed bytes and their coding together.
std::span<const uint8_t> Image::payload() const { return coding == 0 ? data : compressed; }

Result makeImage(const core::Planes& planes, const Format& format, const ImageOptions& options,
                 std::string_view name, Image& image) {
  // rowOf gives a row for formats of kFormats, which the build checks; the dereference relies on
  // format coming from there.
  const FormatRow& row = *rowOf(format);
  const uint64_t width = static_cast<uint64_t>(std::max(planes.width, 0));
  const uint64_t height = static_cast<uint64_t>(std::max(planes.height, 0));
  // Rounded up to whole bytes: an A1 row of 10 pixels takes (10 + 7) / 8 = 2 bytes, and align 4
  // makes its stride 4. The 64-bit arithmetic keeps wide images from wrapping before the limit is
  // tested.
  const uint64_t rowBytes = (width * static_cast<uint64_t>(format.bitsPerPixel) + 7) / 8;
  const uint64_t stride = bytes::roundUp<uint64_t>(rowBytes, options.align);
  // Must precede the narrowing casts into the header. The stride can be the one that fails: RGB565
  // at 32768 pixels needs 65536 bytes although its width fits.
  if (width > kLargestField || height > kLargestField || stride > kLargestField) {
    return failure(kResultRefused, name,
                   std::to_string(width) + " x " + std::to_string(height) + " pixels with a stride of " +
                       std::to_string(stride) + " bytes do not fit LVGL's header, which holds up to " +
                       std::to_string(kLargestField) + " of each");
  }
  /* The alpha rows are half a stride: an odd one would cut them short. */
  if (row.alphaBuffer && stride % 2 != 0) {
    return failure(kResultRefused, name,
                   "a stride of " + std::to_string(stride) + " bytes is odd, and " + std::string(format.name) +
                       "'s alpha rows take half of it: use an even --align");
  }
  std::vector<uint8_t> plain;
  Result result = rowArrays(planes, row, format.swapped, name, plain);
  if (!result.ok()) return result;
  const uint64_t table = static_cast<uint64_t>(row.paletteTableBytes);
  const uint64_t alphaRow = row.alphaBuffer ? width : 0;
  // The copies below read exactly this many bytes from plain, so a mismatch has to stop here.
  // RGB565A8 of 4 x 2 pixels gives 0 + 2 * (8 + 4) = 24.
  if (plain.size() != table + height * (rowBytes + alphaRow)) {
    return failure(kResultRefused, name,
                   "the converted planes hold " + std::to_string(plain.size()) + " bytes, not the " +
                       std::to_string(table + height * (rowBytes + alphaRow)) + " of " + std::string(format.name));
  }
  // Never less than alphaRow, as the stride is at least two bytes a pixel here: width 5 with align
  // 4 has a stride of 12, so alpha rows of 6 bytes for 5 used.
  const uint64_t alphaStride = row.alphaBuffer ? stride / 2 : 0;
  // Reset only after the last refusal, so a failed call leaves the caller's image as it was; a
  // successful one drops old compressed data and returns to coding 0.
  image = Image{};
  image.header = {format.code, static_cast<uint16_t>(options.premultipliedFlag ? kFlagPremultiplied : 0),
                  static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<uint16_t>(stride)};
  // Without padding the plain arrays already are LVGL's layout and are moved instead of copied.
  if (stride == rowBytes && alphaStride == alphaRow) {
    image.data = std::move(plain);
    return {};
  }
  // The zero fill supplies the padding, since the loops below write only the used bytes of each
  // row.
  image.data.assign(table + height * (stride + alphaStride), 0);
  std::memcpy(image.data.data(), plain.data(), table);
  const uint8_t* from = plain.data() + table;
  uint8_t* to = image.data.data() + table;
  for (uint64_t y = 0; y < height; ++y, from += rowBytes, to += stride) std::memcpy(to, from, rowBytes);
  // Continues where the colour loop left both pointers, at the start of the alpha plane, so the
  // two loops cannot be swapped.
  for (uint64_t y = 0; y < height && alphaRow != 0; ++y, from += alphaRow, to += alphaStride) {
    std::memcpy(to, from, alphaRow);
  }
  return {};
}

Result compress(const Image& image, const Format& format, int coding, std::vector<uint8_t>& compressed) {
  // The encoders append, so the header's 12 bytes are set aside first and filled in once the
  // stream's length is known. image.data is read after this, so compressed must not be that same
  // vector.
  compressed.assign(kCompressedHeaderBytes, 0);
  Result result;
  // Every coding but RLE takes the LZ4 branch; a further row in kCodings needs its own branch here
  // and in decodePayload.
  if (coding == findCoding("rle")) {
    rleEncode(image.data, rleBlockBytes(format), compressed);
  } else {
    result = lz4Encode(image.data, compressed);
  }
  const uint64_t streamBytes = compressed.size() - kCompressedHeaderBytes;
  if (result.ok() && (!bytes::fitsUint32(streamBytes) || !bytes::fitsUint32(image.data.size()))) {
    result = failure(kResultRefused, {}, "the data is larger than LVGL's 32-bit sizes hold");
  }
  if (!result.ok()) {
    // Leaves no zeroed header or partial stream behind for a caller to write out.
    compressed.clear();
    return result;
  }
  bytes::put32(compressed.data(), kCodings[coding].method);
  // Counts the stream without these 12 bytes: a vector of 112 bytes states 100, which
  // decodePayload compares with what follows.
  bytes::put32(compressed.data() + 4, static_cast<uint32_t>(streamBytes));
  bytes::put32(compressed.data() + 8, static_cast<uint32_t>(image.data.size()));
  return {};
}

std::vector<uint8_t> headerBytes(const Header& header) {
  // Zero-filled, so the reserved bytes 10 and 11 need no store of their own.
  std::vector<uint8_t> bytes(kHeaderBytes, 0);
  bytes[0] = kMagic;
  bytes[1] = header.cf;
  bytes::put16(bytes.data() + 2, header.flags);
  bytes::put16(bytes.data() + 4, header.width);
  bytes::put16(bytes.data() + 6, header.height);
  bytes::put16(bytes.data() + 8, header.stride);
  return bytes;
}

void writeBin(const Image& image, TextOut& out) {
  // Takes written() and not image.header, so that the compressed flag agrees with the payload that
  // follows.
  for (uint8_t byte : headerBytes(image.written())) out.item(byte);
  for (uint8_t byte : image.payload()) out.item(byte);
}

void writeCSource(const Image& image, const Format& format, std::string_view name, TextOut& out) {
  std::string macro = "LV_ATTRIBUTE_";
  // Only ASCII letters change, whatever the locale: my_icon gives LV_ATTRIBUTE_MY_ICON. The name
  // goes into the source as it is, so it must already be a C identifier.
  for (char c : name) macro += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const std::string map = std::string(name) + "_map";
  out.text(
      "\n#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#elif defined(LV_LVGL_H_INCLUDE_SYSTEM)\n"
      "#include <lvgl.h>\n#elif defined(LV_BUILD_TEST)\n#include \"../lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n"
      "#endif\n\n#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n");
  out.text("#ifndef " + macro + "\n#define " + macro + "\n#endif\n\nstatic const\n");
  out.text("LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST " + macro + "\nuint8_t " + map + "[] = {\n");
  const std::span<const uint8_t> payload = image.payload();
  const Header header = image.written();
  /* Compressed data 16 bytes a line; else a palette table 16 a line, then
     a stride a line. */
  const size_t table = image.coding == 0 ? static_cast<size_t>(rowOf(format)->paletteTableBytes) : 0;
  // Skipped without a table, because putHexLines writes a line break even for no bytes.
  if (table != 0) putHexLines(payload.first(table), 16, out);
  // The alpha rows of RGB565A8 are half a stride long, so each of their lines holds two of them.
  putHexLines(payload.subspan(table), image.coding == 0 ? header.stride : 16, out);
  out.text("\n};\n\nconst lv_image_dsc_t " + std::string(name) + " = {\n  .header = {\n");
  // The precision passes the length of a string_view, which need not end in a null. readDescriptor
  // looks for ".key = value," on one line, so this spacing and the commas are part of the format
  // it reads.
  out.format(
      "    .magic = LV_IMAGE_HEADER_MAGIC,\n    .cf = LV_COLOR_FORMAT_%.*s,\n    .flags = %s,\n    .w = %u,\n"
      "    .h = %u,\n    .stride = %u,\n    .reserved_2 = 0,\n  },\n",
      static_cast<int>(format.name.size()), format.name.data(), flagsText(header.flags).c_str(), header.width,
      header.height, header.stride);
  out.text("  .data_size = sizeof(" + map + "),\n  .data = " + map + ",\n  .reserved = NULL,\n};\n\n");
}

}  // namespace lvgl
