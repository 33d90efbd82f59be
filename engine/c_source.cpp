/* Generated C source: array skeletons, the plain unit printers, the choice
   of coder for compressed planes, and the T_IMAGE_INF record. */
#include "c_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "batch_text.h"
#include "bytes.h"
#include "command_line.h"
#include "format_table.h"
#include "run_records.h"
#include "sample_order.h"
#include "simple_rle.h"
#include "vantrel.h"

namespace {

/* Palette entries: RGB565 in the byte order, or the four stored bytes
   (0xFF, red, green, blue) forwards or reversed. */
constexpr SampleOrder kPaletteEntryOrder32{4, 4, {{0, 1, 2, 3}, {3, 2, 1, 0}}};

/* The sample order of each PrintUnit, indexed by it; null: nothing printed. */
constexpr const SampleOrder* kPrintOrders[] = {
    nullptr,                /* kNone */
    &kSampleOrder16,        /* kUnit16 */
    &kSampleOrder32,        /* kUnit32 */
    &kSampleOrder24,        /* kUnit24Of32 */
    &kSampleOrderYuv,       /* kYuvPair */
    &kSampleOrder8,         /* kByte */
    &kPaletteEntryOrder32,  /* kPaletteEntry32 */
};
static_assert(std::size(kPrintOrders) == static_cast<size_t>(PrintUnit::kCount));

/* Bytes of one printed unit as the row's geometry steps them: a palette
   entry, a packed byte, a unit (a YUV unit holds a pixel pair). */
constexpr int32_t printedUnitBytes(const FormatRow& row) {
  switch (row.group) {
    case kGroupPalette: return row.paletteTableBytes / row.paletteEntries;
    case kGroupPacked: return 1;
    default: return row.printUnit == PrintUnit::kYuvPair ? 2 * row.pixelUnit : row.pixelUnit;
  }
}

constexpr bool printOrdersFitTheRows() {
  for (const FormatRow& row : kFormatRows) {
    /* The unit, not the pointer, tells "nothing printed": sanitizer builds
       do not take a comparison of an object's address as a constant. */
    if (row.printUnit == PrintUnit::kNone) continue;
    const SampleOrder& order = *kPrintOrders[static_cast<size_t>(row.printUnit)];
    if (static_cast<int32_t>(order.storedBytes) != printedUnitBytes(row)) return false;
  }
  return true;
}
static_assert(printOrdersFitTheRows(), "each row's print unit stores the bytes its geometry steps");

/* The row and the sample order of a format's image plane; false for a code
   outside the rows or a format without an image plane. */
bool imagePlaneOf(int32_t format, const FormatRow*& info, const SampleOrder*& order) {
  info = formatInfo(format);
  if (info == nullptr || info->printUnit == PrintUnit::kNone) return false;
  order = kPrintOrders[static_cast<size_t>(info->printUnit)];
  return true;
}

uint32_t paletteTableBytes(int32_t format) {
  const FormatRow* info = formatInfo(format);
  return info != nullptr && info->group == kGroupPalette
             ? static_cast<uint32_t>(info->paletteTableBytes)
             : 0;
}

/* size fits 32 bits and lies within a buffer of `available` bytes. */
bool fitsBuffer(int64_t size, int64_t available) {
  return bytes::fitsUint32(size) && size <= available;
}

int refuse(const ConversionJob& job, const char* cause) {
  reportCause(job.fileName, cause);
  return kResultRefused;
}

/* Prints whole units of `totalBytes`, an end-of-line comment after every
   `lineBytes` stored bytes and, with breakAfterTen, "\n" after ten units of
   a line. Returns the items printed. Units go out in runs up to the next
   line end, so that the text between comments is one bulk write. */
uint32_t printUnitRows(TextOut& out, const uint8_t* data, uint32_t totalBytes,
                       const SampleOrder& order, int32_t byteOrder, uint32_t lineBytes,
                       bool breakAfterTen) {
  if (lineBytes == 0) return 0;
  const uint32_t stored = order.storedBytes;
  const TextOut::UnitLayout layout{stored, order.order[byteOrder == 0 ? 0 : 1], order.printedBytes};
  const size_t perLine = breakAfterTen ? 10 : 0;
  const uint32_t units = totalBytes / stored;
  /* Units up to the one that reaches or steps over the next multiple of
     lineBytes (a unit longer than a line steps over some). */
  const auto unitsToNextLineEnd = [&](uint64_t at) {
    const uint64_t lineEnd = (at / lineBytes + 1) * lineBytes;
    return static_cast<uint32_t>((lineEnd - at + stored - 1) / stored);
  };
  uint32_t toLineEnd = unitsToNextLineEnd(0);
  size_t onLine = 0;
  uint64_t at = 0;
  for (uint32_t left = units; left > 0;) {
    const uint32_t run = std::min(left, toLineEnd);
    const uint64_t end = at + uint64_t{run} * stored;
    /* The unit that ends a line takes the comment in place of a break. */
    const bool lineEnds = run == toLineEnd && end % lineBytes == 0;
    onLine = out.units(data + at, lineEnds ? run - 1 : run, layout, perLine, onLine);
    if (lineEnds) {
      out.units(data + end - stored, 1, layout);
      out.format(" /* end of line:%u */\n", static_cast<uint32_t>(end / lineBytes));
      onLine = 0;
    }
    at = end;
    left -= run;
    toLineEnd -= run;
    if (toLineEnd == 0) toLineEnd = unitsToNextLineEnd(at);
  }
  return units * order.printedBytes;
}

void printArrayHead(TextOut& out, const char* head, const ConversionJob& job, const char* tail) {
  out.text(head);
  out.text(job.identifier);
  out.text(tail);
}

/* The alpha plane as the alpha writers read it: the converter's alpha
   buffer, or for "-A8" the packed rows of pixelBuffer. */
struct PlaneView {
  const uint8_t* data;
  uint32_t size;
  uint32_t lineBytes;
};

int alphaPlaneOf(const ConversionJob& job, PlaneView& plane) {
  const int32_t height = job.source.height;
  if (job.geometry.format == kFormatA8) {
    const int64_t size = bytes::checkedProduct(job.geometry.rowBytes, height);
    if (job.pixelBuffer == nullptr || !fitsBuffer(size, job.pixelBufferSize)) {
      return refuse(job, "the A8 plane does not fit its buffer");
    }
    plane = {job.pixelBuffer.get(), static_cast<uint32_t>(size),
             static_cast<uint32_t>(job.geometry.rowBytes)};
    return kResultOk;
  }
  const int64_t size = bytes::checkedProduct(job.source.width, height);
  if (job.alphaBuffer == nullptr || !fitsBuffer(size, job.alphaBufferSize)) {
    return refuse(job, "the format has no alpha plane of that size");
  }
  plane = {job.alphaBuffer.get(), static_cast<uint32_t>(size),
           static_cast<uint32_t>(job.source.width)};
  return kResultOk;
}

using Encoder = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);
using StreamPrinter = uint32_t (*)(const uint8_t*, uint32_t, TextOut&, int, int);

