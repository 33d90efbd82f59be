/* Generated C source: array skeletons, the plain unit printers, one
   encoder per coding of the compression table for coded planes, and the
   T_IMAGE_INF record; in binary mode the same writers give the raw data. */
#include "c_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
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
   (alpha, red, green, blue) forwards or reversed. */
constexpr SampleOrder kPaletteEntryOrder32{4, 4, {{0, 1, 2, 3}, {3, 2, 1, 0}}};

using StreamPrinter = uint32_t (*)(const uint8_t*, uint32_t, TextOut&, int, int);

uint32_t printByteRuns(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes, int) {
  return printRunRecords8(stream, length, out, countBytes);
}

/* How each PrintUnit prints, indexed by it: the order of its stored bytes
   (null: nothing printed) and the printer of Vantrel records of its units
   (none: its planes are not coded so). */
struct UnitPrint {
  const SampleOrder* order;
  std::optional<StreamPrinter> runs;
};

constexpr UnitPrint kUnitPrints[] = {
    {nullptr, std::nullopt},                      /* kNone */
    {&kSampleOrder16, printRunRecords16},         /* kUnit16 */
    {&kSampleOrder32, printRunRecords32},         /* kUnit32 */
    {&kSampleOrder24, printRunRecords24},         /* kUnit24Of32 */
    {&kSampleOrderYuv, std::nullopt},             /* kYuvPair */
    {&kSampleOrder8, printByteRuns},              /* kByte */
    {&kPaletteEntryOrder32, std::nullopt},        /* kPaletteEntry32 */
    {&kSampleOrderUnit24, printRunRecordsUnit24}, /* kUnit24 */
};
static_assert(std::size(kUnitPrints) == static_cast<size_t>(PrintUnit::kCount));

constexpr const UnitPrint& unitPrint(PrintUnit unit) { return kUnitPrints[static_cast<size_t>(unit)]; }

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
    const SampleOrder& order = *kUnitPrints[static_cast<size_t>(row.printUnit)].order;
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
  order = unitPrint(info->printUnit).order;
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
  job.told.because(job.options.displayName, cause);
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

