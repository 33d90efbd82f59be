/* Converted bitmap, raw data and information files, and the list file. */
#include "binary_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <locale.h>

#include "batch_text.h"
#include "bytes.h"
#include "c_source.h"
#include "format_table.h"
#include "output_file.h"
#include "text_out.h"

namespace {

// Writes a conversion's binary results from a filled ConversionJob: a BMP preview of 16-bit
// formats, the raw image and alpha planes, and the information record, along with a text list of
// compression ratios. The preview, planes and record go to streams the job already holds and are
// flushed but not committed here; the list file is opened and committed by its own function. The
// job's listFileStarted flag links successive list calls, deciding whether earlier lines are kept.
constexpr size_t kInfoRecordBytes = 40;
// The short record is the long one cut after the colour word at offset 20, so it lacks the three
// sizes and the checksum.
constexpr size_t kShortInfoRecordBytes = 24;
constexpr char kListFileName[] = "rle_compress.lst";

/* Header offsets of a BMP file that the preview bitmap patches. */
constexpr size_t kBfSize = 2;
constexpr size_t kBiWidth = 18;
constexpr size_t kBiHeight = 22;
constexpr size_t kBiBitCount = 28;
constexpr size_t kBiSizeImage = 34;
// 34 + 4 = 38 bytes, the end of the last patched field; header bytes from there to the pixels are
// copied unchanged.
constexpr size_t kPatchedHeaderBytes = kBiSizeImage + 4;

bool writeAll(FILE* stream, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

// Must be called before anything else can change errno, which supplies the cause; zero falls back
// to a general text.
int writeFailed(const char* file) {
  reportCause(file, errno != 0 ? std::strerror(errno) : "write failed");
  return kResultFileError;
}

/* Runs array writers through a binary TextOut, so the raw file gets exactly
   the items the C source would list. */
template <typename Writers>
int writeRawPlane(ConversionJob& job, Writers writers) {
  TextOut out(job.output.stream(), TextOut::Mode::kBinary);
  int code = writers(out);
  // The flush runs even after a writer has failed, but the writer's code is kept over the flush's
  // failure.
  if (!out.flush() && code == kResultOk) code = writeFailed(job.outputPath);
  return code;
}

bool hasImagePlane(int32_t format) {
  const FormatRow* info = formatInfo(format);
  return info != nullptr && info->group != kGroupColourOnly;
}

bool hasAlphaPlane(int32_t format) {
  const FormatRow* info = formatInfo(format);
  return info != nullptr && (info->alphaBuffer || format == kFormatA8);
}

}  // namespace

bool fitsIn16Bits(uint32_t value) { return value <= 0xFFFF; }

bool fitsIn8Bits(uint32_t value) { return value <= 0xFF; }

// Reverses each multi-byte field in place; the single bytes at 16 and 17 stay. It reaches offset
// 39, so the record must have all 40 bytes even when the short form is written. A width of 320
// turns from 40 01 into 01 40 (hex).
void swapInfoRecord(uint8_t* record) {
  static constexpr size_t kWords[] = {0, 4, 8, 20, 24, 28, 32, 36};
  static constexpr size_t kHalves[] = {12, 14};
  for (size_t at : kWords) std::reverse(record + at, record + at + 4);
  for (size_t at : kHalves) std::reverse(record + at, record + at + 2);
}

int writeConvertedBitmap(ConversionJob& job) {
  const FormatRow* info = formatInfo(job.geometry.format);
  if (info == nullptr || info->group != kGroup16Bit) {
    reportCause(job.fileName, "the converted bitmap shows 16-bit formats only");
    return kResultRefused;
  }
  // 64-bit values keep width * 2 and the later row offsets from overflowing 32 bits.
  const int64_t width = job.source.width;
  const int64_t height = job.source.height;
  const int64_t rowBytes = job.geometry.rowBytes;
  const uint64_t pixelOffset = job.source.pixelOffset;
  const uint64_t imageBytes = static_cast<uint64_t>(width) * 2 * static_cast<uint64_t>(height);
  // The copies below rely on these tests: the header must hold the patched fields and lie within
  // the file's bytes, the total must fit the 32-bit bfSize, and all rows must lie in the pixel
  // buffer, a negative buffer size counting as 0. A negative width or height wraps in imageBytes,
  // but is refused before that value is compared.
  if (width < 0 || height < 0 || rowBytes < width * 2 || job.pixelBuffer == nullptr ||
      job.fileBytes == nullptr || pixelOffset < kPatchedHeaderBytes ||
      pixelOffset > job.source.fileSize || imageBytes + pixelOffset > UINT32_MAX ||
      static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) >
          static_cast<uint64_t>(std::max<int32_t>(job.pixelBufferSize, 0))) {
    reportCause(job.fileName, "the converted image does not fit a 16-bit bitmap");
    return kResultRefused;
  }
  // Patching a local copy leaves the job's source bytes as they were read.
  uint8_t header[kPatchedHeaderBytes];
  std::memcpy(header, job.fileBytes.get(), sizeof header);
  bytes::put32(header + kBiSizeImage, static_cast<uint32_t>(imageBytes));
  bytes::put32(header + kBfSize, static_cast<uint32_t>(imageBytes + pixelOffset));
  bytes::put32(header + kBiWidth, static_cast<uint32_t>(width));
  bytes::put32(header + kBiHeight, static_cast<uint32_t>(height));
  bytes::put16(header + kBiBitCount, 16);