/* Runs an encoder into a fresh encodedBuffer of factor × length bytes.
   Returns 0 with the stream length, 1 (capacity over 32 bits, or the
   encoder refused: fewer than two samples), or 518. */
int encodePlane(ConversionJob& job, Encoder encoder, uint32_t factor, const uint8_t* data,
                uint32_t length, uint32_t lineWidth, uint32_t& streamLength) {
  const int64_t capacity = bytes::checkedProduct(factor, length);
  if (!bytes::fitsUint32(capacity)) return refuse(job, "the encoded plane would exceed 4 GiB");
  job.encodedBuffer.reset(new (std::nothrow) uint8_t[capacity == 0 ? 1 : capacity]);
  if (job.encodedBuffer == nullptr) {
    printMessage(kMsgAllocationFailed);
    return kMsgAllocationFailed;
  }
  streamLength = encoder(data, length, lineWidth, job.encodedBuffer.get(),
                         static_cast<uint32_t>(capacity));
  if (streamLength == 0) {
    return refuse(job, "the run-length encoder refused the plane (fewer than two samples)");
  }
  return kResultOk;
}

enum class Coder { kSimpleRle, kVantrel, kFlagged8, kFlagged16, kNone };

constexpr uint32_t formats(std::initializer_list<int> codes) {
  uint32_t mask = 0;
  for (int code : codes) mask |= 1u << code;
  return mask;
}
constexpr uint32_t kAnyFormat = 0xFFFFFFFFu;
constexpr uint32_t kAnyFlag = 0;
constexpr int32_t kCountUnchanged = -1;

