/* Header of the BMP that is converted, and the output row geometry. */
#include "source_header.h"

#include <cstring>

#include "format_table.h"
#include "messages.h"

namespace {

constexpr size_t kHeaderBlockBytes = 54;  /* file header + the first 40 bytes of the information header */
constexpr uint32_t kMinInfoSize = 40;
constexpr uint32_t kMaskedInfoSize = 56;  /* 40-byte header followed by four mask words */
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kRgb565Masks[4] = {0xF800, 0x07E0, 0x001F, 0};

uint32_t le32At(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

int64_t roundUp(int64_t value, int64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

bool fitsInt32(int64_t value) { return value >= 0 && value <= INT32_MAX; }

/* pixelUnit, outputWidth, rowBytes and rowUnits of the run's format. */
int layOutRows(RowGeometry& geometry, int32_t width) {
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
    rowBytes = roundUp(static_cast<int64_t>(unit) * width, geometry.strideAlign);
    rowUnits = rowBytes / unit;
  } else {
    const int64_t bits = unit >> 8;
    const int64_t rowBits = forced ? roundUp(bits * geometry.forcedWidth, 8)
                                   : roundUp(bits * width, static_cast<int64_t>(geometry.strideAlign) * 8);
    if (forced) geometry.outputWidth = geometry.forcedWidth;
    rowBytes = rowBits / 8;
    rowUnits = rowBits / bits;
  }
  if (!fitsInt32(rowBytes) || !fitsInt32(rowUnits)) return kResultRefused;
  geometry.rowBytes = static_cast<int32_t>(rowBytes);
  geometry.rowUnits = static_cast<int32_t>(rowUnits);
  return kResultOk;
}

}  // namespace

void presetSourceBitmapInfo(SourceBitmapInfo& info) {
  info = SourceBitmapInfo{};
  info.bottomUp = 2;
}

int32_t pixelUnitOf(int32_t format) {
  const FormatRow* row = formatInfo(format);
  return row != nullptr ? row->pixelUnit : 0;
}

int readSourceBitmapHeader(RowGeometry& geometry, FILE* stream, SourceBitmapInfo& info) {
  char firstLine[10] = {};
  if (std::fgets(firstLine, sizeof firstLine, stream) == nullptr) return kResultOk;
  std::fseek(stream, 0, SEEK_SET);
  if (firstLine[0] != 'B' || firstLine[1] != 'M') {
    printMessage(kMsgUnsupportedImageFormat);
    return kMsgUnsupportedImageFormat;
  }
  const int result = parseSourceBitmapHeader(geometry, stream, info);
  if (result != kResultOk) return result;
  info.valid = 1;
  return kResultOk;
}

int parseSourceBitmapHeader(RowGeometry& geometry, FILE* stream, SourceBitmapInfo& info) {
  uint8_t block[kHeaderBlockBytes];
  if (std::fread(block, 1, sizeof block, stream) != sizeof block) {
    printMessage(kMsgUnsupportedImageFormat);
    return kMsgUnsupportedImageFormat;
  }
  info.fileSize = le32At(block + 2);
  info.pixelOffset = le32At(block + 10);
  const uint32_t infoSize = le32At(block + 14);
  const int32_t biWidth = static_cast<int32_t>(le32At(block + 18));
  const int32_t biHeight = static_cast<int32_t>(le32At(block + 22));
  const uint16_t biBitCount = static_cast<uint16_t>(block[28] | (block[29] << 8));
  const uint32_t biCompression = le32At(block + 30);
  if (infoSize < kMinInfoSize) {
    std::printf("bmpHeaderBuf.biSize = 0x%X\n", infoSize);
    return kMsgUnsupportedImageFormat;
  }

  uint32_t masks[4] = {};
  if (infoSize == kMaskedInfoSize) {
    uint8_t maskBytes[16];
    if (std::fread(maskBytes, 1, sizeof maskBytes, stream) == sizeof maskBytes) {
      for (int i = 0; i < 4; ++i) masks[i] = le32At(maskBytes + 4 * i);
    }
  } else {
    /* Larger headers (V4, V5) are skipped so that the stream stands after them. */
    for (uint32_t left = infoSize - kMinInfoSize; left > 0;) {
      uint8_t dropped[256];
      const size_t chunk = left < sizeof dropped ? left : sizeof dropped;
      const size_t got = std::fread(dropped, 1, chunk, stream);
      if (got == 0) break;
      left -= static_cast<uint32_t>(got);
    }
  }

  const int64_t height = biHeight < 0 ? -static_cast<int64_t>(biHeight) : biHeight;
  const int64_t stride = roundUp(static_cast<int64_t>(biBitCount) * biWidth / 8, 4);
  info.bottomUp = biHeight >= 0 ? 1 : 0;
  info.bitCount = static_cast<int16_t>(biBitCount);
  info.compression = biCompression;
  if (biCompression == kBitFields && biBitCount == 16 && std::memcmp(masks, kRgb565Masks, sizeof masks) == 0) {
    info.compression = 0;
  } else if (biCompression != 0) {
    printMessage(kMsgCompressedImage);
    return kMsgCompressedImage;
  }
  if (biWidth < 0 || !fitsInt32(height) || !fitsInt32(stride)) return kResultRefused;
  info.width = biWidth;
  info.height = static_cast<int32_t>(height);
  info.stride = static_cast<int32_t>(stride);
  return layOutRows(geometry, info.width);
}
