/* A ConversionJob filled by hand for the writer tests, in a scratch
   directory that is the current directory while a test runs (the header
   file and list file are written there). */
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
#include "binary_output.h"
#include "c_source.h"
#include "catalogue.h"
#include "conversion_job.h"
#include "format_codes.h"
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
    resetArrayItemCounter();
    SetEndianness(0);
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

inline void setName(ConversionJob& job, const char* fileName, const char* baseName) {
  job.fileName = fileName;
  std::snprintf(job.baseName, sizeof job.baseName, "%s", baseName);
  job.identifierLength = static_cast<int32_t>(std::strlen(baseName));
  job.baseNameLength = job.identifierLength;
  /* What the preamble makes of a plain C name. */
  std::snprintf(job.identifier, sizeof job.identifier, "%s", baseName);
}

inline void copyInto(ByteBuffer& buffer, const Bytes& bytes) {
  buffer.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
}

/* The image as the pipeline leaves it after the conversion: rows of
   rowUnits units (pixelUnit bytes each) or rowBytes bytes for packed rows. */
inline void setImage(ConversionJob& job, int32_t format, int32_t width, int32_t height,
                     int32_t rowUnits, int32_t rowBytes, const Bytes& pixels,
                     int32_t convertedSize = -1) {
  job.geometry.format = format;
  job.geometry.strideAlign = 1;
  job.geometry.outputWidth = width;
  job.geometry.rowUnits = rowUnits;
  job.geometry.rowBytes = rowBytes;
  job.source.width = width;
  job.source.height = height;
  job.source.valid = 1;
  copyInto(job.pixelBuffer, pixels);
  job.pixelBufferSize = static_cast<int32_t>(pixels.size());
  job.convertedSize = convertedSize >= 0 ? convertedSize : static_cast<int32_t>(pixels.size());
}

inline void setAlpha(ConversionJob& job, const Bytes& alpha) {
  copyInto(job.alphaBuffer, alpha);
  job.alphaBufferSize = static_cast<int32_t>(alpha.size());
}

inline bool formatIn(int32_t format, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes) {
    if (code == format) return true;
  }
  return false;
}

/* The writers of one C source file, in the pipeline's order, and the
   header put in place. */
inline int emitSource(ConversionJob& job, uint32_t flags, TextOut& out) {
  const int32_t format = job.geometry.format;
  int code = writeSourcePreamble(job, out);
  if (code == 0 && (flags & kPlainImage) && !formatIn(format, {5, 19})) {
    code = writePlainImage(job, out);
  }
  if (code == 0 && (flags & kRleImage) && !formatIn(format, {5, 19, 20})) {
    code = writeCompressedImage(job, flags, out);
  }
  if (code == 0 && (flags & kPlainAlpha) && formatIn(format, {4, 5, 18, 19, 20})) {
    code = writePlainAlpha(job, out);
  }
  if (code == 0 && (flags & kRleAlpha)) code = writeCompressedAlpha(job, flags, out);
  if (code == 0) code = writeInfoRecord(job, flags, out);
  /* The pipeline puts the header in place with the file's other outputs. */
  if (code == 0 && job.header.isOpen() && !job.header.commit()) code = 1027;
  return code;
}

/* The flags of the compression code texts. */
struct CodeFlags {
  const char* text;
  uint32_t flags;
};
inline constexpr CodeFlags kCodeFlags[] = {
    {"1", 0x001},  {"2", 0x002},  {"3", 0x003},  {"11", 0x014}, {"12", 0x084},
    {"13", 0x104}, {"14", 0x204}, {"15", 0x404}, {"16", 0x024}, {"17", 0x044},
    {"22", 0x088}, {"24", 0x208}, {"32", 0x086}, {"42", 0x089}, {"52", 0x08C},
};
inline uint32_t flagsOf(const std::string& code) {
  for (const CodeFlags& c : kCodeFlags) {
    if (code == c.text) return c.flags;
  }
  ADD_FAILURE() << "unknown code " << code;
  return 0;
}

}  // namespace output_test