/* The first row whose flag is set and whose format mask holds the format
   chooses the coder of a compressed image. */
struct CompressedRow {
  uint32_t flag;
  uint32_t formatMask;
  Coder coder;
  Encoder encoder;
  uint32_t capacityFactor;
  StreamPrinter printer;
  int32_t countBytes;
  bool rgbOfFour; /* RGB888+A8: 3 sample bytes + 1 count per record, no ratio */
};

constexpr CompressedRow kCompressedRows[] = {
    {kAnyFlag, formats({kFormat32Pal256, kFormat32Pal16, kFormat32Pal2}), Coder::kSimpleRle, nullptr, 0,
     nullptr, kCountUnchanged, false},
    {kSimpleRle, formats({kFormat888, kFormat8888, kFormat422}), Coder::kSimpleRle, nullptr, 0, nullptr,
     kCountUnchanged, false},
    {kCount8, formats({kFormat888, kFormat666, kFormat6666}), Coder::kVantrel, Encode_RLE32_L8, 5,
     printRunRecords32, 1, false},
    {kCount8, formats({kFormat888A}), Coder::kVantrel, Encode_RLE32_L8, 5, printRunRecords24, 1, true},
    {kCount8, kAnyFormat, Coder::kVantrel, Encode_RLE16_L8, 3, printRunRecords16, 1, false},
    {kCount16, formats({kFormat8888, kFormat888A8}), Coder::kVantrel, Encode_RLE32_L16, 6, printRunRecords32,
     2, false},
    {kCount16, kAnyFormat, Coder::kVantrel, Encode_RLE16_L16, 4, printRunRecords16, 2, false},
    {kCount24, formats({kFormat888, kFormat666, kFormat6666}), Coder::kVantrel, Encode_RLE32_L24, 7,
     printRunRecords32, 3, false},
    {kCount24, kAnyFormat, Coder::kNone, nullptr, 0, nullptr, 3, false},
    {kCount32, formats({kFormat8888, kFormat888A8}), Coder::kVantrel, Encode_RLE32_L32, 8, printRunRecords32,
     4, false},
    {kCount32, kAnyFormat, Coder::kNone, nullptr, 0, nullptr, 4, false},
    {kFrle32Count8, formats({kFormat888}), Coder::kFlagged8, nullptr, 0, nullptr, kCountUnchanged, false},
    {kFrle32Count16, formats({kFormat8888}), Coder::kFlagged16, nullptr, 0, nullptr, 2, false},
};

constexpr const CompressedRow* compressedRowFor(uint32_t flags, int32_t format) {
  if (format < 0 || format >= kFormatCount) return nullptr;
  for (const CompressedRow& row : kCompressedRows) {
    if ((row.flag == kAnyFlag || (flags & row.flag) != 0) &&
        (row.formatMask & (1u << format)) != 0) {
      return &row;
    }
  }
  return nullptr;
}

/* Every code a format row accepts that compresses the image finds a coder. */
constexpr bool acceptedImageCodesHaveCoders() {
  for (const FormatRow& format : kFormatRows) {
    for (int codeRow = 0; codeRow < kCompressionCodeCount; ++codeRow) {
      const uint32_t flags = kCompressionCodes[codeRow].flags;
      if (((format.acceptedCodes >> codeRow) & 1u) == 0 || (flags & kRleImage) == 0) continue;
      const CompressedRow* row = compressedRowFor(flags, format.code);
      if (row == nullptr || row->coder == Coder::kNone) return false;
    }
  }
  return true;
}
static_assert(acceptedImageCodesHaveCoders());

