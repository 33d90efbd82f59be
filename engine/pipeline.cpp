/* One input file from normalisation to written outputs: the batch run's
   front end of the conversion core. */
#include "pipeline.h"


#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch_text.h"
#include "run_entry.h"
#include "bitmap_file.h"
#include "command_line.h"
#include "convert.h"
#include "file_util.h"
#include "list_file.h"
#include "output_file.h"
#include "paths.h"
#include "planes_view.h"
#include "text_out.h"
#include "verifier.h"

namespace {

constexpr size_t kPathCapacity = 520;

/* A core result as the batch run shows it: its notices on stdout (their
   batch texts), its cause on stderr; the code goes on. */
int shown(const Result& result) {
  for (const NoticeEvent& told : result.notices) printNotice(told.notice, told.value);
  if (!result.cause.empty()) printCause(result.file.c_str(), result.cause.c_str());
  return result.code;
}

/* Everything one file holds while it is handled; released when it goes. */
struct FileWork {
  char inputPath[kPathCapacity] = {};
  char convertedPath[kPathCapacity] = {};  /* the true-colour BMP actually converted */
  bool decoded = false;                    /* the image holds the decoded copy's pixels */
  /* A failed file ends with its "<file> is error" line, but for the few
     early exits that print none (earlyExit). */
  bool statusLine = true;
  char baseName[260] = {};
  char outputPath[kPathCapacity] = {};
  char infoPath[kPathCapacity] = {};
  core::ConvertOptions convert;
  core::LayoutOptions layout;
  core::LayoutFacts facts;
  core::Image image;
  core::Planes planes;
  OutputFile output;  /* C source, raw data or converted bitmap */
  OutputFile info;    /* information record of a raw output */
  OutputFile header;  /* declaration header of a C output */
};

/* A failure that ends the file without its status line. */
int earlyExit(FileWork& file, int code) {
  file.statusLine = false;
  return code;
}

int writeFailed(const char* file) {
  printCause(file, errno != 0 ? std::strerror(errno) : "write failed");
  return kResultFileError;
}

bool writeAll(FILE* stream, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

/* Writes bytes as the whole content of an open output. */
int writeBytes(OutputFile& file, const char* path, const std::vector<uint8_t>& bytes) {
  errno = 0;
  if (!writeAll(file.stream(), bytes.data(), bytes.size()) || std::fflush(file.stream()) != 0) {
    return writeFailed(path);
  }
  return kResultOk;
}

/* Steps 1 to 5: the image to convert. A true-colour BMP is converted as it
   is (convertedPath is the input; it is read in the next step); any other
   input (PNG, JPEG, an indexed BMP) is decoded here and written as the
   true-colour BMP the batch run leaves beside it, whose name goes into
   convertedPath and which the image then bears as its name. */
int normaliseInput(ConversionJob& job, FileWork& file) {
  bool needsCopy = false;
  int code = shown(core::checkInput(file.inputPath, *job.options.input, file.convert, file.image, needsCopy));
  if (code != kResultOk) return code;
  if (!needsCopy) return copyBounded(file.convertedPath, kPathCapacity, file.inputPath);
  code = deriveOutputPath(file.convertedPath, kPathCapacity, file.inputPath, job.options.input->batchCopySuffix);
  if (code != kResultOk) {
    printCause(file.inputPath, "the name of the converted bitmap is too long");
    return code;
  }
  code = shown(core::decodeCopy(file.inputPath, *job.options.input, file.convert, file.image));
  if (code == kResultOk) code = shown(saveBmpCopy(file.convertedPath, file.image.bmpHeader, file.image.raster));
  if (code != kResultOk) return code;
  file.decoded = true;
  return kResultOk;
}

/* Steps 6 to 10: the image's header facts and geometry (a true-colour BMP
   input read whole first), then its pixels converted. */
int convertPixels(const FormatRow& format, FileWork& file) {
  int code = kResultOk;
  if (file.decoded) {
    code = shown(core::layOutDecoded(file.convertedPath, file.convert, file.image));
  } else {
    code = shown(core::readTrueColourBmp(file.convertedPath, file.convert, file.image));
    if (code == kMsgCannotOpenInput || code == kMsgCannotReadStream || code == kMsgAllocationFailed) {
      return earlyExit(file, code);
    }
  }
  if (code != kResultOk) return code;
  code = shown(core::convertImage(file.image, file.convert, file.planes));
  /* A palette that cannot be allocated ends the file without its status line. */
  if (code == kMsgAllocationFailed && format.group == kGroupPalette) return earlyExit(file, code);
  return code;
}

/* Steps 11 and 12: the output names (no directory part) and their streams. */
int openOutputs(const ConversionJob& job, FileWork& file) {
  int code;
  if (job.options.outputKind == 1) {
    code = formatBounded(file.outputPath, kPathCapacity, "%s_converted.bmp", file.baseName);
  } else if (job.options.outputKind == 2) {
    code = formatBounded(file.infoPath, kPathCapacity, "%s.bmp.info.bin", file.baseName);
    if (code == kResultOk) {
      code = formatBounded(file.outputPath, kPathCapacity, "%s.bmp.raw.bin", file.baseName);
    }
  } else {
    code = formatBounded(file.outputPath, kPathCapacity, "%s.bmp.c", file.baseName);
  }
  if (code != kResultOk) return code;

  if (shown(file.output.open(file.outputPath)) != kResultOk) {
    printMessage(kMsgCannotCreateImageFile);
    return kMsgCannotCreateImageFile;
  }
  if (file.infoPath[0] != '\0' && shown(file.info.open(file.infoPath)) != kResultOk) return kResultRefused;
  return kResultOk;
}

/* baseName + ".bmp.h" with the banner and the record's declaration, written
   into header (committed with the file's other outputs). A file that cannot
   be created prints 522 and returns 522; a failed write 1027. */
int writeHeaderFile(OutputFile& header, const char* baseName, const std::string& declaration) {
  char name[255];
  int n = std::snprintf(name, sizeof name, "%s.bmp.h", baseName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof name) {
    printMessage(kMsgCannotCreateImageFile);
    printCause(baseName, "the header file name is longer than 254 bytes");
    return kMsgCannotCreateImageFile;
  }
  const Result opened = header.open(name);
  if (!opened.ok()) {
    printMessage(kMsgCannotCreateImageFile);
    shown(opened);
    return kMsgCannotCreateImageFile;
  }
  static constexpr char kBanner[] =
      "/***********************/\r\n"
      "/* by Pixorant.*/\r\n"
      "/***********************/\r\n";
  errno = 0;
  const bool written = writeAll(header.stream(), kBanner, sizeof kBanner - 1) &&
                       writeAll(header.stream(), declaration.data(), declaration.size()) &&
                       std::fflush(header.stream()) == 0;
  return written ? kResultOk : writeFailed(name);
}

/* Compares every array the verifier read of the output as it was written
   with the converted planes: a mismatch fails the file (1) with a stderr
   line. */
int verifyOutput(const ConversionJob& job, const FileWork& file, Verifier& verifier) {
  const ConvertedImage image = core::convertedView(file.planes, job.options.littleBitOrder, job.options.recordColour);
  const OutputCoding coding{job.options.compression->flags, job.options.byteOrder, file.facts.countBytes};
  const Result result = verifier.checkWritten(image, coding);
  if (result.ok()) return kResultOk;
  printCause(file.inputPath, ("verification failed: " + result.cause).c_str());
  return kResultRefused;
}

int writeSourceFile(FileWork& file, TextTee& tee) {
  TextOut out(file.output.stream(), TextOut::Mode::kText, &tee);
  int result = shown(core::writeCSource(file.planes, file.layout, file.facts, out));
  if (result == kResultOk) {
    result = writeHeaderFile(file.header, file.baseName, core::recordDeclaration(file.layout));
  }
  if (!out.flush() && result == kResultOk) result = writeFailed(file.outputPath);
  return result;
}

int writeBinaryFiles(FileWork& file, TextTee& tee) {
  TextOut out(file.output.stream(), TextOut::Mode::kBinary, &tee);
  int result = shown(core::writeRawData(file.planes, file.layout, file.facts, out));
  if (!out.flush() && result == kResultOk) result = writeFailed(file.outputPath);
  if (result != kResultOk) return result;
  std::vector<uint8_t> record;
  result = shown(core::recordBytes(file.planes, file.layout, file.facts, record));
  return result == kResultOk ? writeBytes(file.info, file.infoPath, record) : result;
}

/* Refuses a file whose outputs or C names an earlier file of the run already
   took: every output goes to the current directory under the base name, and
   C names come from it. */
int refuseTakenNames(const ConversionJob& job, const FileWork& file,
                            const std::string& identifier) {
  const auto owner = job.ledger.outputOwners.find(file.baseName);
  if (owner != job.ledger.outputOwners.end()) {
    const std::string cause = "its outputs would replace those of " + owner->second;
    printCause(file.inputPath, cause.c_str());
    return kResultRefused;
  }
  if (job.options.outputKind != 0) return kResultOk;
  const auto named = job.ledger.identifierOwners.find(identifier);
  if (named != job.ledger.identifierOwners.end()) {
    const std::string cause = "its C names would be those of " + named->second;
    printCause(file.inputPath, cause.c_str());
    return kResultRefused;
  }
  return kResultOk;
}

/* The run's typed options as the core takes them, for this file. */
void fillOptions(ConversionJob& job, FileWork& file, const std::string& identifier) {
  file.convert = {job.options.geometry.format, job.options.geometry.forcedWidth, job.options.geometry.strideAlign,
                  job.options.premultiply,     job.options.dithering,            job.options.littleBitOrder};
  core::LayoutOptions& layout = file.layout;
  layout.compression = job.options.compression;
  layout.byteOrder = job.options.byteOrder;
  layout.colour = job.options.recordColour;
  layout.premultipliedAttribute = job.options.premultipliedAttribute;
  layout.longRecord = job.options.longRecord;
  layout.displayName = job.position.fileName != nullptr ? job.position.fileName : "";
  layout.imageName = "image_" + identifier;
  layout.alphaName = "alpha_" + identifier;
  layout.recordName = "img_inf_" + identifier;
  layout.srleState = &job.position.srleState;
}

/* Steps 1 to 15; outputDirectory receives where the list file goes. */
int produceOutputs(ConversionJob& job, FileWork& file, std::string& identifier,
                          char* outputDirectory) {
  const FormatRow& format = *formatInfo(job.options.geometry.format);
  if (job.options.outputKind == 1 && format.group != kGroup16Bit) {
    printCause(job.position.fileName, "the converted bitmap shows 16-bit formats only");
    return kResultRefused;
  }

  const bool single = job.position.searchPattern[0] == '\0';
  int code = copyBounded(outputDirectory, kPathCapacity, job.position.searchPattern);
  if (code != kResultOk) return code;
  if (makeOutputDirectory(outputDirectory, kPathCapacity) != 0) {
    copyBounded(outputDirectory, kPathCapacity, ".");
  }

  const char* name = lastComponent(job.position.fileName);
  if (job.position.baseNameLength < 0 || static_cast<size_t>(job.position.baseNameLength) >= sizeof file.baseName) {
    printCause(job.position.fileName, "the name before its extension is too long");
    return kResultTextTooLong;
  }
  std::memcpy(file.baseName, name, static_cast<size_t>(job.position.baseNameLength));
  file.baseName[job.position.baseNameLength] = '\0';

  code = single
             ? copyBounded(file.inputPath, kPathCapacity, job.position.fileName)
             : joinPath(file.inputPath, kPathCapacity, job.position.directory, job.position.fileName);
  if (code != kResultOk) {
    printCause(job.position.fileName, "the file's path is too long");
    return code;
  }
  /* C names come from at most 255 bytes of the base name. */
  identifier = core::cIdentifier(std::string_view(file.baseName).substr(0, 255));
  fillOptions(job, file, identifier);

  int step = refuseTakenNames(job, file, identifier);
  if (step == kResultOk) step = normaliseInput(job, file);
  if (step == kResultOk) step = convertPixels(format, file);
  /* The record's 16-bit width and height are checked before any output
     exists, for the C record as for the raw one. */
  if (step == kResultOk && job.options.outputKind != 1) {
    step = shown(core::checkRecordFields(file.planes, file.layout));
  }
  if (step == kResultOk) step = openOutputs(job, file);
  if (step != kResultOk) return step;

  if (job.options.outputKind == 1) {
    std::vector<uint8_t> bitmap;
    code = shown(core::previewBitmap(file.image, file.planes, file.layout, bitmap));
    return code == kResultOk ? writeBytes(file.output, file.outputPath, bitmap) : code;
  }
  if (job.options.compression == nullptr) return kResultRefused; /* the run entry refuses these */
  file.facts.checksum = core::checksumOf(file.planes, job.options.compression->flags);
  /* The verifier reads the array output as it is written. */
  const bool raw = job.options.outputKind == 2;
  TextTee& tee = job.verifier.watch(raw ? OutputForm::kRawData : OutputForm::kCSource, arrayNamesOf(identifier),
                                    job.options.byteOrder);
  code = raw ? writeBinaryFiles(file, tee) : writeSourceFile(file, tee);
  if (code == kResultOk) code = verifyOutput(job, file, job.verifier);
  return code;
}

/* Puts a complete output in place, naming it on stderr when that fails. */
int commitOutput(OutputFile& file, int code) {
  if (code != kResultOk || !file.isOpen()) return code;
  return shown(file.commit());
}

}  // namespace

int convertFile(ConversionJob& job) {
  char outputDirectory[kPathCapacity] = ".";
  std::string identifier;
  float ratio = 0.0f;
  std::string inputPath;
  int step = kResultOk;
  bool statusLine = true;
  int code;
  {
    /* Outputs go into place only when all of them are complete; otherwise
       none does. A failed rename turns 0 into 1027. */
    FileWork file;
    step = produceOutputs(job, file, identifier, outputDirectory);
    statusLine = file.statusLine;
    code = commitOutput(file.header, step);
    code = commitOutput(file.info, code);
    code = commitOutput(file.output, code);
    ratio = file.facts.compressionRatio;
    inputPath = file.inputPath;
    if (code == kResultOk) job.ledger.outputOwners.emplace(file.baseName, inputPath);
  }
  if (code == kResultOk && job.options.outputKind == 0) job.ledger.identifierOwners.emplace(identifier, inputPath);
  if (code == kResultOk && ratio != 0.0f) {
    code = appendListLine(job, ratio, outputDirectory);
    if (code != kResultOk) return code; /* 523, printed by the list writer */
  }
  if (code == kResultOk) {
    printText(BatchText::kFileDone, job.position.fileName);
    job.ledger.lastDone = std::move(inputPath);
  } else if (statusLine || step == kResultOk) {
    printText(BatchText::kFileFailed, job.position.fileName);
  }
  return code;
}