  FILE* stream = job.output.stream();
  // Cleared so that writeFailed cannot report an error left by an earlier call.
  errno = 0;
  bool written = stream != nullptr && writeAll(stream, header, sizeof header) &&
                 writeAll(stream, job.fileBytes.get() + sizeof header, pixelOffset - sizeof header);
  static constexpr uint8_t kPadding[3] = {0xFF, 0xFF, 0xFF};
  // BMP rows end on a multiple of four bytes. A width of 3 gives 6 bytes and 2 of padding; a width
  // of 4 gives 8, where the outer % 4 turns 4 into 0.
  const size_t padding = static_cast<size_t>((4 - (width * 2) % 4) % 4);
  // A BMP with a positive height stores its bottom row first, so the buffer is walked from its
  // last row up. Only width * 2 bytes of each row are taken; whatever rowBytes adds beyond them is
  // skipped.
  for (int64_t row = height - 1; written && row >= 0; --row) {
    written = writeAll(stream, job.pixelBuffer.get() + row * rowBytes,
                       static_cast<size_t>(width * 2)) &&
              writeAll(stream, kPadding, padding);
  }
  // Testing written first also keeps a null stream from fflush, which would flush every open
  // output stream instead.
  if (!written || std::fflush(stream) != 0) return writeFailed(job.outputPath);
  return kResultOk;
}

// With both flags set, the plain data comes first and the compressed data follows in the same
// stream; if the first fails, the second is not attempted. A format without an image plane
// succeeds with nothing written.
int writeRawImage(ConversionJob& job, uint32_t flags) {
  if (!hasImagePlane(job.geometry.format)) return kResultOk;
  return writeRawPlane(job, [&](TextOut& out) {
    int code = kResultOk;
    if ((flags & kPlainImage) != 0) code = writePlainImage(job, out);
    if (code == kResultOk && (flags & kRleImage) != 0 && job.geometry.format != kFormatA8) {
      code = writeCompressedImage(job, flags, out);
    }
    return code;
  });
}

int writeRawAlpha(ConversionJob& job, uint32_t flags) {
  return writeRawPlane(job, [&](TextOut& out) {
    int code = kResultOk;
    if ((flags & kPlainAlpha) != 0 && hasAlphaPlane(job.geometry.format)) {
      code = writePlainAlpha(job, out);
    }
    if (code == kResultOk && (flags & kRleAlpha) != 0) code = writeCompressedAlpha(job, flags, out);
    return code;
  });
}

int checkRecordFields(const ConversionJob& job) {
  // The casts make negative values fail too: -1 becomes 4294967295, far above 65535.
  if (!fitsIn16Bits(static_cast<uint32_t>(job.geometry.outputWidth)) ||
      !fitsIn16Bits(static_cast<uint32_t>(job.source.height)) ||
      !fitsIn8Bits(static_cast<uint32_t>(job.geometry.format)) ||
      !fitsIn8Bits(static_cast<uint32_t>(job.countBytes))) {
    reportCause(job.fileName, "width, height or format too large for the information record");
    return kResultRefused;
  }
  return kResultOk;
}

