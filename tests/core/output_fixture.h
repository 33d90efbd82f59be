/* Planes and layout options filled by hand for the writer tests, in a
   scratch directory that is the current directory while a test runs (raw,
   record, bitmap and list files are written there). */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arraytext/text_capture.h"
#include "c_text.h"
#include "catalogue.h"
#include "conversion_job.h"
#include "convert.h"
#include "format_codes.h"
#include "list_file.h"
#include "output_file.h"
#include "simple_rle.h"
#include "vantrel.h"

namespace output_test {

using text_capture::Bytes;

class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/pixorant_output_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    /* Against the layouts' default byte order (0): what the core writes
       must not depend on the codec's process-wide flag. */
    SetEndianness(1);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/* Notices and causes of the core's results, kept for the test to look at;
   take() passes a result's code on. */
struct TestReporter {
  std::vector<std::pair<core::Notice, int>> notices;
  std::vector<std::string> causes;
  int take(const Result& result) {
    for (const NoticeEvent& told : result.notices) notices.emplace_back(told.notice, told.value);
    if (!result.cause.empty()) causes.push_back(result.file + ": " + result.cause);
    return result.code;
  }
};

/* One file's planes, how they are laid out, and the outputs they go to. */
struct OutputJob {
  RunOptions options;
  ConversionJob run{options};  /* the batch run's fields the list file reads */
  core::Image image;
  core::Planes planes;
  core::LayoutOptions layout;
  core::LayoutFacts facts;
  TestReporter report;
  OutputFile output;
  OutputFile info;
  Result told;  /* what the writers called one by one tell */
  core::Layout view() { return {planes, layout, facts, told}; }
};

/* The batch run's names for a file: image_<id>, alpha_<id>, img_inf_<id>. */
inline void setName(OutputJob& job, const char* fileName, const char* baseName) {
  job.run.position.fileName = fileName;
  job.layout.displayName = fileName;
  const std::string identifier = core::cIdentifier(baseName);
  job.layout.imageName = "image_" + identifier;
  job.layout.alphaName = "alpha_" + identifier;
  job.layout.recordName = "img_inf_" + identifier;
}

inline void copyInto(ByteBuffer& buffer, const Bytes& bytes) {
  buffer.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
}

/* The image as the pipeline leaves it after the conversion: rows of
   rowUnits units (pixelUnit bytes each) or rowBytes bytes for packed rows. */
inline void setImage(OutputJob& job, int32_t format, int32_t width, int32_t height,
                     int32_t rowUnits, int32_t rowBytes, const Bytes& pixels,
                     int32_t convertedSize = -1) {
  core::Planes& planes = job.planes;
  planes.geometry.format = format;
  planes.geometry.strideAlign = 1;
  planes.geometry.outputWidth = width;
  planes.geometry.rowUnits = rowUnits;
  planes.geometry.rowBytes = rowBytes;
  planes.width = width;
  planes.height = height;
  copyInto(planes.image, pixels);
  planes.imageSize = static_cast<int32_t>(pixels.size());
  planes.convertedSize = convertedSize >= 0 ? convertedSize : static_cast<int32_t>(pixels.size());
}

inline void setAlpha(OutputJob& job, const Bytes& alpha) {
  copyInto(job.planes.alpha, alpha);
  job.planes.alphaSize = static_cast<int32_t>(alpha.size());
}

inline bool formatIn(int32_t format, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes) {
    if (code == format) return true;
  }
  return false;
}

/* The single writers, on the job's planes and options. */
inline int writePlainImage(OutputJob& job, TextOut& out) {
  core::Layout view = job.view();
  return core::writePlainImage(view, out);
}
inline int writeCompressedImage(OutputJob& job, const CompressionRow& code, TextOut& out) {
  core::Layout view = job.view();
  return core::writeCompressedImage(view, code, out);
}
inline int writePlainAlpha(OutputJob& job, TextOut& out) {
  core::Layout view = job.view();
  return core::writePlainAlpha(view, out);
}
inline int writeCompressedAlpha(OutputJob& job, const CompressionRow& code, TextOut& out) {
  core::Layout view = job.view();
  return core::writeCompressedAlpha(view, code, out);
}
inline int writeInfoRecord(OutputJob& job, const CompressionRow& code, TextOut& out) {
  core::Layout view = job.view();
  return core::writeInfoRecord(view, code, out);
}

/* The row of a code text of the compression table. */
inline const CompressionRow& codeOf(const std::string& text) {
  const CompressionRow* code = findCompressionCode(text);
  if (code == nullptr) ADD_FAILURE() << "unknown code " << text;
  return code != nullptr ? *code : kCompressionRows[0];
}

/* A whole C source file through the core. */
inline int emitSource(OutputJob& job, const CompressionRow& code, TextOut& out) {
  job.layout.compression = &code;
  return job.report.take(core::writeCSource(job.planes, job.layout, job.facts, out));
}

/* The outputs of a raw run, written as the batch pipeline writes them:
   1027 when a write fails. */
inline int writeRawFile(OutputJob& job, const CompressionRow& code) {
  job.layout.compression = &code;
  TextOut out(job.output.stream(), TextOut::Mode::kBinary);
  const int result = job.report.take(core::writeRawData(job.planes, job.layout, job.facts, out));
  return out.flush() ? result : 1027;
}
inline int writeBytesTo(OutputFile& file, int code, const std::vector<uint8_t>& bytes) {
  if (code != 0) return code;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size();
  return written && std::fflush(file.stream()) == 0 ? 0 : 1027;
}
inline int writeInfoFile(OutputJob& job) {
  std::vector<uint8_t> record;
  const int code = job.report.take(core::recordBytes(job.planes, job.layout, job.facts, record));
  return writeBytesTo(job.info, code, record);
}
inline int writeConvertedBitmap(OutputJob& job) {
  std::vector<uint8_t> bitmap;
  const int code = job.report.take(core::previewBitmap(job.image, job.planes, job.layout, bitmap));
  return writeBytesTo(job.output, code, bitmap);
}
inline int appendListLine(OutputJob& job, const char* directory) {
  return ::appendListLine(job.run, job.facts.compressionRatio, directory);
}

}  // namespace output_test
