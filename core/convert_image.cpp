/* An image's pixels into the planes of a format, and their checksum. */
#include <algorithm>
#include <cstring>
#include <span>

#include "alpha_plane.h"
#include "bytes.h"
#include "convert.h"
#include "direct_colour.h"
#include "palette_index.h"
#include "palette_quantiser.h"

namespace core {
namespace {

// Planes holds its sizes in int32_t, so the converters compute each size in 64 bits and come here
// before they allocate anything. Row geometry with a unit below 1 gets the same refusal.
int refuseTooLarge(const Image& image, Result& told) {
  told.because(image.name, "the converted image would exceed 2 GiB");
  return kResultRefused;
}

/* A buffer for converted data; 518 noticed on failure. */
int allocateOutput(ByteBuffer& buffer, uint64_t size, Result& told) {
  if (allocateBuffer(buffer, static_cast<size_t>(size)) != kResultOk) {
    told.tell(Notice::kMessage, kMsgAllocationFailed);
    return kMsgAllocationFailed;
  }
  return kResultOk;
}

// For buffers a converter may fill only in part: a byte it leaves out then reads as 0.
int allocateZeroed(ByteBuffer& buffer, uint64_t size, Result& told) {
  const int code = allocateOutput(buffer, size, told);
  if (code == kResultOk) std::memset(buffer.get(), 0, static_cast<size_t>(size));
  return code;
}

/* The pixel rows must lie inside the file before any converter reads them. */
int checkPixelArea(const Image& image, Result& told) {
  const SourceBitmapInfo& source = image.info;
  // Demanding at least 1 here keeps the casts below from turning a negative number into a huge
  // unsigned one. The size computations in the converters rely on the same check for width and
  // height.
  if (source.width < 1 || source.height < 1 || source.stride < 1) {
    told.because(image.name, "the image has no pixels");
    return kResultRefused;
  }
  // The last row must end at or before the end of the file. With pixels at offset 54 and 2 rows of
  // 8 bytes the end is 70: a file of 70 bytes passes, one of 69 is refused.
  const uint64_t end = uint64_t{source.pixelOffset} +
                       static_cast<uint64_t>(source.height) * static_cast<uint64_t>(source.stride);
  if (end > source.fileSize) {
    told.tell(Notice::kMessage, kMsgFileSizeSmall);
    return kResultRefused;
  }
  return kResultOk;
}

/* A converter's refusal: its message, when the code has one. */
int refuseConversion(int code, Result& told) {
  // The caller gets kResultRefused whatever the converter returned; the converter's own code
  // survives only as the notice.
  if (code != kResultRefused) told.tell(Notice::kMessage, code);
  return kResultRefused;
}

/* Palette table in front of the index bytes: RGB565 entries low byte first
   for "-16PAL256", else alpha, red, green, blue, the alpha 0xFF unless the
   entries carry it (then premultiplied on request). Entries past the given
   ones are opaque black, in the tables that carry alpha transparent white. */
void writePaletteTable(std::span<const RasterColor> entries, const FormatRow& format, bool premultiply,
                       uint8_t* table) {
  // The table has a fixed length, so a short palette must be filled up. With 3 entries given, k =
  // 3 and beyond take the padding.
  const RasterColor padding = format.paletteAlpha ? RasterColor{255, 255, 255, 0} : RasterColor{0, 0, 0, 255};
  for (int32_t k = 0; k < format.paletteEntries; ++k) {
    const bool given = static_cast<size_t>(k) < entries.size();
    const RasterColor entry = given ? entries[k] : padding;
    const uint32_t alpha = format.paletteAlpha ? static_cast<uint32_t>(entry.alpha) & 0xFF : 0xFF;
    /* Colour scaled by alpha, rounded, as the direct formats premultiply. */
    const auto channel = [&](int32_t value) {
      const uint32_t c = static_cast<uint32_t>(value) & 0xFF;
      // Padding is exempt from scaling: at alpha 0, transparent white would otherwise turn into
      // transparent black. For a given entry, 200 at alpha 128 becomes (25600 + 128) / 255 = 100,
      // and at alpha 255 the value stays as it is, so opaque tables come out the same with or
      // without premultiply.
      return given && premultiply ? (c * alpha + 128) / 255 : c;
    };
    const uint32_t red = channel(entry.red);
    const uint32_t green = channel(entry.green);
    const uint32_t blue = channel(entry.blue);
    if (format.code == kFormat16Pal256) {
      // Keeps the top 5, 6 and 5 bits: red 255, green 128, blue 8 give 31, 32 and 1, packed as
      // 0xFC01.
      const uint32_t value = ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
      bytes::put16(table + 2 * k, value);
    } else {
      uint8_t* out = table + 4 * k;
      out[0] = static_cast<uint8_t>(alpha);
      out[1] = static_cast<uint8_t>(red);
      out[2] = static_cast<uint8_t>(green);
      out[3] = static_cast<uint8_t>(blue);
    }
  }
}

/* The batch rule: a BMP's own table of the format's size, each pixel the
   index of its colour there. */
Result indicesFromTable(const Image& image, const FormatRow& format, Planes& planes, int32_t& written) {
  if (!image.indexed) return failure(kResultRefused, image.name, "a palette format needs the indexed input");
  // The span takes its length from the format, not from the palette, so this relies on checkInput
  // having accepted only a BMP whose table has the format's size.
  const std::span<const RasterColor> table(image.indexed->palette, static_cast<size_t>(format.paletteEntries));
  planes.palette.assign(table.begin(), table.end());
  planes.paletteOrigin = PaletteOrigin::kSource;
  return convertPalettePixels(image.raster, format.code, planes.image.get() + format.paletteTableBytes,
                              image.indexed->palette, written);
}

/* Every other rule: the given palette, the source's own, or one quantised
   for the image. */
Result remappedIndices(const Image& image, const ConvertOptions& options, const FormatRow& format, Planes& planes,
                       int32_t& written) {
  // The indices start behind the space for the table, which convertPalette fills once this
  // returns.
  uint8_t* indices = planes.image.get() + format.paletteTableBytes;
  const PaletteTarget target = {format.paletteEntries, palettePrecisionOf(format), options.background};
  Palette palette;
  Result result;
  // A given palette wins even when the source has one that would fit.
  if (options.palette != nullptr) {
    palette = *options.palette;
    planes.paletteOrigin = PaletteOrigin::kGiven;
  } else {
    const SourcePalette& source = image.raster.sourcePalette;
    // A source palette that is too large, or that paletteOf turns down, is no error: control falls
    // through to quantising. A source with 20 entries takes that way for a format of 16.
    if (!source.empty() && source.entries.size() <= static_cast<size_t>(format.paletteEntries) &&
        paletteOf(source.entries, target, palette).ok()) {
      planes.palette = palette.entries;
      planes.paletteOrigin = PaletteOrigin::kSource;
      // The source's indices are packed as they are, so options.dither plays no part on this path.
      return packPaletteIndices(source.indices, image.raster.width, image.raster.height, format.code, indices,
                                written);
    }
    // The histogram has to take in the whole raster before a palette can be chosen from it, so
    // this path reads the pixels once here and again in the remapping.
    ColourHistogram histogram(target);
    result = histogram.add(image.raster);
    if (result.ok()) result = quantisePalette(histogram, palette);
    if (!result.ok()) return result;
    planes.paletteOrigin = PaletteOrigin::kQuantised;
  }
  planes.palette = palette.entries;
  return remapPalettePixels(image.raster, palette, options.dither, format.code, indices, written);
}

int convertPalette(const Image& image, const ConvertOptions& options, const FormatRow& format, Planes& planes,
                   Result& told) {
  // Reserves one byte per pixel and four per table entry, whatever the format really uses: 10 x 10
  // pixels with 256 entries give 100 + 1024 = 1124 bytes, though "-16PAL256" writes only two bytes
  // per entry. imageSize is therefore the allocation, while convertedSize counts the index bytes
  // written.
  const uint64_t size = static_cast<uint64_t>(image.info.width) * image.info.height +
                        static_cast<uint64_t>(format.paletteEntries) * 4;
  if (!bytes::fitsInt32(size)) return refuseTooLarge(image, told);
  const int code = allocateZeroed(planes.image, size, told);
  if (code != kResultOk) return code;
  planes.imageSize = static_cast<int32_t>(size);
  int32_t written = 0;
  const Result result = options.request.accept == InputAccept::kBatchRule
                            ? indicesFromTable(image, format, planes, written)
                            : remappedIndices(image, options, format, planes, written);
  if (!result.ok()) {
    if (!result.cause.empty()) told.because(result.file, result.cause);
    return refuseConversion(result.code, told);
  }
  // Must follow the conversion, which is what settles planes.palette.
  writePaletteTable(planes.palette, format, options.premultiply, planes.image.get());
  planes.convertedSize = written;
  return kResultOk;
}

int convertPacked(const Image& image, const ConvertOptions& options, Planes& planes,
                  Result& told) {
  const int64_t size = bytes::checkedProduct(planes.geometry.rowBytes, image.info.height);
  // The lower bound refuses a zero or negative product before the casts to unsigned types below.
  if (size < 1 || !bytes::fitsInt32(size)) return refuseTooLarge(image, told);
  const int code = allocateOutput(planes.image, static_cast<uint64_t>(size), told);
  if (code != kResultOk) return code;
  planes.imageSize = static_cast<int32_t>(size);
  const Result result = packAlphaPlane(image.raster, planes.geometry, options.coverage, options.littleBitOrder,
                                       {planes.image.get(), static_cast<size_t>(size)});
  if (!result.ok()) {
    told.because(image.name, "the pixels cannot be packed into the plane (24- or 32-bit rows needed)");
    return result.code;
  }
  planes.convertedSize = planes.imageSize;
  // The plane is itself the coverage, so alpha counts as used even when each pixel is opaque. It
  // lies in planes.image; planes.alpha stays unset.
  planes.alphaUsed = true;
  return kResultOk;
}

int convertDirect(const Image& image, const ConvertOptions& options, const FormatRow& format,
                  Planes& planes, Result& told) {
  const RowGeometry& geometry = planes.geometry;
  // Checked ahead of the casts, where a negative unit would become a huge unsigned factor.
  if (geometry.pixelUnit < 1 || geometry.rowUnits < 1) return refuseTooLarge(image, told);
  const uint64_t size = static_cast<uint64_t>(geometry.pixelUnit) *
                        static_cast<uint64_t>(geometry.rowUnits) *
                        static_cast<uint64_t>(image.info.height);
  // One byte per pixel, held to the int32 limit even when the format has no alpha buffer.
  const uint64_t alphaSize = static_cast<uint64_t>(image.info.width) * image.info.height;
  if (!bytes::fitsInt32(size) || !bytes::fitsInt32(alphaSize)) return refuseTooLarge(image, told);
  int code = allocateOutput(planes.image, size, told);
  if (code != kResultOk) return code;
  planes.imageSize = static_cast<int32_t>(size);
  if (format.alphaBuffer) {
    code = allocateZeroed(planes.alpha, alphaSize, told);
    if (code != kResultOk) return code;
    planes.alphaSize = static_cast<int32_t>(alphaSize);
  }
  const DirectColourOptions direct = {options.premultiply, options.dither, options.background};
  int32_t alphaUsed = 0;
  int32_t written = 0;
  const Result result = convertDirectPixels(image.raster, geometry, direct, planes.image.get(), size,
                                            planes.alpha.get(), alphaUsed, written);
  planes.alphaUsed = alphaUsed != 0;
  if (!result.ok()) return refuseConversion(result.code, told);
  /* The converter writes every byte before `written`, row padding included;
     the rest of the buffer is zero-filled as for every format. */
  const uint64_t end = std::min(static_cast<uint64_t>(written), size);
  // The clamp above keeps the length from wrapping should written exceed size. With size 1000 and
  // written 960, the last 40 bytes are cleared.
  std::memset(planes.image.get() + end, 0, static_cast<size_t>(size - end));
  planes.convertedSize = written;
  return kResultOk;
}

// Adds to sum modulo 2^32, so a caller can chain several buffers into one checksum. The total is
// kept in a local because a byte pointer may alias sum, which would force a store and reload at
// each step.
void addBytes(uint32_t& sum, const uint8_t* bytes, uint64_t count) {
  /* Blocks of a fixed length let the compiler sum them with vector adds. */
  constexpr uint64_t kBlock = 64;
  uint32_t total = sum;
  uint64_t i = 0;
  // i never passes count, so the unsigned difference cannot wrap. For 130 bytes two blocks run and
  // the loop after them adds the last 2.
  for (; count - i >= kBlock; i += kBlock) {
    uint32_t block = 0;
    for (uint64_t k = 0; k < kBlock; ++k) block += bytes[i + k];
    total += block;
  }
  for (; i < count; ++i) total += bytes[i];
  sum = total;
}

int convertWith(const Image& image, const ConvertOptions& options, Planes& planes, Result& told) {
  const FormatRow* format = formatInfo(options.format);
  // Either pointer is enough.
  if (format == nullptr || (image.raster.storage == nullptr && image.raster.top == nullptr)) {
    told.because(image.name, "no image of a known format to convert");
    return kResultRefused;
  }
  // This geometry was laid out for the format the image was decoded for, while the branch below
  // follows options.format. The two agree only when the options are those of the decode.
  planes.geometry = image.geometry;
  planes.width = image.info.width;
  planes.height = image.info.height;
  // Has to come before the switch: the converters take positive dimensions and rows inside the
  // file for granted.
  if (const int code = checkPixelArea(image, told); code != kResultOk) return code;
  switch (format->group) {
    case kGroupPalette:
      return convertPalette(image, options, *format, planes, told);
    case kGroupPacked:
      return convertPacked(image, options, planes, told);
    default:
      return convertDirect(image, options, *format, planes, told);
  }
}

/* Some pixel of a 32-bit raster is not opaque. */
bool hasTransparency(const Raster& raster) {
  // Without a fourth byte per pixel there is no alpha to look at.
  if (raster.bitsPerPixel != 32) return false;
  for (int32_t y = 0; y < raster.height; ++y) {
    const uint8_t* pixel = raster.row(y);
    uint8_t all = 0xFF;
    // ANDing keeps a cleared bit once it appears: 255 & 254 & 255 is 254, so one comparison per
    // row finds any alpha below 255.
    for (int32_t x = 0; x < raster.width; ++x) all &= pixel[int64_t{x} * 4 + 3];
    if (all != 0xFF) return true;
  }
  return false;
}

}  // namespace

// Expects a fresh Planes: fields that a format does not set, such as alpha, palette or
// alphaDropped, keep what they held, and checksumOf would add a leftover alpha plane. After a
// failure planes may be partly filled.
Result convertImage(const Image& image, const ConvertOptions& options, Planes& planes) {
  Result told;
  const int code = convertWith(image, options, planes, told);
  const FormatRow* format = formatInfo(options.format);
  if (code == kResultOk && options.findDroppedAlpha && options.background < 0 && format != nullptr &&
      dropsAlpha(*format)) {
    planes.alphaDropped = hasTransparency(image.raster);
  }
  return told.with(code);
}

/* Byte sum over the converted data: the image buffer (palette table
   included), the alpha plane, and for "-A8" with an alpha array its plane
   once (the image buffer is not summed for that format). */
uint32_t checksumOf(const Planes& planes, uint32_t compressionFlags) {
  const FormatRow* format = formatInfo(planes.geometry.format);
  if (format == nullptr) return 0;
  const int32_t code = format->code;
  uint32_t sum = 0;
  // For the colour-only group the sum covers the alpha plane alone, and is 0 without one.
  if (format->group != kGroupColourOnly && code != kFormatA8 && planes.image) {
    // convertedSize starts counting behind the palette table, so the table's bytes are added to
    // reach the end of the data.
    addBytes(sum, planes.image.get(),
             static_cast<uint64_t>(planes.convertedSize) + format->paletteTableBytes);
  }
  if (planes.alpha) addBytes(sum, planes.alpha.get(), planes.alphaSize);
  // With neither flag set, the image plane of "-A8" adds nothing to the sum.
  if (code == kFormatA8 && (compressionFlags & (kPlainAlpha | kRleAlpha)) != 0 && planes.image) {
    addBytes(sum, planes.image.get(), planes.convertedSize);
  }
  return sum;
}

}  // namespace core
