/* The conversion core on a BMP file, every format in turn: decodeBuffer and
   convertImage, then for the chosen format every layout of the planes (C
   text, raw data, the record, the 16-bit preview bitmap) with one of its
   accepted compression codes. Image bytes are held in a block of exactly bfSize bytes
   and planes in blocks of exactly their size, so that the sanitizers see any
   byte read or written past them; the geometry must hold together.
   Input: 6 control bytes, then the BMP file:
     0    format whose conversion code becomes fuzzResult (mod kFormatCount + 1; kFormatCount is unknown)
     1    strideAlign (signed)
     2-3  forcedWidth (signed, little-endian)
     4    bit 0 dithering, bit 1 premultiplied alpha, bit 2 little bit order,
          bit 3 little-endian output
     5    picks the compression code among those the format accepts */
#include <cstdio>
#include <cstring>
#include <memory>

#include <vector>

#include "convert.h"
#include "format_table.h"
#include "fuzz_support.h"

namespace {

/* Buffers above this are the huge-input tests' business, not the fuzzer's. */
constexpr uint64_t kBufferLimit = uint64_t{64} << 20;

struct Run {
  const uint8_t* file;
  size_t fileLength;
  int32_t strideAlign;
  int32_t forcedWidth;
  bool dither;
  bool premultiply;
  bool littleBitOrder;
  int32_t byteOrder;
  uint8_t compressionChoice;
};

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

/* The accepted code of the format that choice picks. */
const CompressionRow* pickCompression(const FormatRow& row, uint8_t choice) {
  int accepted[kCompressionRowCount];
  int count = 0;
  for (int code = 0; code < kCompressionRowCount; ++code) {
    if (acceptsCode(row, code)) accepted[count++] = code;
  }
  return count == 0 ? nullptr : &kCompressionRows[accepted[choice % count]];
}

/* Every layout of the planes; each must succeed or refuse, never overrun. */
void layOut(const Run& run, const core::Image& image, const core::Planes& planes,
            const FormatRow& row) {
  static FILE* sink = std::fopen("/dev/null", "w");
  FUZZ_CHECK(sink != nullptr);
  core::LayoutOptions layout;
  layout.compression = pickCompression(row, run.compressionChoice);
  if (layout.compression == nullptr) return;
  layout.byteOrder = run.byteOrder;
  layout.displayName = "fuzz.bmp";
  layout.imageName = "image_fuzz";
  layout.alphaName = "alpha_fuzz";
  layout.recordName = "img_inf_fuzz";
  core::LayoutFacts facts;
  facts.checksum = core::checksumOf(planes, layout.compression->flags);
  {
    TextOut text(sink, TextOut::Mode::kText);
    (void)core::writeCSource(planes, layout, facts, text);
    text.flush();
  }
  core::LayoutFacts rawFacts;
  {
    TextOut raw(sink, TextOut::Mode::kBinary);
    if (core::writeRawData(planes, layout, rawFacts, raw).code == kResultOk) {
      std::vector<uint8_t> record;
      if (core::recordBytes(planes, layout, rawFacts, record).code == kResultOk) {
        FUZZ_CHECK(record.size() == 24);
      }
    }
    raw.flush();
  }
  if (row.group == kGroup16Bit) {
    std::vector<uint8_t> bitmap;
    (void)core::previewBitmap(image, planes, layout, bitmap);
  }
}

/* The core's result for one format code; -1 when the harness skipped it.
   Only the chosen format is laid out too, which keeps the target fast. */
int convertAs(const Run& run, int32_t format, bool layOutToo) {
  const core::ConvertOptions options{format,       run.forcedWidth,  run.strideAlign,
                                     run.premultiply, run.dither, run.littleBitOrder};
  core::Image image;
  int code = core::decodeBuffer({run.file, run.fileLength}, "fuzz.bmp", *findInputFormat("BMP"),
                                options, image).code;
  if (code != kResultOk) return code;
  checkGeometry(image.info, image.geometry);
  /* Planes above the limit are the huge-input tests' business. */
  const uint64_t rows = uint64_t(image.info.height > 0 ? image.info.height : 0);
  if (uint64_t(image.geometry.rowBytes) * rows > kBufferLimit ||
      uint64_t(image.info.width > 0 ? image.info.width : 0) * rows > kBufferLimit) {
    return -1;
  }
  core::Planes planes;
  code = core::convertImage(image, options, planes).code;
  if (code != kResultOk) return code;
  FUZZ_CHECK(planes.convertedSize >= 0 && planes.convertedSize <= planes.imageSize);
  if (layOutToo) layOut(run, image, planes, *formatInfo(format));
  return kResultOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const int32_t resultFormat = input.byte() % (kFormatCount + 1);
  Run run{};
  run.strideAlign = static_cast<int8_t>(input.byte());
  run.forcedWidth = static_cast<int16_t>(input.le16());
  const uint8_t flags = input.byte();
  run.dither = (flags & 1) != 0;
  run.premultiply = (flags & 2) != 0;
  run.littleBitOrder = (flags & 4) != 0;
  run.byteOrder = (flags & 8) != 0 ? 1 : 0;
  run.compressionChoice = input.byte();
  run.file = input.data;
  run.fileLength = input.size;
  for (int32_t format = 0; format <= kFormatCount; ++format) {
    const int code = convertAs(run, format, format == resultFormat);
    if (format == resultFormat) fuzzResult = code;
  }
  return 0;
}
