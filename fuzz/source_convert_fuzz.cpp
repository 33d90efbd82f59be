/* The source-header parser followed by every converter, as the per-file
   pipeline drives them: for each output format code the file is parsed with
   readSourceBitmapHeader, read whole (bfSize bytes, in a heap block of exactly
   that size), its bit count and pixel area checked (rows inside the file, at
   least one pixel), and its pixels converted into buffers
   sized the way the pipeline sizes them (palette: width x height plus the
   table; packed: rowBytes x height; others: pixelUnit x rowUnits x
   height plus a width x height alpha plane). The geometry and every count a
   converter returns must fit those buffers.
   Input: 6 control bytes, then the BMP file:
     0    format whose pipeline code becomes fuzzResult (mod 24; 23 has no unit)
     1    strideAlign (signed)
     2-3  forcedWidth (signed, little-endian)
     4    bit 0 dithering, bit 1 premultiplied alpha, bit 2 little bit order
     5    salt of the palette handed to the palette converter */
#include <cstdio>
#include <cstring>
#include <memory>

#include "alpha_plane.h"
#include "direct_colour.h"
#include "format_table.h"
#include "fuzz_support.h"
#include "messages.h"
#include "palette_index.h"
#include "source_header.h"

namespace {

/* Buffers above this are the huge-input tests' business, not the fuzzer's. */
constexpr uint64_t kBufferLimit = uint64_t{64} << 20;

bool hasAlphaPlane(int32_t format) {
  const FormatRow* row = formatInfo(format);
  return row != nullptr && row->alphaBuffer;
}

struct Run {
  const uint8_t* file;
  size_t fileLength;
  int32_t strideAlign;
  int32_t forcedWidth;
  DirectColourOptions options;
  bool littleBitOrder;
  const RasterImage* palette;
};

/* Heap blocks of exactly the asked size, so that the sanitizers see any byte
   written or read past them. */
std::unique_ptr<uint8_t[]> zeroedBlock(uint64_t size) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
  std::memset(block.get(), 0, size);
  return block;
}

void checkGeometry(const SourceBitmapInfo& source, const RowGeometry& geometry) {
  FUZZ_CHECK(source.width >= 0 && source.height >= 0);
  const int32_t unit = geometry.pixelUnit;
  FUZZ_CHECK(geometry.rowBytes >= 0 && geometry.rowUnits >= 0 && geometry.outputWidth >= 0);
  FUZZ_CHECK(geometry.outputWidth <= geometry.rowUnits || geometry.outputWidth == 0);
  /* rowUnits is the padded row divided by the unit, rounded down: a
     strideAlign that is no multiple of the unit leaves a partial unit. */
  const int64_t bits = unitBits(unit);
  const int64_t slack = int64_t{geometry.rowBytes} * 8 - bits * geometry.rowUnits;
  FUZZ_CHECK(slack >= 0 && slack < bits);
}

int convertPalette(const Run& run, const SourceBitmapInfo& source, const RowGeometry& geometry,
                   const uint8_t* fileBytes, const FormatRow& palette) {
  const uint64_t area = uint64_t(source.width) * uint64_t(source.height);
  const uint64_t size = area + uint64_t(palette.paletteEntries) * 4;
  if (size > kBufferLimit) return -1;
  std::unique_ptr<uint8_t[]> buffer = zeroedBlock(size);
  const WrittenResult result = convertPalettePixels(source, geometry.format, fileBytes + source.pixelOffset,
                                                    fileBytes + source.fileSize, buffer.get() + palette.paletteTableBytes,
                                                    *run.palette);
  if (result.code != kResultOk) return kResultRefused;
  FUZZ_CHECK(uint64_t(result.written) <= area);
  return kResultOk;
}

int convertPacked(const Run& run, const SourceBitmapInfo& source, const RowGeometry& geometry,
                  const uint8_t* fileBytes) {
  const uint64_t size = uint64_t(geometry.rowBytes) * uint64_t(source.height);
  if (size > kBufferLimit) return -1;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  return packAlphaPlane(source, geometry, run.littleBitOrder,
                        {fileBytes + source.pixelOffset, source.fileSize - source.pixelOffset},
                        {buffer.get(), size});
}

