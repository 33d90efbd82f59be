/* BMP header byte layout. */
#include "bmp_header.h"

#include <algorithm>

#include "bytes.h"

namespace {

/* Offsets from the start of the file. */
enum : size_t {
  kAtFileSize = 2,
  kAtPixelOffset = 10,
  kAtInfoSize = 14,
  // Both layouts start the width here, but a core header stores 16 bits and the longer ones 32, so
  // bytes 20 and 21 are either the core height or the upper half of the width.
  kAtWidth = 18,
  /* 40-byte header */
  kAtHeight = 22,
  kAtPlanes = 26,
  kAtBitCount = 28,
  kAtCompression = 30,
  kAtSizeImage = 34,
  kAtXPels = 38,
  kAtYPels = 42,
  kAtClrUsed = 46,
  kAtClrImportant = 50,
  /* 12-byte core header: 16-bit width, height, planes and bit count */
  kAtCoreHeight = 20,
  kAtCorePlanes = 22,
  kAtCoreBitCount = 24,
};

}  // namespace

// Works in 64 bits, so the bit count of the widest row cannot overflow. Width 5 at 24 bits gives
// 120 bits, 15 bytes, stride 16; width 33 at 1 bit gives 5 bytes, stride 8.
uint64_t BmpHeader::rowStride() const {
  const uint64_t w = width < 0 ? 0 : static_cast<uint64_t>(width);
  return bytes::roundUp<uint64_t>((w * bitCount + 7) / 8, 4);
}

BmpHeader parseBmpHeader(std::span<const uint8_t> data) {
  std::array<uint8_t, kBmpHeaderBytes> at{};
  // The zero-filled copy keeps the fixed offsets below in bounds however short the input is.
  std::copy_n(data.begin(), std::min<size_t>(data.size(), at.size()), at.begin());
  const uint8_t* b = at.data();
  BmpHeader header{};
  header.signature = bytes::le16(b);
  header.fileSize = bytes::le32(b + kAtFileSize);
  header.pixelOffset = bytes::le32(b + kAtPixelOffset);
  header.infoSize = bytes::le32(b + kAtInfoSize);
  if (bmpInfoLayoutBytes(header.infoSize) == 0) return header;
  if (header.isCore()) {
    // Zero-extended, so core sizes reach 65535 and never count as negative or top-down.
    header.width = bytes::le16(b + kAtWidth);
    header.height = bytes::le16(b + kAtCoreHeight);
    header.planes = bytes::le16(b + kAtCorePlanes);
    header.bitCount = bytes::le16(b + kAtCoreBitCount);
    return header;
  }
  header.width = static_cast<int32_t>(bytes::le32(b + kAtWidth));
  // Stored 0xFFFFFFFE becomes -2: two rows, top-down.
  header.height = static_cast<int32_t>(bytes::le32(b + kAtHeight));
  header.planes = bytes::le16(b + kAtPlanes);
  header.bitCount = bytes::le16(b + kAtBitCount);
  header.compression = bytes::le32(b + kAtCompression);
  header.sizeImage = bytes::le32(b + kAtSizeImage);
  header.xPelsPerMeter = static_cast<int32_t>(bytes::le32(b + kAtXPels));
  header.yPelsPerMeter = static_cast<int32_t>(bytes::le32(b + kAtYPels));
  header.clrUsed = bytes::le32(b + kAtClrUsed);
  header.clrImportant = bytes::le32(b + kAtClrImportant);
  return header;
}

// Reads in two steps, 18 bytes and then 8 or 36, so a core file's stream stops at byte 26, where
// its colour table starts. For biSize above 40 it stops at 54, short of paletteOffset().
size_t readBmpHeaderBytes(FILE* stream, std::array<uint8_t, kBmpHeaderBytes>& data) {
  const size_t got = std::fread(data.data(), 1, kBmpFileHeaderBytes + kBmpInfoSizeBytes, stream);
  const uint32_t layout = bmpInfoLayoutBytes(bytes::le32(data.data() + kAtInfoSize));
  if (got < kBmpFileHeaderBytes + kBmpInfoSizeBytes || layout == 0) return got;
  // A short second read shows as a total below headerBytes().
  return got + std::fread(data.data() + got, 1, layout - kBmpInfoSizeBytes, stream);
}

std::array<uint32_t, 4> parseBmpMasks(const std::array<uint8_t, kBmpMaskBytes>& data) {
  std::array<uint32_t, 4> masks{};
  for (size_t i = 0; i < masks.size(); ++i) masks[i] = bytes::le32(data.data() + 4 * i);
  return masks;
}
