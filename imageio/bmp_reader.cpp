/* BMP reader: validates the headers field by field and decodes the rows. */
#include "bmp_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bmp_bitfields.h"
#include "bmp_header.h"
#include "bmp_rle.h"
#include "file_util.h"
#include "messages.h"
#include "output_file.h"

namespace {

constexpr uint32_t kMaxPaletteEntries = 256;

/* The depths of the batch rule, and those pixorant convert adds (16 bits). */
bool isBmpDepth(uint32_t bits, bool everyFile) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32 || (everyFile && bits == 16);
}

/* Pixel rows, the bottom one first, each of which readRow(row, stored)
   fills from the stored row of that number (in the file's order: the
   bottom one unless topDown) and returns the bytes it got of; 32-bit rows
   are not decoded. Bit-field pixels (fields not null) are unpacked into
   the image's 24 bits. A row cut short still sets the pixels whose bytes
   arrived. Packed rows of a top-down file are set in the same order as a
   bottom-up file's, so that the bytes rows share end up alike. The caller
   has checked fileStride against the file's length. */
template <typename ReadRow>
int decodeRows(ReadRow readRow, RasterImage& image, uint64_t fileStride, bool topDown, const BmpBitFields* fields) {
  const uint32_t bits = image.bitsPerPixel;
  if (bits == 32 || fileStride == 0 || image.height == 0) return kBmpOk;
  const int64_t step = bits < 8 ? 8 / bits : 1;      /* pixels per stored unit */
  const size_t pixelBytes = bits == 24 ? 3 : 1;
  const size_t unitBytes = fields != nullptr ? fields->pixelBytes : pixelBytes;
  std::vector<uint8_t> row(fileStride);
  std::vector<uint8_t> unpacked(fields != nullptr ? 3 * static_cast<size_t>(image.width) : 0);
  for (int32_t k = 0; k < image.height; ++k) {
    const int32_t y = image.height - 1 - k;
    const size_t got = readRow(row, topDown ? y : k);
    const size_t whole = std::min<uint64_t>(got / unitBytes, static_cast<uint64_t>(image.width));
    uint8_t* target = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * pixelBytes;
    if (bits == 24) {
      /* Stored (or unpacked) blue, green, red; the image holds red, green, blue. */
      const uint8_t* source = row.data();
      if (fields != nullptr) {
        fields->unpackRow(row.data(), whole, unpacked.data());
        source = unpacked.data();
      }
#pragma GCC unroll 4
      for (const uint8_t* end = source + 3 * whole; source != end; source += 3, target += 3) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
      }
    } else if (bits == 8) {
      std::memcpy(target, row.data(), whole);
    } else {
      /* Packed rows share bytes across row ends; the pixel setter addresses them. */
      size_t i = 0;
      for (int64_t x = 0; x < image.width && i < got; x += step, ++i) {
        setRasterPixel(&image, static_cast<int32_t>(x), y, RasterColor{row[i], 0, 0, 0});
      }
    }
    if (got < row.size()) return kBmpBadPixelData;
  }
  return kBmpOk;
}

/* True when every stored row lies inside the file: decoding them into an
   image of imageBits would read each one whole. 32-bit images are not
   decoded and so not checked. */
bool rowsInFile(uint32_t offBits, uint64_t fileStride, int32_t height, uint32_t imageBits, uint64_t fileLength) {
  if (imageBits == 32 || fileStride == 0 || height == 0) return true;
  return uint64_t{offBits} + fileStride * static_cast<uint64_t>(height) <= fileLength;
}