/* type, name, "[]", the section and alignment macros and tail. */
void printArrayHead(TextOut& out, const std::string& type, const std::string& name,
                    const Layout& job, const char* tail) {
  const CStyle& style = job.options.style;
  out.text(type);
  out.text(name);
  out.text("[]");
  if (!style.section.empty()) {
    out.text(" PIXORANT_SECTION(\"");
    out.text(style.section);
    out.text("\")");
  }
  if (style.align != 0) out.format(" PIXORANT_ALIGN(%u)", style.align);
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
    job.told.tell(Notice::kMessage, kMsgAllocationFailed);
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

/* A plane as the encoders read it. */
struct CodedPlane {
  const char* name;     /* "image" or "alpha", for causes */
  const uint8_t* data;
  uint32_t size;
  PrintUnit unit;       /* how its units print: the format's, kByte for an alpha plane */
  uint32_t lineSamples; /* samples of a line: a Vantrel record ends at each multiple */
  uint32_t rowUnits;    /* stored units of a padded row, whose runs flagged runs keep apart */
  bool image;
};

/* Codes the plane into out and sets items to the items printed. Returns 0,
   1 (cause reported) or 518. */
using PlaneEncoder = int (*)(Layout& job, const CompressionRow& code, const CodedPlane& plane, TextOut& out,
                             uint32_t& items);

/* Vantrel records of the plane's stored units and the code's count width,
   each listing its sample as the plain array would (RGB888+A8: three bytes
   of four). */
int encodeVantrel(Layout& job, const CompressionRow& code, const CodedPlane& plane, TextOut& out, uint32_t& items) {
  const SampleOrder& order = *unitPrint(plane.unit).order;
  const uint32_t countBytes = static_cast<uint32_t>(code.countBytes);
  uint32_t streamLength = 0;
  ByteBuffer encoded;
  const int result =
      encodePlane(job, order.storedBytes, countBytes, plane.data, plane.size, plane.lineSamples, encoded, streamLength);
  if (result != kResultOk) return result;
  (*unitPrint(plane.unit).runs)(encoded.get(), streamLength, out, code.countBytes, job.options.byteOrder);
  items = streamLength / (order.storedBytes + countBytes) * (order.printedBytes + countBytes);
  /* The list file's ratio, of image streams that list whole samples. */
  if (plane.image && order.printedBytes == order.storedBytes) {
    job.facts.compressionRatio = static_cast<float>(streamLength) / static_cast<float>(plane.size) * 100.0f;
  }
  return kResultOk;
}

int encodeSimpleRle(Layout& job, const CompressionRow&, const CodedPlane& plane, TextOut& out, uint32_t& items) {
  SimpleRleState fresh;
  SimpleRleState& state = job.options.srleState != nullptr ? *job.options.srleState : fresh;
  items = writeSimpleRle(plane.data, plane.size, state, out);
  return kResultOk;
}

/* Lines of rowUnits samples, so that a padded row keeps its last run. */
int encodeFlaggedRuns(Layout&, const CompressionRow& code, const CodedPlane& plane, TextOut& out, uint32_t& items) {
  items = code.countBytes == 1 ? printFlaggedRuns8(plane.data, plane.size, plane.rowUnits, out)
                               : printFlaggedRuns16(plane.data, plane.size, plane.rowUnits, out);
  return kResultOk;
}

constexpr bool vantrelTakes(PrintUnit unit, int32_t countBytes) {
  return unitPrint(unit).runs.has_value() && countBytes >= 1 && countBytes <= 4;
}
constexpr bool simpleRleTakes(PrintUnit, int32_t countBytes) { return countBytes == 0; }
constexpr bool flaggedRunsTake(PrintUnit unit, int32_t countBytes) {
  return unit == PrintUnit::kUnit32 && (countBytes == 1 || countBytes == 2);
}

/* One encoder per coding of the compression table; takes tells whether it
   codes planes of a print unit with counts of that width. */
struct Encoder {
  const char* coding;
  bool (*takes)(PrintUnit unit, int32_t countBytes);
  PlaneEncoder encode;
};

constexpr Encoder kEncoders[] = {
    {"rle", vantrelTakes, encodeVantrel},
    {"srle", simpleRleTakes, encodeSimpleRle},
    {"flagged", flaggedRunsTake, encodeFlaggedRuns},
};

/* The encoder of each row's coding, indexed by row; -1: none. */
constexpr std::array<int, kCompressionRowCount> kRowEncoders = [] {
  std::array<int, kCompressionRowCount> encoders{};
  for (int row = 0; row < kCompressionRowCount; ++row) {
    encoders[row] = -1;
    for (int encoder = 0; encoder < static_cast<int>(std::size(kEncoders)); ++encoder) {
      if (std::string_view(kEncoders[encoder].coding) == kCompressionRows[row].coding) encoders[row] = encoder;
    }
  }
  return encoders;
}();

/* Every coded plane of every pairing the format rows accept finds an
   encoder that takes it (the image plane in the format's print unit, the
   alpha plane in bytes), and every encoder codes some row. */
constexpr bool acceptedPairingsHaveEncoders() {
  for (const FormatRow& format : kFormatRows) {
    for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
      if (!acceptsCode(format, codeRow)) continue;
      const int written = writtenCodeRow(format, codeRow);
      const CompressionRow& code = kCompressionRows[written];
      if (!codesAPlane(code)) continue;
      if (kRowEncoders[written] < 0) return false;
      const Encoder& encoder = kEncoders[kRowEncoders[written]];
      if (code.image == PlaneWrite::kCoded && !encoder.takes(format.printUnit, code.countBytes)) return false;
      if (code.alpha == PlaneWrite::kCoded && !encoder.takes(PrintUnit::kByte, code.countBytes)) return false;
    }
  }
  for (int encoder = 0; encoder < static_cast<int>(std::size(kEncoders)); ++encoder) {
    if (std::find(kRowEncoders.begin(), kRowEncoders.end(), encoder) == kRowEncoders.end()) return false;
  }
  return true;
}
static_assert(acceptedPairingsHaveEncoders(), "one encoder per coding, taking every accepted coded plane");

/* The row the job's format writes code as, or -1 with a cause when the
   format does not accept the code. */
int writtenRowOf(const Layout& job, const CompressionRow& code) {
  const FormatRow* format = formatInfo(job.planes.geometry.format);
  const int codeRow = compressionRowOfFlags(code.flags);
  if (format == nullptr || !acceptsCode(*format, codeRow)) {
    refuse(job, (std::string("the format does not take compression code ") + code.text).c_str());
    return -1;
  }
  return writtenCodeRow(*format, codeRow);
}

