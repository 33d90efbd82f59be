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
Result checkWith(ReadBmp readBmp, const InputFormat& input, const ConvertOptions& options, Image& image,
                 bool& needsTrueColourCopy) {
  needsTrueColourCopy = false;
  const FormatRow* format = formatInfo(options.format);
  if (format == nullptr) return failure(kResultRefused, "", "unknown output format");
  /* Under the batch rule palette formats take their table from a BMP's
     palette of their size; under every other rule they take any image (the
     core keeps, gives or quantises a palette). */
  const bool tableFromBmp = format->paletteEntries != 0 && options.request.accept == InputAccept::kBatchRule;
  if (!input.isBmp) {
    if (tableFromBmp) return Result{}.tell(Notice::kNotSameBitCount).with(kResultRefused);
    needsTrueColourCopy = true;
    return {};
  }
  /* Only the batch rule's palette formats convert from the BMP's decoded
     pixels; the rest need the headers and palette size alone. */
  Result read = readBmp(tableFromBmp ? BmpPixels::kDecode : BmpPixels::kCheckOnly);
  if (read.code < 0) return read.tell(Notice::kCannotReadImage).with(kResultRefused);
  const int32_t paletteCount = image.indexed->paletteCount;
  if (tableFromBmp && format->paletteEntries != paletteCount) {
    return Result{}.tell(Notice::kNotSameBitCount).with(kResultRefused);
  }
  /* The in-place reading takes the batch rule's layout alone; whatever else
     pixorant convert takes decodes through the loader. */
  needsTrueColourCopy = paletteCount != 0 || (options.request.accept == InputAccept::kEveryValidFile &&
                                              !image.indexed->plainLayout);
  if (!tableFromBmp) image.indexed.reset();
  return {};
}

/* The header of a true-colour BMP, checked against the stream's length. */
Result readTrueColourHeader(FILE* stream, const char* name, const ConvertOptions& options, Image& image) {
  image.name = name;
  image.geometry = {options.format, options.forcedWidth, options.strideAlign, 0, 0, 0, 0};
  presetSourceBitmapInfo(image.info);
  std::rewind(stream);
  const SourceHeaderResult header = readSourceBitmapHeader(image.geometry, stream, image.info);
  Result result;
  if (header.shortInfoSize >= 0) {
    result.tell(Notice::kShortInfoHeader, static_cast<int>(header.shortInfoSize));
  } else if (header.code == kMsgUnsupportedImageFormat || header.code == kMsgCompressedImage) {
    result.tell(Notice::kMessage, header.code);
  }
  if (header.code == kResultRefused) result.because(name, "the image's rows are too large");
  if (header.code != kResultOk) return result.with(header.code);

  /* A declared size beyond the real file is a short read; finding it out
     first keeps a 100-byte file from allocating gigabytes. */
  if (streamLength(stream) < image.info.fileSize) {
    return failure(kMsgCannotReadStream, name, "the file is shorter than its header's bfSize")
        .tell(Notice::kMessage, kMsgCannotReadStream);
  }
  return {};
}

/* The depth of an image whose bytes are in. */
Result checkDepth(const Image& image) {
  const int16_t bits = image.info.bitCount;
  if (bits != 32 && bits != 24 && bits != 8 && bits != 4 && bits != 1) {
    return Result{}.tell(Notice::kColourDepth, bits).with(kResultBadBitCount);
  }
  return {};
}

/* The header, the whole bytes and the depth of a true-colour BMP; its rows
   are viewed where they lie in the file's bytes. */
