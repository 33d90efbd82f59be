/* Inputs into images: decoded rasters, or true-colour BMP files viewed in place. */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "bmp_reader.h"
#include "convert.h"
#include "jpeg_reader.h"
#include "png_reader.h"
#include "output_file.h"

namespace core {
namespace {

/* A stream over bytes the caller keeps alive (at least one). */
FilePtr openMemory(const uint8_t* data, size_t size) {
  return FilePtr(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
}

/* readBmp(pixels) reads the BMP input into image.indexed. */
template <typename ReadBmp>
int checkWith(ReadBmp readBmp, const InputFormat& input, const ConvertOptions& options, Image& image,
              bool& needsTrueColourCopy, Reporter& report) {
  needsTrueColourCopy = false;
  const FormatRow* format = formatInfo(options.format);
  if (format == nullptr) {
    report.cause("", "unknown output format");
    return kResultRefused;
  }
  if (!input.isBmp) {
    /* Palette formats take their table from a BMP's palette; the other
       formats have none. */
    if (format->paletteEntries != 0) {
      report.notice(Notice::kNotSameBitCount, 0);
      return kResultRefused;
    }
    needsTrueColourCopy = true;
    return kResultOk;
  }
  /* Only the palette formats convert from the decoded pixels; the others need
     the headers and palette size alone. */
  const BmpPixels pixels = format->paletteEntries != 0 ? BmpPixels::kDecode : BmpPixels::kCheckOnly;
  if (readBmp(pixels) < 0) {
    report.notice(Notice::kCannotReadImage, 0);
    return kResultRefused;
  }
  const int32_t paletteCount = image.indexed->paletteCount;
  if (format->paletteEntries != 0 && format->paletteEntries != paletteCount) {
    report.notice(Notice::kNotSameBitCount, 0);
    return kResultRefused;
  }
  if (format->paletteEntries == 0) image.indexed.reset();
  needsTrueColourCopy = paletteCount != 0;
  return kResultOk;
}

/* The header of a true-colour BMP, checked against the stream's length. */
int readTrueColourHeader(FILE* stream, const char* name, const ConvertOptions& options, Image& image,
                         Reporter& report) {
  image.name = name;
  image.geometry = {options.format, options.forcedWidth, options.strideAlign, 0, 0, 0, 0};
  presetSourceBitmapInfo(image.info);
  std::rewind(stream);
  const SourceHeaderResult header = readSourceBitmapHeader(image.geometry, stream, image.info);
  if (header.shortInfoSize >= 0) {
    report.notice(Notice::kShortInfoHeader, static_cast<int>(header.shortInfoSize));
  } else if (header.code == kMsgUnsupportedImageFormat || header.code == kMsgCompressedImage) {
    report.notice(Notice::kMessage, header.code);
  }
  if (header.code == kResultRefused) report.cause(name, "the image's rows are too large");
  if (header.code != kResultOk) return header.code;

  /* A declared size beyond the real file is a short read; finding it out
     first keeps a 100-byte file from allocating gigabytes. */
  if (streamLength(stream) < image.info.fileSize) {
    report.cause(name, "the file is shorter than its header's bfSize");
    report.notice(Notice::kMessage, kMsgCannotReadStream);
    return kMsgCannotReadStream;
  }
  return kResultOk;
}

/* The depth of an image whose bytes are in. */
int checkDepth(const Image& image, Reporter& report) {
  const int16_t bits = image.info.bitCount;
  if (bits != 32 && bits != 24 && bits != 8 && bits != 4 && bits != 1) {
    report.notice(Notice::kColourDepth, bits);
    return kResultBadBitCount;
  }
  return kResultOk;
}

/* The header, the whole bytes and the depth of a true-colour BMP; its rows
   are viewed where they lie in the file's bytes. */
int readTrueColourStream(FILE* stream, const char* name, const ConvertOptions& options,
                         Image& image, Reporter& report) {
  const int code = readTrueColourHeader(stream, name, options, image, report);
  if (code != kResultOk) return code;
  const uint32_t fileSize = image.info.fileSize;
  ByteBuffer bytes;
  if (allocateBuffer(bytes, fileSize) != kResultOk) {
    report.notice(Notice::kMessage, kMsgAllocationFailed);
    return kMsgAllocationFailed;
  }
  std::rewind(stream);
  if (std::fread(bytes.get(), 1, fileSize, stream) != fileSize) {
    report.cause(name, std::ferror(stream) ? std::strerror(errno) : "file ended early");
    report.notice(Notice::kMessage, kMsgCannotReadStream);
    return kMsgCannotReadStream;
  }
  const SourceBitmapInfo& info = image.info;
  const uint32_t pixelOffset = std::min(info.pixelOffset, fileSize);
  image.bmpHeader.assign(bytes.get(), bytes.get() + pixelOffset);
  image.raster = Raster{};
  viewBottomUp(image.raster, bytes.get() + pixelOffset, fileSize - pixelOffset, info.width, info.height,
               info.bitCount, info.stride);
  image.raster.storage = std::move(bytes);
  return checkDepth(image, report);
}

}  // namespace

int layOutDecoded(const char* name, const ConvertOptions& options, Image& image, Reporter& report) {
  image.name = name;
  image.geometry = {options.format, options.forcedWidth, options.strideAlign, 0, 0, 0, 0};
  const Raster& raster = image.raster;
  SourceBitmapInfo& info = image.info;
  presetSourceBitmapInfo(info);
  const uint64_t stride = static_cast<uint64_t>(raster.stride < 0 ? -raster.stride : raster.stride);
  info.pixelOffset = static_cast<uint32_t>(image.bmpHeader.size());
  info.fileSize = static_cast<uint32_t>(info.pixelOffset + stride * static_cast<uint64_t>(raster.height));
  info.width = raster.width;
  info.height = raster.height;
  info.stride = static_cast<int32_t>(stride);
  info.bottomUp = 1;
  info.bitCount = static_cast<int16_t>(raster.bitsPerPixel);
  const int code = layOutRowGeometry(image.geometry, raster.width);
  if (code == kResultRefused) report.cause(name, "the image's rows are too large");
  if (code != kResultOk) return code;
  info.valid = 1;
  return checkDepth(image, report);
}

namespace {

/* A PNG (decoded under pngAccept, which may take files the batch run
   refuses), a JPEG or an indexed BMP decoded into the image's raster, with
   the header of the true-colour BMP the batch run writes beside it. */
int decodeCopyStream(FILE* stream, const char* name, const InputFormat& input, const ConvertOptions& options,
                     Image& image) {
  return input.decode(image.raster, image.bmpHeader, stream, name, options.pngAccept);
}

int decodeStream(FILE* stream, const char* name, const InputFormat& input, const ConvertOptions& options,
                 Image& image, Reporter& report) {
  CauseCapture capture(report);
  bool needsCopy = false;
  const auto readBmp = [&](BmpPixels pixels) {
    return readBmpStream(stream, name, image.indexed, pixels);
  };
  int code = checkWith(readBmp, input, options, image, needsCopy, report);
  if (code != kResultOk) return code;
  std::rewind(stream);
  if (!needsCopy) return readTrueColourStream(stream, name, options, image, report);
  code = decodeCopyStream(stream, name, input, options, image);
  return code == kResultOk ? layOutDecoded(name, options, image, report) : code;
}

}  // namespace

int checkInput(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image,
               bool& needsTrueColourCopy, Reporter& report) {
  CauseCapture capture(report);
  const auto readBmp = [&](BmpPixels pixels) { return readBmpImage(path, image.indexed, pixels); };
  return checkWith(readBmp, input, options, image, needsTrueColourCopy, report);
}

int readTrueColourBmp(const char* path, const ConvertOptions& options, Image& image,
                      Reporter& report) {
  CauseCapture capture(report);
  std::string cause;
  const FilePtr stream = openRegularFile(path, cause);
  if (!stream) {
    report.cause(path, cause.c_str());
    report.notice(Notice::kMessage, kMsgCannotOpenInput);
    return kMsgCannotOpenInput;
  }
  return readTrueColourStream(stream.get(), path, options, image, report);
}

int decodeCopy(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image,
               Reporter& report) {
  CauseCapture capture(report);
  std::string cause;
  bool notRegular = false;
  const FilePtr stream = openRegularFile(path, cause, true, &notRegular);
  if (!stream) {
    report.cause(path, cause.c_str());
    return notRegular ? kResultRefused : kResultFileError;
  }
  return decodeCopyStream(stream.get(), path, input, options, image);
}

int decodeFile(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image,
               Reporter& report) {
  std::string cause;
  bool notRegular = false;
  const FilePtr stream = openRegularFile(path, cause, true, &notRegular);
  if (!stream) {
    report.cause(path, cause.c_str());
    return notRegular ? kResultRefused : kResultFileError;
  }
  return decodeStream(stream.get(), path, input, options, image, report);
}

int decodeBuffer(std::span<const uint8_t> data, const char* name, const InputFormat& input,
                 const ConvertOptions& options, Image& image, Reporter& report) {
  if (data.empty()) {
    report.cause(name, "the file is empty");
    if (input.isBmp) report.notice(Notice::kCannotReadImage, 0);
    return kResultRefused;
  }
  const FilePtr stream = openMemory(data.data(), data.size());
  if (!stream) {
    report.notice(Notice::kMessage, kMsgAllocationFailed);
    return kMsgAllocationFailed;
  }
  return decodeStream(stream.get(), name, input, options, image, report);
}

}  // namespace core