/* Codes the image plane by the chosen row; sets imageDataSize. */
int printCompressedImage(ConversionJob& job, const CompressedRow& row, TextOut& out) {
  const uint8_t* pixels = job.pixelBuffer.get();
  int64_t length = job.convertedSize;
  if (row.coder == Coder::kSimpleRle) length += paletteTableBytes(job.geometry.format);
  if (pixels == nullptr || job.convertedSize < 0 || !fitsBuffer(length, job.pixelBufferSize)) {
    return refuse(job, "the converted image does not fit its buffer");
  }
  const uint32_t size = static_cast<uint32_t>(length);
  if (row.countBytes != kCountUnchanged) job.countBytes = row.countBytes;
  uint32_t items = 0;
  switch (row.coder) {
    case Coder::kSimpleRle:
      items = writeSimpleRle(pixels, size, out);
      break;
    case Coder::kFlagged8:
    case Coder::kFlagged16: {
      /* Lines of rowUnits samples, so a padded row keeps its last run. */
      const uint32_t lineWidth = static_cast<uint32_t>(job.geometry.rowUnits);
      items = row.coder == Coder::kFlagged8 ? printFlaggedRuns8(pixels, size, lineWidth, out)
                                            : printFlaggedRuns16(pixels, size, lineWidth, out);
      break;
    }
    case Coder::kVantrel: {
      uint32_t streamLength = 0;
      int code = encodePlane(job, row.encoder, row.capacityFactor, pixels, size,
                             static_cast<uint32_t>(job.source.width), streamLength);
      if (code != kResultOk) return code;
      row.printer(job.encodedBuffer.get(), streamLength, out, row.countBytes, job.byteOrder);
      if (row.rgbOfFour) {
        items = 4 * (streamLength / 5);
      } else {
        items = streamLength;
        job.compressionRatio =
            static_cast<float>(streamLength) / static_cast<float>(size) * 100.0f;
      }
      break;
    }
    case Coder::kNone:
      return refuse(job, "no run-length coder for this format and compression");
  }
  if (items == 0) return refuse(job, "the compressed image would be an empty array");
  job.imageDataSize = static_cast<int32_t>(items);
  return kResultOk;
}

int printPaletteImage(ConversionJob& job, const FormatRow& info, const SampleOrder& entryOrder,
                      TextOut& out) {
  const uint32_t entries = static_cast<uint32_t>(info.paletteEntries);
  const uint32_t entryBytes = entryOrder.storedBytes;
  const uint32_t tableBytes = static_cast<uint32_t>(info.paletteTableBytes);
  const uint32_t pixelsPerByte = 8 / static_cast<uint32_t>(info.indexBits);
  const uint32_t width = static_cast<uint32_t>(job.source.width < 0 ? 0 : job.source.width);
  const uint32_t lineBytes = width / pixelsPerByte + (width % pixelsPerByte != 0 ? 1 : 0);
  const int64_t indexBytes = bytes::checkedProduct(lineBytes, job.source.height);
  if (job.pixelBuffer == nullptr || indexBytes == bytes::kSizeOverflow ||
      !fitsBuffer(tableBytes + indexBytes, job.pixelBufferSize)) {
    return refuse(job, "the palette image does not fit its buffer");
  }
  const uint8_t* table = job.pixelBuffer.get();
  const uint8_t* indices = table + tableBytes;
  const uint8_t* order = entryOrder.order[job.byteOrder == 0 ? 0 : 1];
  for (uint32_t k = 0; k < entries; ++k) {
    for (uint32_t i = 0; i < entryBytes; ++i) out.item(table[k * entryBytes + order[i]]);
    job.imageDataSize += static_cast<int32_t>(entryBytes);
    out.format(" /* palet of index:%u */\n", k);
  }
  job.imageDataSize += static_cast<int32_t>(printUnitRows(
      out, indices, static_cast<uint32_t>(indexBytes), kSampleOrder8, 0, lineBytes, false));
  return kResultOk;
}

/* Record lines, first match on the low byte of the flags. */
struct RecordLine {
  uint32_t mask;
  bool longLine;
  bool image;
  bool alpha;
};

constexpr RecordLine kRecordLines[] = {
    {0x03, false, true, true},
    {0x86, true, true, true},
    {0x89, true, true, true},
    {0x8C, true, true, true},
    {kPlainImage, false, true, false},
    {kPlainAlpha, false, false, true},
    {kRleImage, true, true, false},
    {kRleAlpha, true, false, true},
};

/* name as it can stand inside a C comment without closing it: a "*"
   directly before a "/" gets a backslash between them ("*\/"), and a "*"
   that only line splices part from a "/" gets a blank after it. A splice is
   a backslash or its trigraph "??/", optional blanks and a line break ("\n",
   "\r\n" or "\r"), which a C99 compiler removes before it looks for the end
   of a comment. Any other name comes back unchanged. */