int decodeBmp(FILE* stream, RasterImagePtr& image, BmpPixels pixels, InputAccept accept, std::string& cause) {
  const bool everyFile = accept == InputAccept::kEveryValidFile;
  std::array<uint8_t, kBmpHeaderBytes> stored{};
  const size_t got = readBmpHeaderBytes(stream, stored);
  const BmpHeader header = parseBmpHeader(std::span(stored.data(), got));
  if (got < sizeof kBmpSignature) {
    cause = std::ferror(stream) ? std::strerror(errno) : "file shorter than 2 bytes";
    return kBmpNoSignature;
  }
  if (!header.hasSignature()) {
    cause = "no \"BM\" signature";
    return kBmpBadHeader;
  }
  if (got < kBmpFileHeaderBytes + kBmpInfoSizeBytes) {
    cause = "file header cut short";
    return kBmpBadHeader;
  }
  if (everyFile ? bmpInfoLayoutBytes(header.infoSize) == 0 : header.infoSize != kBmpInfoBytes && !header.isCore()) {
    cause = "information header size " + std::to_string(header.infoSize) +
            (everyFile ? " is neither 12 nor 40 or more" : " is neither 40 nor 12");
    return kBmpBadHeader;
  }
  if (got < header.headerBytes()) {
    cause = "information header cut short";
    return kBmpBadHeader;
  }
  const int32_t width = header.width;
  const uint32_t bits = header.bitCount;
  const bool runLength = everyFile && header.runLength();
  const bool bitFields = everyFile && header.bitFields();
  if (!isBmpDepth(bits, everyFile)) {
    cause = "bit count " + std::to_string(bits) +
            (everyFile ? " is not 1, 4, 8, 16, 24 or 32" : " is not 1, 4, 8, 24 or 32");
    return kBmpBadBitCount;
  }
  if (header.compression != kBmpUncompressed && !runLength && !bitFields) {
    cause = "compressed pixel data (biCompression " + std::to_string(header.compression) + ")";
    return kBmpBadPixelData;
  }
  if (header.clrUsed > kMaxPaletteEntries) {
    cause = "biClrUsed " + std::to_string(header.clrUsed) + " is above 256";
    return kBmpBadHeader;
  }
  if (header.topDown() && !everyFile) {
    cause = "top-down bitmaps (negative height) are not supported";
    return kBmpUnusableSize;
  }
  if (width < 0) {
    cause = "negative width";
    return kBmpUnusableSize;
  }
  if (header.rows() > INT32_MAX) {
    cause = "height " + std::to_string(header.height) + " is too large";
    return kBmpUnusableSize;
  }
  const int32_t height = static_cast<int32_t>(header.rows());
  BmpBitFields fields;
  if (bitFields) {
    const Result masks = readBmpBitFields(stream, header, fields);
    if (!masks.ok()) {
      cause = masks.cause;
      return kBmpBadHeader;
    }
  }
  /* Rows that could not fit in the file, or runs that would decode into
     more than memory takes, are refused before anything is allocated. */
  const uint64_t fileStride = header.rowStride();
  const uint64_t fileLength = streamLength(stream);
  if (runLength) {
    const Result fits = checkBmpRunLengthSize(header);
    if (!fits.ok()) {
      cause = fits.cause;
      return kBmpUnusableSize;
    }
  } else if (fileStride > fileLength || (height > 0 && fileStride > fileLength / static_cast<uint64_t>(height))) {
    cause = "declared size " + std::to_string(width) + " x " + std::to_string(height) + " does not fit in a file of " +
            std::to_string(fileLength) + " bytes";
    return kBmpUnusableSize;
  }
  const bool decode = pixels == BmpPixels::kDecode;
  /* Bit-field pixels make an image of the depth they decode to. */
  const uint32_t imageBits = bitFields ? fields.decodedBits() : bits;
  image = createRasterImage(width, height, imageBits, decode);
  if (!image) {
    cause = "no memory for an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return kBmpUnusableSize;
  }

  image->paletteCount = static_cast<int32_t>(header.paletteCount());
  image->plainLayout = header.infoSize == kBmpInfoBytes && header.compression == kBmpUncompressed &&
                       !header.topDown() && !bitFields;
  /* The table follows the information header, whatever its size. */
  if (everyFile && std::fseek(stream, static_cast<long>(header.paletteOffset()), SEEK_SET) != 0) {
    cause = "colour table cannot be read";
    return kBmpBadHeader;
  }
  for (int32_t i = 0; i < image->paletteCount; ++i) {
    const int blue = std::getc(stream);
    const int green = std::getc(stream);
    const int red = std::getc(stream);
    const int reserved = header.isCore() ? 0 : std::getc(stream);
    if (red == EOF || reserved == EOF) {
      cause = "colour table cut short";
      return kBmpBadHeader;
    }
    image->palette[i].blue = blue;
    image->palette[i].green = green;
    image->palette[i].red = red;
  }

  if (runLength) {
    ByteBuffer stored;
    const Result read = readBmpRunLength(stream, header, fileLength, decode ? &stored : nullptr);
    if (!read.ok()) {
      cause = read.cause;
      return read.code == kResultOutOfMemory ? kBmpUnusableSize : kBmpBadPixelData;
    }
    if (decode) {
      const auto copyRow = [&](std::vector<uint8_t>& row, int32_t storedRow) {
        std::memcpy(row.data(), stored.get() + static_cast<size_t>(storedRow) * row.size(), row.size());
        return row.size();
      };
      decodeRows(copyRow, *image, fileStride, header.topDown(), nullptr);
    }
    return kBmpOk;
  }
  /* Bottom-up rows are read in turn; a top-down file's from where each lies. */
  const auto readRow = [&](std::vector<uint8_t>& row, int32_t storedRow) {
    const uint64_t at = header.pixelOffset + static_cast<uint64_t>(storedRow) * fileStride;
    if (header.topDown() && std::fseek(stream, static_cast<long>(at), SEEK_SET) != 0) return size_t{0};
    return std::fread(row.data(), 1, row.size(), stream);
  };
  const bool rowsRead = decode ? std::fseek(stream, static_cast<long>(header.pixelOffset), SEEK_SET) == 0 &&
                                     decodeRows(readRow, *image, fileStride, header.topDown(),
                                                bitFields ? &fields : nullptr) == kBmpOk
                               : rowsInFile(header.pixelOffset, fileStride, height, imageBits, fileLength);
  if (!rowsRead) {
    cause = "pixel data cut short";
    return kBmpBadPixelData;
  }
  return kBmpOk;
}

}  // namespace

Result readBmpImage(const char* path, RasterImagePtr& image, BmpPixels pixels, InputAccept accept) {
  std::unique_ptr<char[]> streamBuffer; /* outlives the stream reading through it */
  FilePtr stream;
  Result opened = openRegularFile(path, stream);
  if (!opened.ok()) return opened.with(kBmpCannotOpen);
  /* Decoded rows are read through a buffer of up to 1 MiB, so that they cost
     a few reads rather than one or two each. */
  if (pixels == BmpPixels::kDecode) {
    const size_t bufferSize = static_cast<size_t>(
        std::clamp<uint64_t>(streamLength(stream.get()), BUFSIZ, uint64_t{1} << 20));
    streamBuffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::setvbuf(stream.get(), streamBuffer.get(), _IOFBF, bufferSize);
  }
  std::string cause;
  const int result = decodeBmp(stream.get(), image, pixels, accept, cause);
  return result == kBmpOk ? Result{} : failure(result, path, cause);
}

Result readBmpStream(FILE* stream, const char* name, RasterImagePtr& image, BmpPixels pixels, InputAccept accept) {
  std::string cause;
  const int result = decodeBmp(stream, image, pixels, accept, cause);
  return result == kBmpOk ? Result{} : failure(result, name, cause);
}
