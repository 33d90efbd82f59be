/* Header of the BMP that is converted, and the output row geometry. */
#include "source_header.h"

#include <array>
#include <numeric>

#include "bmp_header.h"
#include "bytes.h"
#include "format_table.h"
#include "messages.h"

namespace {

constexpr uint32_t kMaskedInfoSize = 56;  /* 40-byte header followed by four mask words */
constexpr std::array<uint32_t, 4> kRgb565Masks = {0xF800, 0x07E0, 0x001F, 0};

constexpr SourceHeaderResult codeOnly(int code) { return {code, -1}; }

}  // namespace

/* pixelUnit, outputWidth, rowBytes and rowUnits of the run's format. */
int layOutRowGeometry(RowGeometry& geometry, int32_t width) {
  const int32_t unit = pixelUnitOf(geometry.format);
  if (unit == 0) return kMsgUnsupportedConvertFormat;
  if (geometry.strideAlign < 1) return kResultRefused;
  geometry.pixelUnit = unit;
  geometry.outputWidth = width;
  const bool forced = geometry.forcedWidth != 0;
  if (forced && geometry.forcedWidth < width &&
      (geometry.format == kFormatA8 || (unit & 0xFF) == 0)) {
    return kMsgWidthTooBig;
  }

  int64_t rowBytes = 0;
  int64_t rowUnits = 0;
  if ((unit & 0xFF) != 0) {
    if (geometry.format == kFormatA8 && forced) {
      /* A forced "-A8" width is taken as it is, without alignment. */
      geometry.rowBytes = geometry.rowUnits = geometry.outputWidth = geometry.forcedWidth;
      return kResultOk;
    }
    /* A row of 3-byte units pads to a multiple of both the alignment and the
       unit, so that it is whole units; 1-, 2- and 4-byte units keep the rule
       they always had (with an alignment that no unit divides, the row holds
       the whole units that fit). */
    const int64_t align = unit == 3 ? std::lcm<int64_t>(unit, geometry.strideAlign) : geometry.strideAlign;
    rowBytes = bytes::roundUp<int64_t>(static_cast<int64_t>(unit) * width, align);
    rowUnits = rowBytes / unit;
  } else {
    const int64_t bits = unit >> 8;
    const int64_t rowBits = forced ? bytes::roundUp<int64_t>(bits * geometry.forcedWidth, 8)
                                   : bytes::roundUp<int64_t>(bits * width, int64_t{geometry.strideAlign} * 8);
    if (forced) geometry.outputWidth = geometry.forcedWidth;
    rowBytes = rowBits / 8;
    rowUnits = rowBits / bits;
  }
  if (!bytes::fitsInt32(rowBytes) || !bytes::fitsInt32(rowUnits)) return kResultRefused;
  geometry.rowBytes = static_cast<int32_t>(rowBytes);
  geometry.rowUnits = static_cast<int32_t>(rowUnits);
  return kResultOk;
}

void presetSourceBitmapInfo(SourceBitmapInfo& info) {
  info = SourceBitmapInfo{};
  info.bottomUp = 2;
}

int32_t pixelUnitOf(int32_t format) {
  const FormatRow* row = formatInfo(format);
  return row != nullptr ? row->pixelUnit : 0;
}

SourceHeaderResult readSourceBitmapHeader(RowGeometry& geometry, FILE* stream, SourceBitmapInfo& info) {
  char firstLine[10] = {};
  // Nothing could be read: the code is 0 but valid is left untouched, so callers preset info and
  // test valid too.
  if (std::fgets(firstLine, sizeof firstLine, stream) == nullptr) return codeOnly(kResultOk);
  std::fseek(stream, 0, SEEK_SET);
  if (firstLine[0] != 'B' || firstLine[1] != 'M') return codeOnly(kMsgUnsupportedImageFormat);
  const SourceHeaderResult result = parseSourceBitmapHeader(geometry, stream, info);
  if (result.code == kResultOk) info.valid = 1;
  return result;
}

SourceHeaderResult parseSourceBitmapHeader(RowGeometry& geometry, FILE* stream, SourceBitmapInfo& info) {
  std::array<uint8_t, kBmpHeaderBytes> block;
  if (std::fread(block.data(), 1, block.size(), stream) != block.size()) {
    return codeOnly(kMsgUnsupportedImageFormat);
  }
  const BmpHeader header = parseBmpHeader(block);
  info.fileSize = header.fileSize;
  info.pixelOffset = header.pixelOffset;
  if (header.infoSize < kBmpInfoBytes) return {kMsgUnsupportedImageFormat, header.infoSize};

  std::array<uint32_t, 4> masks{};
  if (header.infoSize == kMaskedInfoSize) {
    std::array<uint8_t, kBmpMaskBytes> maskBytes;
    if (std::fread(maskBytes.data(), 1, maskBytes.size(), stream) == maskBytes.size()) masks = parseBmpMasks(maskBytes);
  } else {
    /* Larger headers (V4, V5) are skipped so that the stream stands after them. */
    for (uint32_t left = header.infoSize - kBmpInfoBytes; left > 0;) {
      uint8_t dropped[256];
      const size_t chunk = left < sizeof dropped ? left : sizeof dropped;
      const size_t got = std::fread(dropped, 1, chunk, stream);
      if (got == 0) break;
      left -= static_cast<uint32_t>(got);
    }
  }

  /* Bits per row are rounded down to whole bytes before the padding to 4. */
  const int64_t stride = bytes::roundUp<int64_t>(int64_t{header.bitCount} * header.width / 8, 4);
  info.bottomUp = header.topDown() ? 0 : 1;
  info.bitCount = static_cast<int16_t>(header.bitCount);
  info.compression = header.compression;
  if (header.compression == kBmpBitFields && header.bitCount == 16 && masks == kRgb565Masks) {
    info.compression = 0;
  } else if (header.compression != 0) {
    return codeOnly(kMsgCompressedImage);
  }
  if (header.width < 0 || !bytes::fitsInt32(header.rows()) || !bytes::fitsInt32(stride)) {
    return codeOnly(kResultRefused);
  }
  info.width = header.width;
  info.height = static_cast<int32_t>(header.rows());
  info.stride = static_cast<int32_t>(stride);
  return codeOnly(layOutRowGeometry(geometry, info.width));
}