std::string commentSafeName(std::string_view name) {
  const auto spliceAt = [name](size_t at) -> size_t {
    const std::string_view rest = name.substr(at);
    size_t length = rest.starts_with("?\?/") ? 3 : rest.starts_with('\\') ? 1 : 0;
    if (length != 0) length = rest.find_first_not_of(" \t\f\v", length);
    if (length == 0 || length == std::string_view::npos) return 0;
    const std::string_view lineBreak = rest.substr(length);
    if (lineBreak.starts_with("\r\n")) return length + 2;
    return lineBreak.starts_with('\n') || lineBreak.starts_with('\r') ? length + 1 : 0;
  };
  std::string safe;
  safe.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    safe += name[i];
    if (name[i] != '*') continue;
    size_t next = i + 1;
    while (const size_t splice = spliceAt(next)) next += splice;
    if (next < name.size() && name[next] == '/') safe += next == i + 1 ? '\\' : ' ';
  }
  return safe;
}

}  // namespace

int writeSourcePreamble(ConversionJob& job, TextOut& out) {
  out.text("#include\t\"include_c.h\"\r\n");
  fillIdentifier(job);
  out.text("/* This data created from ");
  out.text(commentSafeName(job.fileName != nullptr ? job.fileName : ""));
  out.text(" file by Pixorant. */\n");
  out.format("/* The size of this image is %d x %d */\n\n", job.source.width, job.source.height);
  return kResultOk;
}

int writePlainImage(ConversionJob& job, TextOut& out) {
  const FormatRow* info = nullptr;
  const SampleOrder* order = nullptr;
  if (!imagePlaneOf(job.geometry.format, info, order)) {
    return refuse(job, "the format has no image plane");
  }
  printArrayHead(out, "static const unsigned char image_", job, "[] = {\n");
  if (info->group == kGroupPalette) {
    int code = printPaletteImage(job, *info, *order, out);
    if (code != kResultOk) return code;
  } else {
    const int64_t lineBytes = info->group == kGroupPacked
                                  ? bytes::checkedProduct(job.geometry.rowBytes, 1)
                                  : bytes::checkedProduct(job.geometry.rowUnits, info->pixelUnit);
    const int64_t total = bytes::checkedProduct(lineBytes, job.source.height);
    if (job.pixelBuffer == nullptr || !bytes::fitsUint32(lineBytes) ||
        !fitsBuffer(total, job.pixelBufferSize)) {
      return refuse(job, "the converted image does not fit its buffer");
    }
    job.imageDataSize += static_cast<int32_t>(
        printUnitRows(out, job.pixelBuffer.get(), static_cast<uint32_t>(total), *order,
                      job.byteOrder, static_cast<uint32_t>(lineBytes), true));
  }
  out.text("};\n");
  return kResultOk;
}

int writeCompressedImage(ConversionJob& job, uint32_t flags, TextOut& out) {
  printArrayHead(out, "static const unsigned char image_", job, "[] = {\n\t");
  const CompressedRow* row = compressedRowFor(flags, job.geometry.format);
  if (row == nullptr) return refuse(job, "no run-length coder for this format and compression");
  int code = printCompressedImage(job, *row, out);
  if (code != kResultOk) return code;
  out.text("\n};\n");
  return kResultOk;
}

int writePlainAlpha(ConversionJob& job, TextOut& out) {
  PlaneView plane{};
  int code = alphaPlaneOf(job, plane);
  if (code != kResultOk) return code;
  out.text("\n/* This is alpha channel for above image */\n");
  printArrayHead(out, "static const unsigned char alpha_", job, "[] = {\n");
  job.alphaDataSize += static_cast<int32_t>(
      printUnitRows(out, plane.data, plane.size, kSampleOrder8, 0, plane.lineBytes, true));
  out.text("};\n");
  return kResultOk;
}