/* Codes a plane of row `row` by its coding's encoder; sets the record's
   countBytes and dataSize to the items printed. */
int encodeArray(Layout& job, int row, const CodedPlane& plane, TextOut& out, int32_t& dataSize) {
  const CompressionRow& code = kCompressionRows[row];
  job.facts.countBytes = code.recordCountBytes;
  uint32_t items = 0;
  const int result = kEncoders[kRowEncoders[row]].encode(job, code, plane, out, items);
  if (result != kResultOk) return result;
  if (items == 0) {
    return refuse(job, (std::string("the compressed ") + plane.name + " would be an empty array").c_str());
  }
  dataSize = static_cast<int32_t>(items);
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

int writeCompressedImage(Layout& job, const CompressionRow& code, TextOut& out) {
  printArrayHead(out, job.options.style.imageType, job.options.imageName, job, " = {\n\t");
  const int row = writtenRowOf(job, code);
  if (row < 0) return kResultRefused;
  if (kCompressionRows[row].image != PlaneWrite::kCoded) {
    return refuse(job, "the compression code does not code the image");
  }
  const FormatRow& format = *formatInfo(job.planes.geometry.format);
  const int64_t length = int64_t{job.planes.convertedSize} + paletteTableBytes(format.code);
  if (job.planes.image == nullptr || job.planes.convertedSize < 0 || !fitsBuffer(length, job.planes.imageSize)) {
    return refuse(job, "the converted image does not fit its buffer");
  }
  const CodedPlane plane{"image",
                         job.planes.image.get(),
                         static_cast<uint32_t>(length),
                         format.printUnit,
                         static_cast<uint32_t>(job.planes.width),
                         static_cast<uint32_t>(job.planes.geometry.rowUnits),
                         true};
  const int result = encodeArray(job, row, plane, out, job.facts.imageDataSize);
  if (result != kResultOk) return result;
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

int writeCompressedAlpha(Layout& job, const CompressionRow& code, TextOut& out) {
  const int row = writtenRowOf(job, code);
  if (row < 0) return kResultRefused;
  if (kCompressionRows[row].alpha != PlaneWrite::kCoded) {
    return refuse(job, "the compression code does not code the alpha");
  }
  PlaneView view{};
  int result = alphaPlaneOf(job, view);
  if (result != kResultOk) return result;
  out.text("\n/* This is alpha channel for above image */\n");
  printArrayHead(out, job.options.style.codedAlphaType, job.options.alphaName, job, " = {\n");
  const CodedPlane plane{"alpha", view.data, view.size, PrintUnit::kByte, view.lineBytes, view.lineBytes, false};
  result = encodeArray(job, row, plane, out, job.facts.alphaDataSize);
  if (result != kResultOk) return result;
  out.text("\n};\n");
  return kResultOk;
}

int writeInfoRecord(Layout& job, const CompressionRow& code, TextOut& out) {
  out.text("\n/* image information */\n");
  out.text(job.options.style.recordType);
  out.text(job.options.recordName);
  out.text(" = {\n");
  /* The batch header's declaration must fit its 255-byte line. */
  const size_t declaration = recordDeclaration(job.options).size();
  if (declaration >= kDeclarationCapacity) {
    return declaration == kDeclarationCapacity ? kResultTextTooLong : kResultNotFound;
  }

  const bool image = code.image != PlaneWrite::kAbsent;
  const bool alpha = code.alpha != PlaneWrite::kAbsent;
  /* A code that codes a plane prints the sizes on the same line, plain
     codes inside T_IMAGE_INF_VERSION. */
  const bool oneLine = codesAPlane(code);
  const uint32_t imageSize = image ? static_cast<uint32_t>(job.facts.imageDataSize) : 0;
  const uint32_t alphaSize = alpha ? static_cast<uint32_t>(job.facts.alphaDataSize) : 0;
  if (job.options.describedAttributes) {
    out.format("    0x%08x, ", recordAttributes(job.planes, job.options));
  } else {
    out.text("    0, ");
  }
  if (image) {
    out.text(job.options.imageName);
    out.text(", ");
  } else {
    out.text("NULL, ");
  }
  if (alpha) {
    out.text(job.options.alphaName);
    out.text(", ");
  } else {
    out.text("NULL, ");
  }
  out.format("0x%04x, 0x%04x, 0x%02x, 0x%02x, 0x%08x", static_cast<unsigned>(job.planes.geometry.outputWidth),
             static_cast<unsigned>(job.planes.height), static_cast<unsigned>(job.planes.geometry.format),
             static_cast<unsigned>(job.facts.countBytes), job.options.colour);
  out.text(oneLine ? ", " : ",\n#ifdef  T_IMAGE_INF_VERSION\n    ");
  out.format("0x%08x, 0x%08x, 0x%08x, 0x%08x\n", imageSize, alphaSize, imageSize + alphaSize, job.facts.checksum);
  if (!oneLine) out.text("#endif\n");
  out.text("};\n");
  return kResultOk;
}

namespace {

/* The layout's compression row, or a refusal (null) for an unknown format,
   no compression or a code the format does not accept. */
const CompressionRow* layoutCode(const Layout& job) {
  if (formatInfo(job.planes.geometry.format) == nullptr || job.options.compression == nullptr) {
    refuse(job, "no known format and compression to lay out");
    return nullptr;
  }
  return writtenRowOf(job, *job.options.compression) < 0 ? nullptr : job.options.compression;
}

/* The image array, then the alpha array, each as the format writes the code. */
int writeArrays(Layout& job, const CompressionRow& code, TextOut& out) {
  const CompressionRow& written = kCompressionRows[writtenRowOf(job, code)];
  int result = kResultOk;
  if (written.image == PlaneWrite::kPlain) result = writePlainImage(job, out);
  if (written.image == PlaneWrite::kCoded) result = writeCompressedImage(job, code, out);
  if (result != kResultOk) return result;
  if (written.alpha == PlaneWrite::kPlain) result = writePlainAlpha(job, out);
  if (written.alpha == PlaneWrite::kCoded) result = writeCompressedAlpha(job, code, out);
  return result;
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

Result writeCSource(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts, TextOut& out) {
  Result told;
  Layout job{planes, layout, facts, told};
  const CompressionRow* code = layoutCode(job);
  if (code == nullptr) return told.with(kResultRefused);
  writeSourcePreamble(job, out);
  int result = writeArrays(job, *code, out);
  if (result == kResultOk) result = writeInfoRecord(job, *code, out);
  return told.with(result);
}

Result writeRawData(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts, TextOut& out) {
  Result told;
  Layout job{planes, layout, facts, told};
  const CompressionRow* code = layoutCode(job);
  if (code == nullptr) return told.with(kResultRefused);
  return told.with(writeArrays(job, *code, out));
}

std::string cHeaderText(const Planes& planes, const LayoutOptions& layout, const LayoutFacts& facts,
                        std::string_view guard) {
  const FormatRow* format = formatInfo(planes.geometry.format);
  std::string text = "/* " + commentSafeName(layout.displayName, layout.style.portableComments) +
                     " converted by Pixorant (" + (format != nullptr ? format->name : "?") + "). */\n#ifndef ";
  text.append(guard).append("\n#define ").append(guard).append("\n\n#include \"pixorant_image.h\"\n\n");
  /* Firmware built by another compiler defines them first. */
  if (!layout.style.section.empty()) {
    text += "#ifndef PIXORANT_SECTION\n#define PIXORANT_SECTION(name) __attribute__((section(name)))\n#endif\n\n";
  }
  if (layout.style.align != 0) {
    text += "#ifndef PIXORANT_ALIGN\n#define PIXORANT_ALIGN(bytes) __attribute__((aligned(bytes)))\n#endif\n\n";
  }
  const auto declare = [&](const std::string& name, int32_t size) {
    if (size > 0) text += "extern const uint8_t " + name + "[" + std::to_string(size) + "];\n";
  };
  declare(layout.imageName, facts.imageDataSize);
  declare(layout.alphaName, facts.alphaDataSize);
  text += "extern const T_IMAGE_INF " + layout.recordName + ";\n\n#endif\n";
  return text;
}

Result measureLayout(const Planes& planes, const LayoutOptions& layout, LayoutFacts& facts) {
  Result checked = checkRecordFields(planes, layout);
  if (!checked.ok()) return checked;
  TextOut counted(nullptr, TextOut::Mode::kBinary);
  return writeRawData(planes, layout, facts, counted);
}

}  // namespace core