int writeInfoFile(ConversionJob& job) {
  // Checked before the record is built, as the narrower fields would otherwise drop high bits: a
  // width of 65537 would be stored as 1.
  if (checkRecordFields(job) != kResultOk) return kResultRefused;
  const uint32_t width = static_cast<uint32_t>(job.geometry.outputWidth);
  const uint32_t height = static_cast<uint32_t>(job.source.height);
  const uint32_t format = static_cast<uint32_t>(job.geometry.format);
  uint8_t record[kInfoRecordBytes] = {};
  // Bit 0 is set in every record; alpha adds 2 and premultiplication 4, so an image with both has
  // 7.
  uint32_t attributes = 1;
  if (job.alphaUsed != 0) attributes |= 2;
  if (job.premultipliedAttribute) attributes |= 4;
  const uint32_t imageSize = static_cast<uint32_t>(job.imageDataSize);
  const uint32_t alphaSize = static_cast<uint32_t>(job.alphaDataSize);
  bytes::put32(record + 0, attributes);
  bytes::put16(record + 12, width);
  bytes::put16(record + 14, height);
  record[16] = static_cast<uint8_t>(format);
  record[17] = static_cast<uint8_t>(job.countBytes);
  bytes::put32(record + 20, job.recordColour);
  bytes::put32(record + 24, imageSize);
  bytes::put32(record + 28, alphaSize);
  bytes::put32(record + 32, imageSize + alphaSize);
  bytes::put32(record + 36, job.checksum);
  // Has to follow the last field, since the fields are all stored in one byte order and swapped
  // together.
  if (job.byteOrder == 0) swapInfoRecord(record);

  const size_t size = job.longRecord ? kInfoRecordBytes : kShortInfoRecordBytes;
  FILE* stream = job.info.stream();
  errno = 0;
  if (stream == nullptr || !writeAll(stream, record, size) || std::fflush(stream) != 0) {
    return writeFailed(job.infoPath);
  }
  return kResultOk;
}

int appendListLine(ConversionJob& job, const char* outputDirectory) {
  char path[520];
  int n = std::snprintf(path, sizeof path, "%s/%s", outputDirectory, kListFileName);
  // snprintf returns the length it needed, so 520 or more means the path was cut; using it would
  // name a different file.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
    printMessage(kMsgCannotCreateListFile);
    reportCause(outputDirectory, "the list file path is longer than 519 bytes");
    return kMsgCannotCreateListFile;
  }
  /* The first list of a run starts empty; later lines extend what is there.
     The whole list is written anew and renamed into place, so a reader never
     sees half a line, and a link at the list's name is replaced, not read. */
  std::string list;
  std::string cause;
  if (job.listFileStarted && !readExistingFile(path, list, cause)) {
    printMessage(kMsgCannotCreateListFile);
    reportCause(path, cause.c_str());
    return kMsgCannotCreateListFile;
  }

  /* The ratio is printed with the C locale's decimal point whatever the
     process locale (the dialog front end sets the user's). */
  char ratio[64];
  locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  // uselocale affects the calling thread alone. If the C locale cannot be made, previous stays
  // null and the line is still written, with the current locale's decimal point.
  locale_t previous = cLocale != static_cast<locale_t>(0) ? uselocale(cLocale) : nullptr;
  // A ratio of 45.3 gives ",45.3%" and a line end, which follows the file name.
  std::snprintf(ratio, sizeof ratio, ",%.1f%%\n", static_cast<double>(job.compressionRatio));
  // The old locale goes back before the new one is freed, because a locale still in use must not
  // be freed.
  if (previous != nullptr) uselocale(previous);
  if (cLocale != static_cast<locale_t>(0)) freelocale(cLocale);

  list += job.fileName != nullptr ? job.fileName : "";
  list += ratio;
  OutputFile file;
  if (!file.open(path)) {
    printMessage(kMsgCannotCreateListFile);
    reportCause(path, file.cause().c_str());
    return kMsgCannotCreateListFile;
  }
  // Set only once the open has succeeded, so if the first open fails, the next call still starts
  // an empty list.
  job.listFileStarted = true;
  if (!writeAll(file.stream(), list.data(), list.size()) || !file.commit()) {
    // The file's own cause is preferred; errno serves when it recorded none, as a short write may
    // leave it.
    reportCause(path, file.cause().empty() ? std::strerror(errno) : file.cause().c_str());
    return kResultFileError;
  }
  return kResultOk;
}