int convertDirect(const Run& run, const SourceBitmapInfo& source, const RowGeometry& geometry,
                  const uint8_t* fileBytes) {
  const uint64_t size = uint64_t(geometry.pixelUnit) * uint64_t(geometry.rowUnits) * uint64_t(source.height);
  const uint64_t alphaSize = uint64_t(source.width) * uint64_t(source.height);
  if (size > kBufferLimit || alphaSize > kBufferLimit) return -1;
  std::unique_ptr<uint8_t[]> buffer = zeroedBlock(size);
  std::unique_ptr<uint8_t[]> alpha = hasAlphaPlane(geometry.format) ? zeroedBlock(alphaSize) : nullptr;
  int32_t alphaUsed = 0;
  const WrittenResult result =
      convertDirectPixels(source, geometry, run.options, fileBytes + source.pixelOffset,
                          fileBytes + source.fileSize, buffer.get(), size, alpha.get(), alphaUsed);
  if (result.code != kResultOk) return kResultRefused;
  FUZZ_CHECK(uint64_t(result.written) <= size);
  FUZZ_CHECK(alphaUsed == 0 || alphaUsed == 1);
  return kResultOk;
}

/* The pipeline's result for one format code; -1 when the harness skipped it. */
int convertAs(const Run& run, int32_t format) {
  FILE* stream = fmemopen(const_cast<uint8_t*>(run.file), run.fileLength, "rb");
  if (stream == nullptr) return -1;
  RowGeometry geometry{};
  geometry.format = format;
  geometry.forcedWidth = run.forcedWidth;
  geometry.strideAlign = run.strideAlign;
  SourceBitmapInfo source;
  presetSourceBitmapInfo(source);
  const int code = readSourceBitmapHeader(geometry, stream, source).code;
  std::fclose(stream);
  if (code != kResultOk) return code;
  if (source.valid != 0) checkGeometry(source, geometry);

  if (source.fileSize > run.fileLength) return kMsgCannotReadStream;
  std::unique_ptr<uint8_t[]> fileBytes(new uint8_t[source.fileSize]);
  std::memcpy(fileBytes.get(), run.file, source.fileSize);
  const int16_t bits = source.bitCount;
  if (bits != 32 && bits != 24 && bits != 8 && bits != 4 && bits != 1) return kResultBadBitCount;
  if (source.width < 1 || source.height < 1 || source.stride < 1) return kResultRefused;
  if (uint64_t{source.pixelOffset} + uint64_t(source.height) * uint64_t(source.stride) > source.fileSize) {
    return kResultRefused;
  }

  const FormatRow* row = formatInfo(format);
  const FormatGroup group = row != nullptr ? row->group : kGroup16Bit;
  if (group == kGroupPalette) return convertPalette(run, source, geometry, fileBytes.get(), *row);
  if (group == kGroupPacked) return convertPacked(run, source, geometry, fileBytes.get());
  return convertDirect(run, source, geometry, fileBytes.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const int32_t resultFormat = input.byte() % (kFormatCount + 1);
  Run run{};
  run.strideAlign = static_cast<int8_t>(input.byte());
  run.forcedWidth = static_cast<int16_t>(input.le16());
  const uint8_t flags = input.byte();
  run.options = {(flags & 2) != 0, (flags & 1) != 0};
  run.littleBitOrder = (flags & 4) != 0;
  const uint8_t salt = input.byte();
  run.file = input.data;
  run.fileLength = input.size;

  /* Palette formats take their table from the BMP reader's image; any table
     will do here, a full one of 256 entries covers every palette size. */
  RasterImagePtr palette(createRasterImage(1, 1, 8));
  FUZZ_CHECK(palette != nullptr);
  for (int32_t k = 0; k < 256; ++k) {
    palette->palette[k] = {(k * 37 + salt) & 0xFF, (k * 91 + salt * 3) & 0xFF, (k * 13 + salt * 7) & 0xFF, 0xFF};
  }
  palette->paletteCount = 256;
  run.palette = palette.get();

  for (int32_t format = 0; format <= kFormatCount; ++format) {
    const int code = convertAs(run, format);
    if (format == resultFormat) fuzzResult = code;
  }
  return 0;
}
