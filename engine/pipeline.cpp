/* One input file from normalisation to written outputs. */
#include "pipeline.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "alpha_plane.h"
#include "batch_text.h"
#include "binary_output.h"
#include "bmp_reader.h"
#include "bytes.h"
#include "c_source.h"
#include "command_line.h"
#include "direct_colour.h"
#include "format_table.h"
#include "normalise.h"
#include "palette_index.h"
#include "paths.h"
#include "text_out.h"

namespace {

constexpr size_t kPathCapacity = 520;

/* What a failing step asks of convertFile: its code, and whether the file's
   "error" status line belongs to it (a few early exits print none). */
struct StepResult {
  int code;
  bool statusLine;
};

constexpr StepResult ok() { return {kResultOk, true}; }
/* code, 0 included, with the status line on failure */
constexpr StepResult fileResult(int code) { return {code, true}; }
/* the early exits that print no status line */
constexpr StepResult earlyExit(int code) { return {code, false}; }

void resetFile(ConversionJob& job) {
  job.compressionRatio = 0.0f;
  job.rasterImage.reset();
  job.sourceStream.reset();
  job.fileBytes.reset();
  job.outputPath[0] = '\0';
  job.output.discard();
  job.infoPath[0] = '\0';
  job.info.discard();
  job.header.discard();
  job.pixelBuffer.reset();
  job.alphaBuffer.reset();
  job.alphaBufferSize = 0;
  job.encodedBuffer.reset();
  job.imageDataSize = 0;
  job.alphaDataSize = 0;
  job.alphaUsed = 0;
  job.checksum = 0;
  std::memset(job.identifier, 0, sizeof job.identifier);
  presetSourceBitmapInfo(job.source);
}

StepResult refuseTooLarge(const ConversionJob& job) {
  reportCause(job.inputPath, "the converted image would exceed 2 GiB");
  return fileResult(kResultRefused);
}

/* A buffer for converted data; 518 printed on failure. */
int allocateOutput(ByteBuffer& buffer, uint64_t size) {
  if (allocateBuffer(buffer, static_cast<size_t>(size)) != kResultOk) {
    printMessage(kMsgAllocationFailed);
    return kResultOutOfMemory;
  }
  return kResultOk;
}

/* A zero-filled buffer; 518 printed on failure. */
int allocateZeroed(ByteBuffer& buffer, uint64_t size) {
  const int code = allocateOutput(buffer, size);
  if (code == kResultOk) std::memset(buffer.get(), 0, static_cast<size_t>(size));
  return code;
}

StepResult normaliseInput(ConversionJob& job, const FormatRow& format) {
  job.paletteSize = format.paletteEntries;
  const bool png = job.inputKind == InputKind::kPng;
  const bool jpeg = job.inputKind == InputKind::kJpeg;
  if (png || jpeg) {
    /* Palette formats take their table from a BMP's palette; PNG and JPEG
       inputs have none. */
    if (format.paletteEntries != 0) {
      printText(BatchText::kNotSameBitCount);
      return fileResult(kResultRefused);
    }
    const int code = png ? convertPngToBmp(job.inputPath, job.convertedPath, kPathCapacity)
                         : convertJpegToBmp(job.inputPath, job.convertedPath, kPathCapacity);
    return fileResult(code);
  }
  /* Only the palette formats convert from the decoded pixels; the others need
     the headers and palette size alone. */
  const BmpPixels pixels = format.paletteEntries != 0 ? BmpPixels::kDecode : BmpPixels::kCheckOnly;
  if (readBmpImage(job.inputPath, job.rasterImage, pixels) < 0) {
    printText(BatchText::kCannotReadImage);
    return fileResult(kResultRefused);
  }
  const int32_t paletteCount = job.rasterImage->paletteCount;
  if (format.paletteEntries != 0 && format.paletteEntries != paletteCount) {
    printText(BatchText::kNotSameBitCount);
    return fileResult(kResultRefused);
  }
  /* Only the palette formats use the image again. */
  if (format.paletteEntries == 0) job.rasterImage.reset();
  if (paletteCount == 0)
    return fileResult(copyBounded(job.convertedPath, kPathCapacity, job.inputPath));
  return fileResult(makeTrueColorBmp(job.inputPath, job.convertedPath, kPathCapacity));
}

/* Steps 6 to 9: the normalised BMP's header and its whole bytes. */
StepResult readConvertedFile(ConversionJob& job) {
  std::string cause;
  job.sourceStream = openRegularFile(job.convertedPath, cause);
  if (!job.sourceStream) {
    reportCause(job.convertedPath, cause.c_str());
    printMessage(kMsgCannotOpenInput);
    return earlyExit(kMsgCannotOpenInput);
  }
  FILE* stream = job.sourceStream.get();
  std::rewind(stream);
  const SourceHeaderResult header = readSourceBitmapHeader(job.geometry, stream, job.source);
  if (header.shortInfoSize >= 0) {
    printText(BatchText::kHeaderSize, static_cast<unsigned>(header.shortInfoSize));
  } else if (header.code == kMsgUnsupportedImageFormat || header.code == kMsgCompressedImage) {
    printMessage(header.code);
  }
  if (header.code == kResultRefused) reportCause(job.convertedPath, "the image's rows are too large");
  if (header.code != kResultOk) return fileResult(header.code);

  /* A declared size beyond the real file is a short read; finding it out
     first keeps a 100-byte file from allocating gigabytes. */
  struct stat status;
  const uint32_t fileSize = job.source.fileSize;
  if (fstat(fileno(stream), &status) != 0 || static_cast<uint64_t>(status.st_size) < fileSize) {
    reportCause(job.convertedPath, "the file is shorter than its header's bfSize");
    printMessage(kMsgCannotReadStream);
    return earlyExit(kMsgCannotReadStream);
  }
  if (allocateBuffer(job.fileBytes, fileSize) != kResultOk) {
    printMessage(kMsgAllocationFailed);
    return earlyExit(kMsgAllocationFailed);
  }
  std::rewind(stream);
  if (std::fread(job.fileBytes.get(), 1, fileSize, stream) != fileSize) {
    reportCause(job.convertedPath, std::ferror(stream) ? std::strerror(errno) : "file ended early");
    printMessage(kMsgCannotReadStream);
    return earlyExit(kMsgCannotReadStream);
  }

  const int16_t bits = job.source.bitCount;
  if (bits != 32 && bits != 24 && bits != 8 && bits != 4 && bits != 1) {
    printText(BatchText::kColourDepth, static_cast<int>(bits));
    return fileResult(kResultBadBitCount);
  }
  return ok();
}

/* The pixel rows must lie inside the file before any converter reads them. */
StepResult checkPixelArea(const ConversionJob& job) {
  const SourceBitmapInfo& source = job.source;
  if (source.width < 1 || source.height < 1 || source.stride < 1) {
    reportCause(job.convertedPath, "the image has no pixels");
    return fileResult(kResultRefused);
  }
  const uint64_t end = uint64_t{source.pixelOffset} +
                       static_cast<uint64_t>(source.height) * static_cast<uint64_t>(source.stride);
  if (end > source.fileSize) {
    printMessage(kMsgFileSizeSmall);
    return fileResult(kResultRefused);
  }
  return ok();
}

/* A converter's refusal: its message, when the code has one, and the
   file's status line. */
StepResult refuseConversion(int code) {
  if (code != kResultRefused) printMessage(code);
  return fileResult(kResultRefused);
}

/* Palette table in front of the index bytes: RGB565 entries low byte first
   for "-16PAL256", else 0xFF, red, green, blue. */
void writePaletteTable(const ConversionJob& job, const FormatRow& format, uint8_t* table) {
  const RasterColor* entries = job.rasterImage->palette;
  for (int32_t k = 0; k < format.paletteEntries; ++k) {
    const uint32_t red = static_cast<uint32_t>(entries[k].red) & 0xFF;
    const uint32_t green = static_cast<uint32_t>(entries[k].green) & 0xFF;
    const uint32_t blue = static_cast<uint32_t>(entries[k].blue) & 0xFF;
    if (job.geometry.format == kFormat16Pal256) {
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

StepResult convertPalette(ConversionJob& job, const FormatRow& format) {
  const uint64_t size = static_cast<uint64_t>(job.source.width) * job.source.height +
                        static_cast<uint64_t>(format.paletteEntries) * 4;
  if (!bytes::fitsInt32(size)) return refuseTooLarge(job);
  if (allocateZeroed(job.pixelBuffer, size) != kResultOk) return earlyExit(kMsgAllocationFailed);
  job.pixelBufferSize = static_cast<int32_t>(size);
  writePaletteTable(job, format, job.pixelBuffer.get());
  const uint8_t* pixels = job.fileBytes.get() + job.source.pixelOffset;
  const WrittenResult result = convertPalettePixels(
      job.source, job.geometry.format, pixels, job.fileBytes.get() + job.source.fileSize,
      job.pixelBuffer.get() + format.paletteTableBytes, *job.rasterImage);
  if (result.code != kResultOk) return refuseConversion(result.code);
  job.convertedSize = result.written;
  return ok();
}

StepResult convertPacked(ConversionJob& job) {
  const int64_t size = bytes::checkedProduct(job.geometry.rowBytes, job.source.height);
  if (size < 1 || !bytes::fitsInt32(size)) return refuseTooLarge(job);
  const int code = allocateOutput(job.pixelBuffer, static_cast<uint64_t>(size));
  if (code != kResultOk) return fileResult(code);
  job.pixelBufferSize = static_cast<int32_t>(size);
  const int result = packAlphaPlane(
      job.source, job.geometry, job.littleBitOrder,
      {job.fileBytes.get() + job.source.pixelOffset, job.source.fileSize - job.source.pixelOffset},
      {job.pixelBuffer.get(), static_cast<size_t>(size)});
  if (result != kResultOk) {
    char cause[64];
    std::snprintf(cause, sizeof cause, "the packed plane cannot be made (result %d)", result);
    reportCause(job.inputPath, cause);
    return fileResult(result);
  }
  job.convertedSize = job.pixelBufferSize;
  job.alphaUsed = 1;
  return ok();
}

StepResult convertDirect(ConversionJob& job, const FormatRow& format) {
  if (job.geometry.pixelUnit < 1 || job.geometry.rowUnits < 1) return refuseTooLarge(job);
  const uint64_t size = static_cast<uint64_t>(job.geometry.pixelUnit) *
                        static_cast<uint64_t>(job.geometry.rowUnits) *
                        static_cast<uint64_t>(job.source.height);
  const uint64_t alphaSize = static_cast<uint64_t>(job.source.width) * job.source.height;
  if (!bytes::fitsInt32(size) || !bytes::fitsInt32(alphaSize)) return refuseTooLarge(job);
  int code = allocateOutput(job.pixelBuffer, size);
  if (code != kResultOk) return fileResult(code);
  job.pixelBufferSize = static_cast<int32_t>(size);
  if (format.alphaBuffer) {
    code = allocateZeroed(job.alphaBuffer, alphaSize);
    if (code != kResultOk) return fileResult(code);
    job.alphaBufferSize = static_cast<int32_t>(alphaSize);
  }
  const DirectColourOptions options = {job.premultiply, job.dithering};
  const WrittenResult result = convertDirectPixels(
      job.source, job.geometry, options, job.fileBytes.get() + job.source.pixelOffset,
      job.fileBytes.get() + job.source.fileSize, job.pixelBuffer.get(), size, job.alphaBuffer.get(),
      job.alphaUsed);
  if (result.code != kResultOk) return refuseConversion(result.code);
  /* The converter writes every byte before `written`, row padding included;
     the rest of the buffer is zero-filled as for every format. */
  const uint64_t end = std::min(static_cast<uint64_t>(result.written), size);
  std::memset(job.pixelBuffer.get() + end, 0, static_cast<size_t>(size - end));
  job.convertedSize = result.written;
  return ok();
}

StepResult convertPixels(ConversionJob& job, const FormatRow& format) {
  if (const StepResult area = checkPixelArea(job); area.code != kResultOk) return area;
  switch (format.group) {
    case kGroupPalette:
      return convertPalette(job, format);
    case kGroupPacked:
      return convertPacked(job);
    default:
      return convertDirect(job, format);
  }
}

/* Steps 11 and 12: the output names (no directory part) and their streams. */
StepResult openOutputs(ConversionJob& job) {
  int code;
  if (job.outputKind == 1) {
    code = formatBounded(job.outputPath, kPathCapacity, "%s_converted.bmp", job.baseName);
  } else if (job.outputKind == 2) {
    code = formatBounded(job.infoPath, kPathCapacity, "%s.bmp.info.bin", job.baseName);
    if (code == kResultOk) {
      code = formatBounded(job.outputPath, kPathCapacity, "%s.bmp.raw.bin", job.baseName);
    }
  } else {
    code = formatBounded(job.outputPath, kPathCapacity, "%s.bmp.c", job.baseName);
  }
  if (code != kResultOk) return fileResult(code);

  if (!job.output.open(job.outputPath)) {
    reportCause(job.outputPath, job.output.cause().c_str());
    printMessage(kMsgCannotCreateImageFile);
    return fileResult(kMsgCannotCreateImageFile);
  }
  if (job.infoPath[0] != '\0' && !job.info.open(job.infoPath)) {
    reportCause(job.infoPath, job.info.cause().c_str());
    return fileResult(kResultRefused);
  }
  return ok();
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

/* Byte sum over the converted data: the image buffer (palette table
   included), the alpha plane, and for "-A8" with an alpha array its plane
   once (the image buffer is not summed for that format). */
void computeChecksum(ConversionJob& job, const FormatRow& format, uint32_t flags) {
  const int32_t code = job.geometry.format;
  uint32_t sum = 0;
  if (format.group != kGroupColourOnly && code != kFormatA8 && job.pixelBuffer) {
    addBytes(sum, job.pixelBuffer.get(),
             static_cast<uint64_t>(job.convertedSize) + format.paletteTableBytes);
  }
  if (job.alphaBuffer) addBytes(sum, job.alphaBuffer.get(), job.alphaBufferSize);
  if (code == kFormatA8 && (flags & (kPlainAlpha | kRleAlpha)) != 0 && job.pixelBuffer) {
    addBytes(sum, job.pixelBuffer.get(), job.convertedSize);
  }
  job.checksum = sum;
}

bool hasAlphaPlane(const FormatRow& format, int32_t code) {
  return format.alphaBuffer || code == kFormatA8;
}

int writeSourceFile(ConversionJob& job, const FormatRow& format, uint32_t flags) {
  const int32_t code = job.geometry.format;
  const bool imagePlane = format.group != kGroupColourOnly;
  auto out = std::make_unique<TextOut>(job.output.stream(), TextOut::Mode::kText);
  int result = writeSourcePreamble(job, *out);
  if (result == kResultOk && (flags & kPlainImage) && imagePlane)
    result = writePlainImage(job, *out);
  if (result == kResultOk && (flags & kRleImage) && imagePlane && code != kFormatA8) {
    result = writeCompressedImage(job, flags, *out);
  }
  if (result == kResultOk && (flags & kPlainAlpha) && hasAlphaPlane(format, code)) {
    result = writePlainAlpha(job, *out);
  }
  if (result == kResultOk && (flags & kRleAlpha)) result = writeCompressedAlpha(job, flags, *out);
  if (result == kResultOk) result = writeInfoRecord(job, flags, *out);
  if (!out->flush() && result == kResultOk) {
    reportCause(job.outputPath, std::strerror(errno));
    result = kResultFileError;
  }
  return result;
}

int writeBinaryFiles(ConversionJob& job, const FormatRow& format, uint32_t flags) {
  int result = kResultOk;
  if ((flags & (kPlainImage | kRleImage)) && format.group != kGroupColourOnly) {
    result = writeRawImage(job, flags);
  }
  if (result == kResultOk && (flags & (kPlainAlpha | kRleAlpha)) &&
      hasAlphaPlane(format, job.geometry.format)) {
    result = writeRawAlpha(job, flags);
  }
  if (result == kResultOk) result = writeInfoFile(job);
  return result;
}

/* Refuses a file whose outputs or C names an earlier file of the run already
   took: every output goes to the current directory under the base name, and
   C names come from it. */
StepResult refuseTakenNames(const ConversionJob& job) {
  const auto owner = job.outputOwners.find(job.baseName);
  if (owner != job.outputOwners.end()) {
    const std::string cause = "its outputs would replace those of " + owner->second;
    reportCause(job.inputPath, cause.c_str());
    return fileResult(kResultRefused);
  }
  if (job.outputKind != 0) return ok();
  const auto named = job.identifierOwners.find(job.identifier);
  if (named != job.identifierOwners.end()) {
    const std::string cause = "its C names would be those of " + named->second;
    reportCause(job.inputPath, cause.c_str());
    return fileResult(kResultRefused);
  }
  return ok();
}

/* Steps 1 to 15; outputDirectory receives where the list file goes. */
StepResult produceOutputs(ConversionJob& job, char* outputDirectory) {
  const FormatRow& format = *formatInfo(job.geometry.format);
  resetFile(job);
  if (job.outputKind == 1 && format.group != kGroup16Bit) {
    reportCause(job.fileName, "the converted bitmap shows 16-bit formats only");
    return fileResult(kResultRefused);
  }

  const bool single = job.searchPattern[0] == '\0';
  int code = copyBounded(outputDirectory, kPathCapacity, job.searchPattern);
  if (code != kResultOk) return fileResult(code);
  if (makeOutputDirectory(outputDirectory, kPathCapacity) != 0) {
    copyBounded(outputDirectory, kPathCapacity, ".");
  }

  const char* name = lastComponent(job.fileName);
  if (job.baseNameLength < 0 || static_cast<size_t>(job.baseNameLength) >= sizeof job.baseName) {
    reportCause(job.fileName, "the name before its extension is too long");
    return fileResult(kResultTextTooLong);
  }
  std::memcpy(job.baseName, name, static_cast<size_t>(job.baseNameLength));
  job.baseName[job.baseNameLength] = '\0';
  job.identifierLength = job.baseNameLength;

  code = single
             ? copyBounded(job.inputPath, kPathCapacity, job.fileName)
             : joinPath(job.inputPath, kPathCapacity, job.directory, job.fileName);
  if (code != kResultOk) {
    reportCause(job.fileName, "the file's path is too long");
    return fileResult(code);
  }
  fillIdentifier(job);

  StepResult step = refuseTakenNames(job);
  if (step.code == kResultOk) step = normaliseInput(job, format);
  if (step.code == kResultOk) step = readConvertedFile(job);
  if (step.code == kResultOk) step = convertPixels(job, format);
  /* The record's 16-bit width and height are checked before any output
     exists, for the C record as for the raw one. */
  if (step.code == kResultOk && job.outputKind != 1) step = fileResult(checkRecordFields(job));
  if (step.code == kResultOk) step = openOutputs(job);
  if (step.code != kResultOk) return step;

  if (job.outputKind == 1) return fileResult(writeConvertedBitmap(job));
  const CompressionCode* compression = job.compression;
  if (compression == nullptr) return fileResult(kResultRefused); /* the run entry refuses these */
  computeChecksum(job, format, compression->flags);
  if (job.outputKind == 2) return fileResult(writeBinaryFiles(job, format, compression->flags));
  return fileResult(writeSourceFile(job, format, compression->flags));
}

/* Puts a complete output in place, naming it on stderr when that fails. */
int commitOutput(OutputFile& file, int code) {
  if (code != kResultOk || !file.isOpen() || file.commit()) return code;
  reportCause(file.target().c_str(), file.cause().c_str());
  return kResultFileError;
}

/* Releases everything the file holds. Its outputs go into place only when
   all of them are complete; otherwise none does. A failed close or rename
   turns 0 into 1027. */
int releaseFile(ConversionJob& job, int code) {
  job.rasterImage.reset();
  code = closeFileKeepCode(job.sourceStream, code);
  code = commitOutput(job.header, code);
  code = commitOutput(job.info, code);
  code = commitOutput(job.output, code);
  job.header.discard();
  job.info.discard();
  job.output.discard();
  job.pixelBuffer.reset();
  job.alphaBuffer.reset();
  job.fileBytes.reset();
  job.encodedBuffer.reset();
  return code;
}

}  // namespace

int convertFile(ConversionJob& job) {
  char outputDirectory[kPathCapacity] = ".";
  const StepResult step = produceOutputs(job, outputDirectory);
  int code = releaseFile(job, step.code);
  if (code == kResultOk) {
    job.outputOwners.emplace(job.baseName, job.inputPath);
    if (job.outputKind == 0) job.identifierOwners.emplace(job.identifier, job.inputPath);
  }
  if (code == kResultOk && job.compressionRatio != 0.0f) {
    code = appendListLine(job, outputDirectory);
    if (code != kResultOk) return code; /* 523, printed by the list writer */
  }
  if (code == kResultOk) {
    printText(BatchText::kFileDone, job.fileName);
  } else if (step.statusLine || step.code == kResultOk) {
    printText(BatchText::kFileFailed, job.fileName);
  }
  return code;
}