int writeCompressedAlpha(ConversionJob& job, uint32_t flags, TextOut& out) {
  PlaneView plane{};
  int code = alphaPlaneOf(job, plane);
  if (code != kResultOk) return code;
  out.text("\n/* This is alpha channel for above image */\n");
  printArrayHead(out, "static const char alpha_", job, "[] = {\n");
  Encoder encoder = nullptr;
  uint32_t factor = 0;
  if ((flags & kCount8) != 0) {
    job.countBytes = 1;
    encoder = Encode_RLE8_L8;
    factor = 2;
  } else if ((flags & kCount24) != 0) {
    job.countBytes = 3;
    encoder = Encode_RLE8_L24;
    factor = 4;
  } else {
    return refuse(job, "no run-length coder for this alpha compression");
  }
  uint32_t streamLength = 0;
  code = encodePlane(job, encoder, factor, plane.data, plane.size, plane.lineBytes, streamLength);
  if (code != kResultOk) return code;
  job.alphaDataSize = static_cast<int32_t>(streamLength);
  printRunRecords8(job.encodedBuffer.get(), streamLength, out, job.countBytes);
  out.text("\n};\n");
  return kResultOk;
}

int writeInfoRecord(ConversionJob& job, uint32_t flags, TextOut& out) {
  out.text("\n/* image information */\n");
  printArrayHead(out, "const T_IMAGE_INF img_inf_", job, " = {\n");
  char declaration[255];
  int code = formatBounded(declaration, sizeof declaration,
                           "extern const T_IMAGE_INF img_inf_%s ;\r\n", job.identifier);
  if (code != kResultOk) return code;
  code = writeHeaderFile(job.header, job.baseName, declaration);
  if (code != kResultOk) return code;

  const uint32_t low = flags & 0xFF;
  for (const RecordLine& line : kRecordLines) {
    if ((low & line.mask) != line.mask) continue;
    const uint32_t imageSize = line.image ? static_cast<uint32_t>(job.imageDataSize) : 0;
    const uint32_t alphaSize = line.alpha ? static_cast<uint32_t>(job.alphaDataSize) : 0;
    out.text("    0, ");
    if (line.image) {
      printArrayHead(out, "image_", job, ", ");
    } else {
      out.text("NULL, ");
    }
    if (line.alpha) {
      printArrayHead(out, "alpha_", job, ", ");
    } else {
      out.text("NULL, ");
    }
    out.format("0x%04x, 0x%04x, 0x%02x, 0x%02x, 0x%08x",
               static_cast<unsigned>(job.geometry.outputWidth),
               static_cast<unsigned>(job.source.height), static_cast<unsigned>(job.geometry.format),
               static_cast<unsigned>(job.countBytes), job.recordColour);
    out.text(line.longLine ? ", " : ",\n#ifdef  T_IMAGE_INF_VERSION\n    ");
    out.format("0x%08x, 0x%08x, 0x%08x, 0x%08x\n", imageSize, alphaSize, imageSize + alphaSize,
               job.checksum);
    if (!line.longLine) out.text("#endif\n");
    break;
  }
  out.text("};\n");
  return kResultOk;
}

int writeHeaderFile(OutputFile& header, const char* baseName, const char* declaration) {
  char name[255];
  int n = std::snprintf(name, sizeof name, "%s.bmp.h", baseName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof name) {
    printMessage(kMsgCannotCreateImageFile);
    reportCause(baseName, "the header file name is longer than 254 bytes");
    return kMsgCannotCreateImageFile;
  }
  if (!header.open(name)) {
    printMessage(kMsgCannotCreateImageFile);
    reportCause(name, header.cause().c_str());
    return kMsgCannotCreateImageFile;
  }
  static constexpr char kBanner[] =
      "/***********************/\r\n"
      "/* by Pixorant.*/\r\n"
      "/***********************/\r\n";
  const size_t declarationLength = std::strlen(declaration);
  errno = 0;
  const bool written =
      std::fwrite(kBanner, 1, sizeof kBanner - 1, header.stream()) == sizeof kBanner - 1 &&
      std::fwrite(declaration, 1, declarationLength, header.stream()) == declarationLength &&
      std::fflush(header.stream()) == 0;
  if (!written) {
    reportCause(name, errno != 0 ? std::strerror(errno) : "write failed");
    return kResultFileError;
  }
  return kResultOk;
}

void fillIdentifier(ConversionJob& job) {
  size_t length = job.identifierLength < 0 ? 0 : static_cast<size_t>(job.identifierLength);
  length = std::min({length, std::strlen(job.baseName), sizeof job.identifier - 1});
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(job.baseName[i]);
    const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '_';
    job.identifier[i] = valid ? static_cast<char>(c) : '_';
  }
  job.identifier[length] = '\0';
}
