/* Generated C source: array skeletons, the plain unit printers, the choice
   of coder for compressed planes, and the T_IMAGE_INF record; in binary mode
   the same writers give the raw data. */
#include "c_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "bytes.h"
#include "utf8.h"
#include "format_table.h"
#include "run_records.h"
#include "sample_order.h"
#include "simple_rle.h"
#include "vantrel.h"

namespace core {
namespace {

/* The batch header holds the record's declaration in a line of 255 bytes. */
constexpr size_t kDeclarationCapacity = 255;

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

int refuse(const Layout& job, const char* cause) {
  job.report.cause(job.options.displayName.c_str(), cause);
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

/* type, name, "[]", the array attribute and tail. */
void printArrayHead(TextOut& out, const std::string& type, const std::string& name,
                    const Layout& job, const char* tail) {
  out.text(type);
  out.text(name);
  out.text("[]");
  out.text(job.options.style.arrayAttribute);
  out.text(tail);
}

/* The alpha plane as the alpha writers read it: the converter's alpha
   buffer, or for "-A8" the packed rows of pixelBuffer. */
struct PlaneView {
  const uint8_t* data;
  uint32_t size;
  uint32_t lineBytes;
};

int alphaPlaneOf(const Layout& job, PlaneView& plane) {
  const int32_t height = job.planes.height;
  if (job.planes.geometry.format == kFormatA8) {
    const int64_t size = bytes::checkedProduct(job.planes.geometry.rowBytes, height);
    if (job.planes.image == nullptr || !fitsBuffer(size, job.planes.imageSize)) {
      return refuse(job, "the A8 plane does not fit its buffer");
    }
    plane = {job.planes.image.get(), static_cast<uint32_t>(size),
             static_cast<uint32_t>(job.planes.geometry.rowBytes)};
    return kResultOk;
  }
  const int64_t size = bytes::checkedProduct(job.planes.width, height);
  if (job.planes.alpha == nullptr || !fitsBuffer(size, job.planes.alphaSize)) {
    return refuse(job, "the format has no alpha plane of that size");
  }
  plane = {job.planes.alpha.get(), static_cast<uint32_t>(size),
           static_cast<uint32_t>(job.planes.width)};
  return kResultOk;
}

using StreamPrinter = uint32_t (*)(const uint8_t*, uint32_t, TextOut&, int, int);

/* Runs Vantrel with S-byte samples and L-byte counts in the layout's byte
   order into a fresh buffer of (S + L) × length bytes. Returns 0 with the
   stream length, 1 (capacity over 32 bits, or the encoder refused: fewer
   than two samples), or 518. */
int encodePlane(Layout& job, uint32_t sampleBytes, uint32_t countBytes, const uint8_t* data,
                uint32_t length, uint32_t lineWidth, ByteBuffer& encoded, uint32_t& streamLength) {
  const int64_t capacity = bytes::checkedProduct(sampleBytes + countBytes, length);
  if (!bytes::fitsUint32(capacity)) return refuse(job, "the encoded plane would exceed 4 GiB");
  encoded.reset(new (std::nothrow) uint8_t[capacity == 0 ? 1 : capacity]);
  if (encoded == nullptr) {
    job.report.notice(Notice::kMessage, kMsgAllocationFailed);
    return kMsgAllocationFailed;
  }
  streamLength = Vantrel_Encode(data, length, lineWidth, encoded.get(), static_cast<uint32_t>(capacity),
                                sampleBytes, countBytes,
                                job.options.byteOrder == 0 ? VANTREL_BIG_ENDIAN : VANTREL_LITTLE_ENDIAN);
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
  uint32_t sampleBytes; /* kVantrel: S of the stream, whose L is countBytes */
  StreamPrinter printer;
  int32_t countBytes;
  bool rgbOfFour; /* RGB888+A8: 3 sample bytes + 1 count per record, no ratio */
};

constexpr CompressedRow kCompressedRows[] = {
    {kAnyFlag, formats({kFormat32Pal256, kFormat32Pal16, kFormat32Pal2}), Coder::kSimpleRle, 0, nullptr,
     kCountUnchanged, false},
    {kSimpleRle, formats({kFormat888, kFormat8888, kFormat422}), Coder::kSimpleRle, 0, nullptr, kCountUnchanged,
     false},
    {kCount8, formats({kFormat888, kFormat666, kFormat6666}), Coder::kVantrel, 4, printRunRecords32, 1, false},
    {kCount8, formats({kFormat888A}), Coder::kVantrel, 4, printRunRecords24, 1, true},
    {kCount8, kAnyFormat, Coder::kVantrel, 2, printRunRecords16, 1, false},
    {kCount16, formats({kFormat8888, kFormat888A8}), Coder::kVantrel, 4, printRunRecords32, 2, false},
    {kCount16, kAnyFormat, Coder::kVantrel, 2, printRunRecords16, 2, false},
    {kCount24, formats({kFormat888, kFormat666, kFormat6666}), Coder::kVantrel, 4, printRunRecords32, 3, false},
    {kCount24, kAnyFormat, Coder::kNone, 0, nullptr, 3, false},
    {kCount32, formats({kFormat8888, kFormat888A8}), Coder::kVantrel, 4, printRunRecords32, 4, false},
    {kCount32, kAnyFormat, Coder::kNone, 0, nullptr, 4, false},
    {kFrle32Count8, formats({kFormat888}), Coder::kFlagged8, 0, nullptr, kCountUnchanged, false},
    {kFrle32Count16, formats({kFormat8888}), Coder::kFlagged16, 0, nullptr, 2, false},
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
int printCompressedImage(Layout& job, const CompressedRow& row, TextOut& out) {
  const uint8_t* pixels = job.planes.image.get();
  int64_t length = job.planes.convertedSize;
  if (row.coder == Coder::kSimpleRle) length += paletteTableBytes(job.planes.geometry.format);
  if (pixels == nullptr || job.planes.convertedSize < 0 || !fitsBuffer(length, job.planes.imageSize)) {
    return refuse(job, "the converted image does not fit its buffer");
  }
  const uint32_t size = static_cast<uint32_t>(length);
  if (row.countBytes != kCountUnchanged) job.facts.countBytes = row.countBytes;
  uint32_t items = 0;
  switch (row.coder) {
    case Coder::kSimpleRle: {
      SimpleRleState fresh;
      SimpleRleState& state = job.options.srleState != nullptr ? *job.options.srleState : fresh;
      items = writeSimpleRle(pixels, size, state, out);
      break;
    }
    case Coder::kFlagged8:
    case Coder::kFlagged16: {
      /* Lines of rowUnits samples, so a padded row keeps its last run. */
      const uint32_t lineWidth = static_cast<uint32_t>(job.planes.geometry.rowUnits);
      items = row.coder == Coder::kFlagged8 ? printFlaggedRuns8(pixels, size, lineWidth, out)
                                            : printFlaggedRuns16(pixels, size, lineWidth, out);
      break;
    }
    case Coder::kVantrel: {
      uint32_t streamLength = 0;
      ByteBuffer encoded;
      int code = encodePlane(job, row.sampleBytes, static_cast<uint32_t>(row.countBytes), pixels, size,
                             static_cast<uint32_t>(job.planes.width), encoded, streamLength);
      if (code != kResultOk) return code;
      row.printer(encoded.get(), streamLength, out, row.countBytes, job.options.byteOrder);
      if (row.rgbOfFour) {
        items = 4 * (streamLength / 5);
      } else {
        items = streamLength;
        job.facts.compressionRatio =
            static_cast<float>(streamLength) / static_cast<float>(size) * 100.0f;
      }
      break;
    }
    case Coder::kNone:
      return refuse(job, "no run-length coder for this format and compression");
  }
  if (items == 0) return refuse(job, "the compressed image would be an empty array");
  job.facts.imageDataSize = static_cast<int32_t>(items);
  return kResultOk;
}

int printPaletteImage(Layout& job, const FormatRow& info, const SampleOrder& entryOrder,
                      TextOut& out) {
  const uint32_t entries = static_cast<uint32_t>(info.paletteEntries);
  const uint32_t entryBytes = entryOrder.storedBytes;
  const uint32_t tableBytes = static_cast<uint32_t>(info.paletteTableBytes);
  const uint32_t pixelsPerByte = 8 / static_cast<uint32_t>(info.indexBits);
  const uint32_t width = static_cast<uint32_t>(job.planes.width < 0 ? 0 : job.planes.width);
  const uint32_t lineBytes = width / pixelsPerByte + (width % pixelsPerByte != 0 ? 1 : 0);
  const int64_t indexBytes = bytes::checkedProduct(lineBytes, job.planes.height);
  if (job.planes.image == nullptr || indexBytes == bytes::kSizeOverflow ||
      !fitsBuffer(tableBytes + indexBytes, job.planes.imageSize)) {
    return refuse(job, "the palette image does not fit its buffer");
  }
  const uint8_t* table = job.planes.image.get();
  const uint8_t* indices = table + tableBytes;
  const uint8_t* order = entryOrder.order[job.options.byteOrder == 0 ? 0 : 1];
  for (uint32_t k = 0; k < entries; ++k) {
    for (uint32_t i = 0; i < entryBytes; ++i) out.item(table[k * entryBytes + order[i]]);
    job.facts.imageDataSize += static_cast<int32_t>(entryBytes);
    out.format(" /* palet of index:%u */\n", k);
  }
  job.facts.imageDataSize += static_cast<int32_t>(printUnitRows(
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

/* Bidirectional formatting characters (Unicode's Bidi_Control): editors
   show the text around them reordered, and gcc warns about them. */
constexpr bool isBidiControl(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

/* A character C text carries as it is: no control character but tab (C0,
   DEL, C1) and no bidirectional formatting character. */
constexpr bool isPlainCharacter(char32_t code) {
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  return (code == '\t' || !control) && !isBidiControl(code);
}

/* text with every character keep refuses written byte by byte in the form
   ("\\x%02X" or "%%%02X"). A byte that begins no UTF-8 character (a name
   in Latin-1, say) stays as it is: compilers take such bytes in comments
   and include names, and the names that work keep their outputs. */
template <typename Keep>
std::string escapeCharacters(std::string_view text, Keep keep, const char* form) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const size_t length = bytes::utf8CharacterAt(text, at, code);
    if (length == 0 || keep(code, at)) {
      escaped.append(text, at, std::max<size_t>(length, 1));
      at += std::max<size_t>(length, 1);
      continue;
    }
    for (const size_t end = at + length; at < end; ++at) {
      char byte[8];
      std::snprintf(byte, sizeof byte, form, static_cast<unsigned char>(text[at]));
      escaped += byte;
    }
  }
  return escaped;
}

/* name with every "*" that would close a comment parted from its "/" (a
   backslash between, or a blank when line splices stand between), and with
   openers every "/" directly before a "*" too. */
std::string partCommentMarks(std::string_view name, bool openers) {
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
    if (openers && name[i] == '/' && i + 1 < name.size() && name[i + 1] == '*') safe += '\\';
    if (name[i] != '*') continue;
    size_t next = i + 1;
    while (const size_t splice = spliceAt(next)) next += splice;
    if (next < name.size() && name[next] == '/') safe += next == i + 1 ? '\\' : ' ';
  }
  return safe;
}

}  // namespace

std::string commentSafeName(std::string_view name, bool portable) {
  if (!portable) return partCommentMarks(name, false);
  /* No line break is left, so no line splice either. */
  return partCommentMarks(
      escapeCharacters(name, [](char32_t code, size_t) { return isPlainCharacter(code); }, "\\x%02X"), true);
}

std::string includeSafeName(std::string_view name) {
  const auto keep = [name](char32_t code, size_t at) {
    const std::string_view rest = name.substr(at);
    const bool trigraph = rest.size() >= 3 && rest.starts_with("?\?") &&
                          std::string_view("=(/)'<!>-").find(rest[2]) != std::string_view::npos;
    return isPlainCharacter(code) && code != '"' && code != '\'' && code != '\\' && !trigraph;
  };
  return escapeCharacters(name, keep, "%%%02X");
}

void writeSourcePreamble(const Layout& job, TextOut& out) {
  out.text(job.options.style.includeLine);
  out.text("/* This data created from ");
  out.text(commentSafeName(job.options.displayName, job.options.style.portableComments));
  out.text(" file by Pixorant. */\n");
  out.format("/* The size of this image is %d x %d */\n\n", job.planes.width, job.planes.height);
}

int writePlainImage(Layout& job, TextOut& out) {
  const FormatRow* info = nullptr;
  const SampleOrder* order = nullptr;
  if (!imagePlaneOf(job.planes.geometry.format, info, order)) {
    return refuse(job, "the format has no image plane");
  }
  printArrayHead(out, job.options.style.imageType, job.options.imageName, job, " = {\n");
  if (info->group == kGroupPalette) {
    int code = printPaletteImage(job, *info, *order, out);
    if (code != kResultOk) return code;
  } else {
    const int64_t lineBytes = info->group == kGroupPacked
                                  ? bytes::checkedProduct(job.planes.geometry.rowBytes, 1)
                                  : bytes::checkedProduct(job.planes.geometry.rowUnits, info->pixelUnit);
    const int64_t total = bytes::checkedProduct(lineBytes, job.planes.height);
    if (job.planes.image == nullptr || !bytes::fitsUint32(lineBytes) ||
        !fitsBuffer(total, job.planes.imageSize)) {
      return refuse(job, "the converted image does not fit its buffer");
    }
    job.facts.imageDataSize += static_cast<int32_t>(
        printUnitRows(out, job.planes.image.get(), static_cast<uint32_t>(total), *order,
                      job.options.byteOrder, static_cast<uint32_t>(lineBytes), true));
  }
  out.text("};\n");
  return kResultOk;
}

int writeCompressedImage(Layout& job, uint32_t flags, TextOut& out) {
  printArrayHead(out, job.options.style.imageType, job.options.imageName, job, " = {\n\t");
  const CompressedRow* row = compressedRowFor(flags, job.planes.geometry.format);
  if (row == nullptr) return refuse(job, "no run-length coder for this format and compression");
  int code = printCompressedImage(job, *row, out);
  if (code != kResultOk) return code;
  out.text("\n};\n");
  return kResultOk;
}

int writePlainAlpha(Layout& job, TextOut& out) {
  PlaneView plane{};
  int code = alphaPlaneOf(job, plane);
  if (code != kResultOk) return code;
  out.text("\n/* This is alpha channel for above image */\n");
  printArrayHead(out, job.options.style.alphaType, job.options.alphaName, job, " = {\n");
  job.facts.alphaDataSize += static_cast<int32_t>(
      printUnitRows(out, plane.data, plane.size, kSampleOrder8, 0, plane.lineBytes, true));
  out.text("};\n");
  return kResultOk;
}

int writeCompressedAlpha(Layout& job, uint32_t flags, TextOut& out) {
  PlaneView plane{};
  int code = alphaPlaneOf(job, plane);
  if (code != kResultOk) return code;
  out.text("\n/* This is alpha channel for above image */\n");
  printArrayHead(out, job.options.style.codedAlphaType, job.options.alphaName, job, " = {\n");
  if ((flags & kCount8) != 0) {
    job.facts.countBytes = 1;
  } else if ((flags & kCount24) != 0) {
    job.facts.countBytes = 3;
  } else {
    return refuse(job, "no run-length coder for this alpha compression");
  }
  uint32_t streamLength = 0;
  ByteBuffer encoded;
  code = encodePlane(job, 1, static_cast<uint32_t>(job.facts.countBytes), plane.data, plane.size,
                     plane.lineBytes, encoded, streamLength);
  if (code != kResultOk) return code;
  job.facts.alphaDataSize = static_cast<int32_t>(streamLength);
  printRunRecords8(encoded.get(), streamLength, out, job.facts.countBytes);
  out.text("\n};\n");
  return kResultOk;
}


int writeInfoRecord(Layout& job, uint32_t flags, TextOut& out) {
  out.text("\n/* image information */\n");
  out.text(job.options.style.recordType);
  out.text(job.options.recordName);
  out.text(" = {\n");
  /* The batch header's declaration must fit its 255-byte line. */
  const size_t declaration = recordDeclaration(job.options).size();
  if (declaration >= kDeclarationCapacity) {
    return declaration == kDeclarationCapacity ? kResultTextTooLong : kResultNotFound;
  }

  const uint32_t low = flags & 0xFF;
  for (const RecordLine& line : kRecordLines) {
    if ((low & line.mask) != line.mask) continue;
    const uint32_t imageSize = line.image ? static_cast<uint32_t>(job.facts.imageDataSize) : 0;
    const uint32_t alphaSize = line.alpha ? static_cast<uint32_t>(job.facts.alphaDataSize) : 0;
    out.text("    0, ");
    if (line.image) {
      out.text(job.options.imageName);
      out.text(", ");
    } else {
      out.text("NULL, ");
    }
    if (line.alpha) {
      out.text(job.options.alphaName);
      out.text(", ");
    } else {
      out.text("NULL, ");
    }
    out.format("0x%04x, 0x%04x, 0x%02x, 0x%02x, 0x%08x",
               static_cast<unsigned>(job.planes.geometry.outputWidth),
               static_cast<unsigned>(job.planes.height), static_cast<unsigned>(job.planes.geometry.format),
               static_cast<unsigned>(job.facts.countBytes), job.options.colour);
    out.text(line.longLine ? ", " : ",\n#ifdef  T_IMAGE_INF_VERSION\n    ");
    out.format("0x%08x, 0x%08x, 0x%08x, 0x%08x\n", imageSize, alphaSize, imageSize + alphaSize,
               job.facts.checksum);
    if (!line.longLine) out.text("#endif\n");
    break;
  }
  out.text("};\n");
  return kResultOk;
}

namespace {

bool hasImagePlane(const FormatRow& format) { return format.group != kGroupColourOnly; }

bool hasAlphaPlane(const FormatRow& format) {
  return format.alphaBuffer || format.code == kFormatA8;
}

/* The format's row, or a refusal for an unknown format or no compression. */
const FormatRow* layoutRow(const Layout& job) {
  const FormatRow* format = formatInfo(job.planes.geometry.format);
  if (format == nullptr || job.options.compression == nullptr) {
    refuse(job, "no known format and compression to lay out");
    return nullptr;
  }
  return format;
}

}  // namespace

std::string cIdentifier(std::string_view name) {
  std::string identifier(name);
  for (char& c : identifier) {
    const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '_';
    if (!valid) c = '_';
  }
  return identifier;
}

std::string recordDeclaration(const LayoutOptions& layout) {
  return "extern " + layout.style.recordType + layout.recordName + " ;\r\n";
}

size_t longestRecordName(const LayoutOptions& layout) {
  return kDeclarationCapacity - 1 - (recordDeclaration(layout).size() - layout.recordName.size());
}

int writeCSource(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts,
                 TextOut& out, Reporter& report) {
  CauseCapture capture(report);
  Layout job{planes, layout, facts, report};
  const FormatRow* format = layoutRow(job);
  if (format == nullptr) return kResultRefused;
  const uint32_t flags = layout.compression->flags;
  writeSourcePreamble(job, out);
  int result = kResultOk;
  if ((flags & kPlainImage) && hasImagePlane(*format)) result = writePlainImage(job, out);
  if (result == kResultOk && (flags & kRleImage) && hasImagePlane(*format) &&
      format->code != kFormatA8) {
    result = writeCompressedImage(job, flags, out);
  }
  if (result == kResultOk && (flags & kPlainAlpha) && hasAlphaPlane(*format)) {
    result = writePlainAlpha(job, out);
  }
  if (result == kResultOk && (flags & kRleAlpha)) result = writeCompressedAlpha(job, flags, out);
  if (result == kResultOk) result = writeInfoRecord(job, flags, out);
  return result;
}

int writeRawData(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts,
                 TextOut& out, Reporter& report) {
  CauseCapture capture(report);
  Layout job{planes, layout, facts, report};
  const FormatRow* format = layoutRow(job);
  if (format == nullptr) return kResultRefused;
  const uint32_t flags = layout.compression->flags;
  int result = kResultOk;
  if (hasImagePlane(*format)) {
    if (flags & kPlainImage) result = writePlainImage(job, out);
    if (result == kResultOk && (flags & kRleImage) && format->code != kFormatA8) {
      result = writeCompressedImage(job, flags, out);
    }
  }
  if (result == kResultOk && (flags & (kPlainAlpha | kRleAlpha)) && hasAlphaPlane(*format)) {
    if (flags & kPlainAlpha) result = writePlainAlpha(job, out);
    if (result == kResultOk && (flags & kRleAlpha)) result = writeCompressedAlpha(job, flags, out);
  }
  return result;
}

}  // namespace core
