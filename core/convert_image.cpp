/* An image's pixels into the planes of a format, and their checksum. */
#include <algorithm>
#include <cstring>

#include "alpha_plane.h"
#include "bytes.h"
#include "convert.h"
#include "direct_colour.h"
#include "palette_index.h"

namespace core {
namespace {

int refuseTooLarge(const Image& image, Reporter& report) {
  report.cause(image.name.c_str(), "the converted image would exceed 2 GiB");
  return kResultRefused;
}

/* A buffer for converted data; 518 noticed on failure. */
int allocateOutput(ByteBuffer& buffer, uint64_t size, Reporter& report) {
  if (allocateBuffer(buffer, static_cast<size_t>(size)) != kResultOk) {
    report.notice(Notice::kMessage, kMsgAllocationFailed);
    return kMsgAllocationFailed;
  }
  return kResultOk;
}

int allocateZeroed(ByteBuffer& buffer, uint64_t size, Reporter& report) {
  const int code = allocateOutput(buffer, size, report);
  if (code == kResultOk) std::memset(buffer.get(), 0, static_cast<size_t>(size));
  return code;
}

/* The pixel rows must lie inside the file before any converter reads them. */
int checkPixelArea(const Image& image, Reporter& report) {
  const SourceBitmapInfo& source = image.info;
  if (source.width < 1 || source.height < 1 || source.stride < 1) {
    report.cause(image.name.c_str(), "the image has no pixels");
    return kResultRefused;
  }
  const uint64_t end = uint64_t{source.pixelOffset} +
                       static_cast<uint64_t>(source.height) * static_cast<uint64_t>(source.stride);
  if (end > source.fileSize) {
    report.notice(Notice::kMessage, kMsgFileSizeSmall);
    return kResultRefused;
  }
  return kResultOk;
}

/* A converter's refusal: its message, when the code has one. */
int refuseConversion(int code, Reporter& report) {
  if (code != kResultRefused) report.notice(Notice::kMessage, code);
  return kResultRefused;
}

/* Palette table in front of the index bytes: RGB565 entries low byte first
   for "-16PAL256", else 0xFF, red, green, blue. */
void writePaletteTable(const RasterImage& indexed, const FormatRow& format, uint8_t* table) {
  const RasterColor* entries = indexed.palette;
  for (int32_t k = 0; k < format.paletteEntries; ++k) {
    const uint32_t red = static_cast<uint32_t>(entries[k].red) & 0xFF;
    const uint32_t green = static_cast<uint32_t>(entries[k].green) & 0xFF;
    const uint32_t blue = static_cast<uint32_t>(entries[k].blue) & 0xFF;
    if (format.code == kFormat16Pal256) {
      const uint32_t value = ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
      bytes::put16(table + 2 * k, value);
    } else {
      uint8_t* entry = table + 4 * k;
      entry[0] = 0xFF;
      entry[1] = static_cast<uint8_t>(red);
      entry[2] = static_cast<uint8_t>(green);
      entry[3] = static_cast<uint8_t>(blue);
    }
  }
}

int convertPalette(const Image& image, const FormatRow& format, Planes& planes, Reporter& report) {
  if (!image.indexed) {
    report.cause(image.name.c_str(), "a palette format needs the indexed input");
    return kResultRefused;
  }
  const uint64_t size = static_cast<uint64_t>(image.info.width) * image.info.height +
                        static_cast<uint64_t>(format.paletteEntries) * 4;
  if (!bytes::fitsInt32(size)) return refuseTooLarge(image, report);
  const int code = allocateZeroed(planes.image, size, report);
  if (code != kResultOk) return code;
  planes.imageSize = static_cast<int32_t>(size);
  writePaletteTable(*image.indexed, format, planes.image.get());
  const WrittenResult result = convertPalettePixels(image.raster, format.code,
                                                    planes.image.get() + format.paletteTableBytes,
                                                    image.indexed->palette);
  if (result.code != kResultOk) return refuseConversion(result.code, report);
  planes.convertedSize = result.written;
  return kResultOk;
}

int convertPacked(const Image& image, const ConvertOptions& options, Planes& planes,
                  Reporter& report) {
  const int64_t size = bytes::checkedProduct(planes.geometry.rowBytes, image.info.height);
  if (size < 1 || !bytes::fitsInt32(size)) return refuseTooLarge(image, report);
  const int code = allocateOutput(planes.image, static_cast<uint64_t>(size), report);
  if (code != kResultOk) return code;
  planes.imageSize = static_cast<int32_t>(size);
  const int result = packAlphaPlane(image.raster, planes.geometry, options.littleBitOrder,
                                    {planes.image.get(), static_cast<size_t>(size)});
  if (result != kResultOk) {
    report.cause(image.name.c_str(), "the pixels cannot be packed into the plane (24- or 32-bit rows needed)");
    return result;
  }
  planes.convertedSize = planes.imageSize;
  planes.alphaUsed = true;
  return kResultOk;
}

int convertDirect(const Image& image, const ConvertOptions& options, const FormatRow& format,
                  Planes& planes, Reporter& report) {
  const RowGeometry& geometry = planes.geometry;
  if (geometry.pixelUnit < 1 || geometry.rowUnits < 1) return refuseTooLarge(image, report);
  const uint64_t size = static_cast<uint64_t>(geometry.pixelUnit) *
                        static_cast<uint64_t>(geometry.rowUnits) *
                        static_cast<uint64_t>(image.info.height);
  const uint64_t alphaSize = static_cast<uint64_t>(image.info.width) * image.info.height;
  if (!bytes::fitsInt32(size) || !bytes::fitsInt32(alphaSize)) return refuseTooLarge(image, report);
  int code = allocateOutput(planes.image, size, report);
  if (code != kResultOk) return code;
  planes.imageSize = static_cast<int32_t>(size);
  if (format.alphaBuffer) {
    code = allocateZeroed(planes.alpha, alphaSize, report);
    if (code != kResultOk) return code;
    planes.alphaSize = static_cast<int32_t>(alphaSize);
  }
  const DirectColourOptions direct = {options.premultiply, options.dither, options.background};
  int32_t alphaUsed = 0;
  const WrittenResult result =
      convertDirectPixels(image.raster, geometry, direct, planes.image.get(), size, planes.alpha.get(), alphaUsed);
  planes.alphaUsed = alphaUsed != 0;
  if (result.code != kResultOk) return refuseConversion(result.code, report);
  /* The converter writes every byte before `written`, row padding included;
     the rest of the buffer is zero-filled as for every format. */
  const uint64_t end = std::min(static_cast<uint64_t>(result.written), size);
  std::memset(planes.image.get() + end, 0, static_cast<size_t>(size - end));
  planes.convertedSize = result.written;
  return kResultOk;
}

void addBytes(uint32_t& sum, const uint8_t* bytes, uint64_t count) {
  /* Blocks of a fixed length let the compiler sum them with vector adds. */
  constexpr uint64_t kBlock = 64;
  uint32_t total = sum;
  uint64_t i = 0;
  for (; count - i >= kBlock; i += kBlock) {
    uint32_t block = 0;
    for (uint64_t k = 0; k < kBlock; ++k) block += bytes[i + k];
    total += block;
  }
  for (; i < count; ++i) total += bytes[i];
  sum = total;
}

}  // namespace

int convertImage(const Image& image, const ConvertOptions& options, Planes& planes,
                 Reporter& report) {
  CauseCapture capture(report);
  const FormatRow* format = formatInfo(options.format);
  if (format == nullptr || (image.raster.storage == nullptr && image.raster.top == nullptr)) {
    report.cause(image.name.c_str(), "no image of a known format to convert");
    return kResultRefused;
  }
  planes.geometry = image.geometry;
  planes.width = image.info.width;
  planes.height = image.info.height;
  if (const int code = checkPixelArea(image, report); code != kResultOk) return code;
  switch (format->group) {
    case kGroupPalette:
      return convertPalette(image, *format, planes, report);
    case kGroupPacked:
      return convertPacked(image, options, planes, report);
    default:
      return convertDirect(image, options, *format, planes, report);
  }
}

/* Byte sum over the converted data: the image buffer (palette table
   included), the alpha plane, and for "-A8" with an alpha array its plane
   once (the image buffer is not summed for that format). */
uint32_t checksumOf(const Planes& planes, uint32_t compressionFlags) {
  const FormatRow* format = formatInfo(planes.geometry.format);
  if (format == nullptr) return 0;
  const int32_t code = format->code;
  uint32_t sum = 0;
  if (format->group != kGroupColourOnly && code != kFormatA8 && planes.image) {
    addBytes(sum, planes.image.get(),
             static_cast<uint64_t>(planes.convertedSize) + format->paletteTableBytes);
  }
  if (planes.alpha) addBytes(sum, planes.alpha.get(), planes.alphaSize);
  if (code == kFormatA8 && (compressionFlags & (kPlainAlpha | kRleAlpha)) != 0 && planes.image) {
    addBytes(sum, planes.image.get(), planes.convertedSize);
  }
  return sum;
}

}  // namespace core
