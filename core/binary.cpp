/* The information record and the 16-bit preview bitmap. */
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "convert.h"

namespace core {
namespace {

constexpr size_t kInfoRecordBytes = 40;
// Ends after the colour at offset 20, leaving out the three sizes and the checksum.
constexpr size_t kShortInfoRecordBytes = 24;

/* Header offsets of a BMP file that the preview bitmap patches. */
constexpr size_t kBfSize = 2;
constexpr size_t kBiWidth = 18;
constexpr size_t kBiHeight = 22;
constexpr size_t kBiBitCount = 28;
constexpr size_t kBiSizeImage = 34;
// The end of the last patched field, 34 + 4 = 38: a shorter header could not take the patches.
constexpr size_t kPatchedHeaderBytes = kBiSizeImage + 4;

/* Reverses the bytes of every field of a 40-byte information record. */
void swapInfoRecord(uint8_t* record) {
  // These offsets must match the fields recordBytes writes. Offsets 16 and 17 hold single bytes
  // and need no reversal; a wider field missing from these lists would keep the wrong byte order.
  static constexpr size_t kWords[] = {0, 4, 8, 20, 24, 28, 32, 36};
  static constexpr size_t kHalves[] = {12, 14};
  for (size_t at : kWords) std::reverse(record + at, record + at + 4);
  for (size_t at : kHalves) std::reverse(record + at, record + at + 2);
}

}  // namespace

Result checkRecordFields(const Planes& planes, const LayoutOptions& layout) {
  // The casts turn a negative value into a huge unsigned one, so a single comparison refuses both
  // ends: 65535 passes, 65536 and -1 do not.
  if (static_cast<uint32_t>(planes.geometry.outputWidth) > 0xFFFF ||
      static_cast<uint32_t>(planes.height) > 0xFFFF ||
      static_cast<uint32_t>(planes.geometry.format) > 0xFF) {
    return failure(kResultRefused, layout.displayName,
                   "width, height or format too large for the information record");
  }
  return {};
}

uint32_t recordAttributes(const Planes& planes, const LayoutOptions& layout) {
  using namespace record_bits;
  uint32_t attributes = kPresent;
  if (planes.alphaUsed) attributes |= kAlpha;
  if (layout.premultipliedAttribute) attributes |= kPremultiplied;
  // Without described attributes the word stops here, with no byte order, version or coding bits.
  if (!layout.describedAttributes) return attributes;
  if (layout.byteOrder != 0) attributes |= kLittleEndian;
  attributes |= kVersion << kVersionShift;
  const FormatRow* format = formatInfo(planes.geometry.format);
  const int codeRow = layout.compression != nullptr ? compressionRowOfFlags(layout.compression->flags) : -1;
  // An unknown format, no compression or a pairing the format does not accept leaves the coding,
  // count and alpha array bits at zero.
  if (format == nullptr || codeRow < 0 || !acceptsCode(*format, codeRow)) return attributes;
  // The bits describe the row the format actually writes, which need not be the row that was asked
  // for.
  const CompressionRow& written = kCompressionRows[writtenCodeRow(*format, codeRow)];
  // A count width is recorded only for a coded plane; a plain or absent one gets 0.
  const auto countBytes = [&written](PlaneWrite write) {
    return write == PlaneWrite::kCoded ? static_cast<uint32_t>(written.countBytes) : 0u;
  };
  attributes |= static_cast<uint32_t>(recordCodingOf(written, written.image)) << kImageCodingShift;
  attributes |= static_cast<uint32_t>(recordCodingOf(written, written.alpha)) << kAlphaCodingShift;
  attributes |= countBytes(written.image) << kImageCountShift;
  attributes |= countBytes(written.alpha) << kAlphaCountShift;
  // Tells that an alpha array is written, plain or coded, whereas kAlpha above follows
  // planes.alphaUsed.
  if (written.alpha != PlaneWrite::kAbsent) attributes |= kAlphaArray;
  return attributes;
}

// Takes the sizes and the count width from facts, so the layout must have been measured or written
// first, as measureLayout does.
Result recordBytes(const Planes& planes, const LayoutOptions& layout, const LayoutFacts& facts,
                   std::vector<uint8_t>& record) {
  Result checked = checkRecordFields(planes, layout);
  if (!checked.ok()) return checked;
  // The zeros stay at offsets 4 and 8, where the C record names its image and alpha arrays, and at
  // the unused bytes 18 and 19.
  record.assign(kInfoRecordBytes, 0);
  const uint32_t attributes = recordAttributes(planes, layout);
  const uint32_t imageSize = static_cast<uint32_t>(facts.imageDataSize);
  const uint32_t alphaSize = static_cast<uint32_t>(facts.alphaDataSize);
  uint8_t* at = record.data();
  bytes::put32(at + 0, attributes);
  bytes::put16(at + 12, static_cast<uint32_t>(planes.geometry.outputWidth));
  bytes::put16(at + 14, static_cast<uint32_t>(planes.height));
  at[16] = static_cast<uint8_t>(planes.geometry.format);
  at[17] = static_cast<uint8_t>(facts.countBytes);
  bytes::put32(at + 20, layout.colour);
  bytes::put32(at + 24, imageSize);
  bytes::put32(at + 28, alphaSize);
  bytes::put32(at + 32, imageSize + alphaSize);
  bytes::put32(at + 36, facts.checksum);
  // Must come before the cut to the short length, since the swap reaches up to byte 39.
  if (layout.byteOrder == 0) swapInfoRecord(at);
  record.resize(layout.longRecord ? kInfoRecordBytes : kShortInfoRecordBytes);
  return {};
}

// Puts the converted 16-bit rows behind a patched copy of the source's BMP header, so that the
// result can be viewed as a bitmap.
Result previewBitmap(const Image& image, const Planes& planes, const LayoutOptions& layout,
                     std::vector<uint8_t>& bitmap) {
  const FormatRow* info = formatInfo(planes.geometry.format);
  if (info == nullptr || info->group != kGroup16Bit) {
    return failure(kResultRefused, layout.displayName, "the converted bitmap shows 16-bit formats only");
  }
  // 64-bit copies keep width * 2 and the row offsets below from overflowing 32-bit arithmetic.
  const int64_t width = planes.width;
  const int64_t height = planes.height;
  const int64_t rowBytes = planes.geometry.rowBytes;
  const uint64_t pixelOffset = image.info.pixelOffset;
  const uint64_t imageBytes = static_cast<uint64_t>(width) * 2 * static_cast<uint64_t>(height);
  // These bounds carry the unchecked copies below: a source row holds width * 2 bytes, the plane
  // holds every row, the header is exactly pixelOffset bytes long and reaches past the last
  // patched field. A negative imageSize counts as an empty buffer.
  if (width < 0 || height < 0 || rowBytes < width * 2 || planes.image == nullptr ||
      image.bmpHeader.size() != pixelOffset || pixelOffset < kPatchedHeaderBytes ||
      imageBytes + pixelOffset > UINT32_MAX ||
      static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) >
          static_cast<uint64_t>(std::max<int32_t>(planes.imageSize, 0))) {
    return failure(kResultRefused, layout.displayName, "the converted image does not fit a 16-bit bitmap");
  }
  // BMP rows fill whole groups of four bytes: width 3 gives 6 bytes and 2 of padding, width 4
  // gives 8 and none. The outer remainder turns a padding of 4 into 0.
  const size_t padding = static_cast<size_t>((4 - (width * 2) % 4) % 4);
  const size_t rowOut = static_cast<size_t>(width * 2) + padding;
  // The row copies write pixels only, so the padding keeps this 0xFF.
  bitmap.assign(pixelOffset + rowOut * static_cast<size_t>(height), 0xFF);
  uint8_t* header = bitmap.data();
  // The copy precedes the patches, which it would otherwise overwrite; header fields not patched
  // below keep the source's values.
  std::memcpy(header, image.bmpHeader.data(), pixelOffset);
  bytes::put32(header + kBiSizeImage, static_cast<uint32_t>(imageBytes));
  bytes::put32(header + kBfSize, static_cast<uint32_t>(imageBytes + pixelOffset));
  bytes::put32(header + kBiWidth, static_cast<uint32_t>(width));
  bytes::put32(header + kBiHeight, static_cast<uint32_t>(height));
  bytes::put16(header + kBiBitCount, 16);
  uint8_t* to = header + pixelOffset;
  // A BMP of positive height stores its bottom row first, so the plane is read from its last row
  // upwards. Reading steps by rowBytes and writing by rowOut, as the two may pad differently.
  for (int64_t row = height - 1; row >= 0; --row, to += rowOut) {
    std::memcpy(to, planes.image.get() + row * rowBytes, static_cast<size_t>(width * 2));
  }
  return {};
}

}  // namespace core