Result readTrueColourStream(FILE* stream, const char* name, const ConvertOptions& options, Image& image) {
  Result header = readTrueColourHeader(stream, name, options, image);
  if (!header.ok()) return header;
  const uint32_t fileSize = image.info.fileSize;
  ByteBuffer bytes;
  if (allocateBuffer(bytes, fileSize) != kResultOk) {
    return Result{}.tell(Notice::kMessage, kMsgAllocationFailed).with(kMsgAllocationFailed);
  }
  std::rewind(stream);
  if (std::fread(bytes.get(), 1, fileSize, stream) != fileSize) {
    return failure(kMsgCannotReadStream, name, std::ferror(stream) ? std::strerror(errno) : "file ended early")
        .tell(Notice::kMessage, kMsgCannotReadStream);
  }
  const SourceBitmapInfo& info = image.info;
  const uint32_t pixelOffset = std::min(info.pixelOffset, fileSize);
  image.bmpHeader.assign(bytes.get(), bytes.get() + pixelOffset);
  image.raster = Raster{};
  viewBottomUp(image.raster, bytes.get() + pixelOffset, fileSize - pixelOffset, info.width, info.height,
               info.bitCount, info.stride);
  image.raster.storage = std::move(bytes);
  return checkDepth(image);
}

}  // namespace

Result layOutDecoded(const char* name, const ConvertOptions& options, Image& image) {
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
  if (code == kResultRefused) return failure(code, name, "the image's rows are too large");
  if (code != kResultOk) return failure(code);
  info.valid = 1;
  return checkDepth(image);
}

namespace {

/* A PNG, a JPEG or a BMP that is not read in place, decoded as
   options.request asks (which may take files the batch run refuses) into
   the image's raster, with the header of the true-colour BMP the batch run
   writes beside it. */
Result decodeCopyStream(FILE* stream, const char* name, const InputFormat& input, const ConvertOptions& options,
                        Image& image) {
  return input.decode(image.raster, image.bmpHeader, stream, name, options.request);
}

Result decodeStream(FILE* stream, const char* name, const InputFormat& input, const ConvertOptions& options,
                    Image& image) {
  bool needsCopy = false;
  const auto readBmp = [&](BmpPixels pixels) {
    return readBmpStream(stream, name, image.indexed, pixels, options.request.accept);
  };
  Result result = checkWith(readBmp, input, options, image, needsCopy);
  if (!result.ok()) return result;
  std::rewind(stream);
  if (!needsCopy) return readTrueColourStream(stream, name, options, image);
  result = decodeCopyStream(stream, name, input, options, image);
  return result.ok() ? layOutDecoded(name, options, image) : result;
}

}  // namespace

Result checkInput(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image,
                  bool& needsTrueColourCopy) {
  const auto readBmp = [&](BmpPixels pixels) { return readBmpImage(path, image.indexed, pixels, options.request.accept); };
  return checkWith(readBmp, input, options, image, needsTrueColourCopy);
}

Result readTrueColourBmp(const char* path, const ConvertOptions& options, Image& image) {
  FilePtr stream;
  Result opened = openRegularFile(path, stream);
  if (!opened.ok()) return opened.with(kMsgCannotOpenInput).tell(Notice::kMessage, kMsgCannotOpenInput);
  return readTrueColourStream(stream.get(), path, options, image);
}

Result decodeCopy(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image) {
  FilePtr stream;
  Result opened = openRegularFile(path, stream);
  if (!opened.ok()) return opened;
  return decodeCopyStream(stream.get(), path, input, options, image);
}

Result decodeFile(const char* path, const InputFormat& input, const ConvertOptions& options, Image& image) {
  FilePtr stream;
  Result opened = openRegularFile(path, stream);
  if (!opened.ok()) return opened;
  return decodeStream(stream.get(), path, input, options, image);
}

Result decodeBuffer(std::span<const uint8_t> data, const char* name, const InputFormat& input,
                    const ConvertOptions& options, Image& image) {
  if (data.empty()) {
    Result empty = failure(kResultRefused, name, "the file is empty");
    if (input.isBmp) empty.tell(Notice::kCannotReadImage);
    return empty;
  }
  const FilePtr stream = openMemory(data.data(), data.size());
  if (!stream) return Result{}.tell(Notice::kMessage, kMsgAllocationFailed).with(kMsgAllocationFailed);
  return decodeStream(stream.get(), name, input, options, image);
}

}  // namespace core
