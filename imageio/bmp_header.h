/* The BMP file header (14 bytes) and information header, parsed from their
   little-endian bytes into one record with the facts derived from it. Only
   the byte layout lives here: each reader keeps its own refusals, result
   codes and causes. A 12-byte core header is widened (unsigned 16-bit width
   and height, no compression, no colour count); headers of 40 bytes and more
   (56, V4, V5) are parsed for their first 40; the colour masks of bit-field
   pixels are bmp_bitfields.h's. Nothing is allocated. */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

inline constexpr uint16_t kBmpSignature = 0x4D42; /* "BM" */
inline constexpr uint32_t kBmpFileHeaderBytes = 14;
inline constexpr uint32_t kBmpInfoSizeBytes = 4;  /* biSize, the start of every information header */
inline constexpr uint32_t kBmpCoreInfoBytes = 12;
inline constexpr uint32_t kBmpInfoBytes = 40;
inline constexpr uint32_t kBmpHeaderBytes = kBmpFileHeaderBytes + kBmpInfoBytes;
inline constexpr uint32_t kBmpMaskBytes = 16;     /* red, green, blue, alpha mask words */

/* biCompression values: uncompressed rows, the run-length layouts of 8-bit
   and 4-bit indices, and 16- or 32-bit pixels whose channels the colour
   masks place (with an alpha mask after a 40-byte header: 6). */
inline constexpr uint32_t kBmpUncompressed = 0;   /* BI_RGB */
inline constexpr uint32_t kBmpRle8 = 1;           /* BI_RLE8 */
inline constexpr uint32_t kBmpRle4 = 2;           /* BI_RLE4 */
inline constexpr uint32_t kBmpBitFields = 3;      /* BI_BITFIELDS */
inline constexpr uint32_t kBmpAlphaBitFields = 6; /* BI_ALPHABITFIELDS */

/* Bytes of the information header that are parsed for a biSize: 12 for a
   core header, 40 for 40 and above, 0 for any other size. */
constexpr uint32_t bmpInfoLayoutBytes(uint32_t infoSize) {
  return infoSize == kBmpCoreInfoBytes ? kBmpCoreInfoBytes : infoSize >= kBmpInfoBytes ? kBmpInfoBytes : 0;
}

/* Rows of a bitmap whatever its direction: |biHeight|. */
constexpr uint64_t bmpRows(int32_t height) {
  return height < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(height)) : static_cast<uint64_t>(height);
}

struct BmpHeader {
  uint16_t signature;
  uint32_t fileSize;     /* bfSize */
  uint32_t pixelOffset;  /* bfOffBits */
  uint32_t infoSize;     /* biSize as stored */
  int32_t width;
  int32_t height;        /* negative for top-down rows */
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;

  /* File header plus the information header layout that biSize names. */
  constexpr uint32_t headerBytes() const { return kBmpFileHeaderBytes + bmpInfoLayoutBytes(infoSize); }
  constexpr bool hasSignature() const { return signature == kBmpSignature; }
  constexpr bool isCore() const { return infoSize == kBmpCoreInfoBytes; }
  constexpr bool topDown() const { return height < 0; }
  /* Run-length pixel data of its own depth: RLE8 at 8 bits, RLE4 at 4. */
  constexpr bool runLength() const {
    return (compression == kBmpRle8 && bitCount == 8) || (compression == kBmpRle4 && bitCount == 4);
  }
  /* Pixels whose channels lie in bit fields of a 16- or 32-bit value:
     BI_BITFIELDS or BI_ALPHABITFIELDS at those depths, and 16-bit BI_RGB
     (whose fields are fixed, bmp_bitfields.h). */
  constexpr bool bitFields() const {
    const bool masked = compression == kBmpBitFields || compression == kBmpAlphaBitFields;
    return (masked && (bitCount == 16 || bitCount == 32)) || (compression == kBmpUncompressed && bitCount == 16);
  }
  /* The mask words that follow a 40-byte header of bit fields (and come
     before its colour table): 3 of them, 4 with BI_ALPHABITFIELDS; none
     after a header of another size or other pixels. */
  constexpr uint32_t masksAfterInfo() const {
    if (infoSize != kBmpInfoBytes || !bitFields() || compression == kBmpUncompressed) return 0;
    return compression == kBmpAlphaBitFields ? 4 : 3;
  }
  constexpr uint64_t rows() const { return bmpRows(height); }
  /* Bytes per stored row, padded to 4; 0 for a negative width. */
  uint64_t rowStride() const;
  /* biClrUsed, else every index of a depth up to 8 bits, else 0. */
  constexpr uint32_t paletteCount() const {
    return clrUsed != 0 ? clrUsed : bitCount <= 8 ? 1u << bitCount : 0;
  }
  constexpr uint32_t paletteEntryBytes() const { return isCore() ? 3 : 4; }
  /* The colour table follows the information header as stored, and the
     masks after it. */
  constexpr uint64_t paletteOffset() const {
    return uint64_t{kBmpFileHeaderBytes} + infoSize + uint64_t{masksAfterInfo()} * 4;
  }
};

/* Parses the first bytes of a file, up to kBmpHeaderBytes of them; fields
   that lie past the end of `data` read 0, and so does every field after
   biSize when bmpInfoLayoutBytes(biSize) is 0. The headers are whole when
   data.size() >= header.headerBytes() and the layout is known. */
BmpHeader parseBmpHeader(std::span<const uint8_t> data);

/* Reads the file header and biSize, then the layout that biSize names, from
   the stream's position into `data`. Returns how many bytes arrived; the
   stream stands after them. */
size_t readBmpHeaderBytes(FILE* stream, std::array<uint8_t, kBmpHeaderBytes>& data);

/* Four little-endian mask words: red, green, blue, alpha. */
std::array<uint32_t, 4> parseBmpMasks(const std::array<uint8_t, kBmpMaskBytes>& data);
