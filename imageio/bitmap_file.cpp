/* BMP files to and from DibImage records, and the true-colour transforms. */
#include "bitmap_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "bmp_bitfields.h"
#include "bmp_header.h"
#include "bmp_rle.h"
#include "bytes.h"
#include "file_util.h"
#include "messages.h"
#include "output_file.h"

// Loading runs through loadFromStream: headers into the record, then the stride, then a colour
// table or bit-field masks, then the pixels, which are turned over or unpacked where the accept
// rule asks for it. Later steps read the header and stride that earlier ones stored in the
// DibImage, so their order is fixed. expandIndexedToRgb24 then swaps indexed rows for 24-bit ones,
// walking the indices with IndexBitReader. On the way out bmpHeadersOf checks the sizes and builds
// the header bytes, for a record or for a raster, and the save functions write them and the rows
// to an OutputFile that takes effect at commit.
static_assert(std::endian::native == std::endian::little,
              "BitmapInfoHeader is read and written as the file's little-endian bytes");

namespace {

// Sizes the stack buffer of readColourTable; an 8-bit index reaches no further either.
constexpr uint32_t kMaxPaletteEntries = 256;

Result fail(const char* path, int code, const std::string& cause) { return failure(code, path, cause); }

// A short read counts as a failure, the end of the file included.
bool readBlock(FILE* stream, void* buffer, size_t size) { return std::fread(buffer, 1, size, stream) == size; }

/* The file and information headers; the record gets the information header,
   a core header as its 40-byte equivalent. */
Result readHeaders(DibImage& dib, FILE* stream, const char* path, BmpHeader& header) {
  // The checks below follow the order of the bytes: the signature is judged once the file header
  // is complete, and the header size once its own field has been read.
  std::array<uint8_t, kBmpHeaderBytes> stored{};
  const size_t got = readBmpHeaderBytes(stream, stored);
  header = parseBmpHeader(std::span(stored.data(), got));
  if (got < kBmpFileHeaderBytes) return fail(path, kResultFileError, "file header cut short");
  if (!header.hasSignature()) return fail(path, kResultRefused, "no \"BM\" signature");
  if (got < kBmpFileHeaderBytes + kBmpInfoSizeBytes) {
    return fail(path, kResultFileError, "information header cut short");
  }
  // Has to come before the length test below, since how many bytes are needed depends on this
  // size.
  if (bmpInfoLayoutBytes(header.infoSize) == 0) {
    return fail(path, kResultRefused, "information header size " + std::to_string(header.infoSize) + " is not supported");
  }
  if (got < header.headerBytes()) {
    return fail(path, kResultFileError, header.isCore() ? "core header cut short" : "information header cut short");
  }
  // biSize becomes 40 whatever the file's header size was. What the record cannot hold, such as
  // the pixel offset and the place of the colour table, stays in the parsed header, which the
  // later steps get as well.
  dib.header = BitmapInfoHeader{kBmpInfoBytes,          header.width,         header.height,
                                header.planes,          header.bitCount,      header.compression,
                                header.sizeImage,       header.xPelsPerMeter, header.yPelsPerMeter,
                                header.clrUsed,         header.clrImportant};
  return {};
}

/* Colour table of an indexed file, stored in the record as 4-byte entries. */
Result readColourTable(DibImage& dib, FILE* stream, const char* path, const BmpHeader& header, uint64_t fileLength) {
  const uint32_t count = header.paletteCount();
  // This limit must hold before the read below, which fills a buffer of 256 x 4 bytes.
  if (count > kMaxPaletteEntries) {
    return fail(path, kResultRefused, "colour table of " + std::to_string(count) + " entries is above 256");
  }
  const uint32_t entryBytes = header.paletteEntryBytes();
  const uint64_t tableStart = header.paletteOffset();
  // Summed in 64 bits, so a large offset cannot wrap round and pass.
  if (tableStart + uint64_t{count} * entryBytes > fileLength) {
    return fail(path, kResultRefused, "colour table runs past the end of the file");
  }
  uint8_t stored[kMaxPaletteEntries * 4];
  if (std::fseek(stream, static_cast<long>(tableStart), SEEK_SET) != 0 || !readBlock(stream, stored, count * entryBytes)) {
    return fail(path, kResultFileError, "colour table cannot be read");
  }
  try {
    dib.palette.assign(size_t{count} * 4, 0);
  } catch (const std::bad_alloc&) {
    return fail(path, kResultOutOfMemory, "out of memory");
  }
  // Three colour bytes are copied per entry and the fourth stays 0 from the assign. With 3-byte
  // entries, entry 2 comes from stored byte 6 and goes to palette byte 8.
  for (uint32_t i = 0; i < count; ++i) std::memcpy(dib.palette.data() + 4 * i, stored + entryBytes * i, 3);
  return {};
}

/* The uncompressed rows of a file, size bytes of them at pixelOffset. */
Result loadRows(DibImage& dib, FILE* stream, const char* path, uint32_t pixelOffset, uint64_t size,
                uint64_t fileLength) {
  const BitmapInfoHeader& header = dib.header;
  // A biSizeImage of 0 is legal for uncompressed rows and means "not stated"; any other value must
  // match exactly.
  if (header.biSizeImage != 0 && header.biSizeImage != size) {
    return fail(path, kResultBadSizeImage,
                "biSizeImage " + std::to_string(header.biSizeImage) + " is not rows x stride " + std::to_string(size));
  }
  // From here on biSizeImage is the true length of the buffer, which expandIndexedToRgb24 and
  // bmpHeadersOf rely on. The cast loses nothing: loadFromStream has already found that size fits
  // 32 bits.
  dib.header.biSizeImage = static_cast<uint32_t>(size);
  // Tested before the allocation, so a short file whose header claims a huge picture costs no
  // memory.
  if (uint64_t{pixelOffset} + size > fileLength) {
    return fail(path, kResultFileError, "pixel data runs past the end of the file");
  }
  if (allocateBuffer(dib.pixels, size) != kResultOk) return fail(path, kResultOutOfMemory, "out of memory");
  if (std::fseek(stream, static_cast<long>(pixelOffset), SEEK_SET) != 0 ||
      !readBlock(stream, dib.pixels.get(), size)) {
    return fail(path, kResultFileError, "pixel data cannot be read");
  }
  return {};
}

/* A top-down record's rows swapped into the bottom-up order of every other one. */
void turnOver(DibImage& dib) {
  const size_t stride = static_cast<size_t>(dib.stride);
  const size_t rows = static_cast<size_t>(bmpRows(dib.header.biHeight));
  uint8_t* pixels = dib.pixels.get();
  // Works in place from both ends. With 5 rows it swaps 0 with 4 and 1 with 3, and row 2 stays.
  // There must be at least one row, or rows - 1 would wrap; loadFromStream has refused a height of
  // 0 by then.
  for (size_t low = 0, high = rows - 1; low < high; ++low, --high) {
    std::swap_ranges(pixels + low * stride, pixels + (low + 1) * stride, pixels + high * stride);
  }
  // The positive height is what marks the rows as bottom-up for later readers of the record.
  dib.header.biHeight = static_cast<int32_t>(rows);
}

/* The run-length data of a file into the record's uncompressed rows. */
Result loadRunLength(DibImage& dib, FILE* stream, const char* path, const BmpHeader& parsed, uint64_t fileLength) {
  // The decoder is given no path, so its failure is built again here with the file's name.
  const Result decoded = readBmpRunLength(stream, parsed, fileLength, &dib.pixels);
  if (!decoded.ok()) {
    Result result = fail(path, decoded.code, decoded.cause);
    // fail() takes no offset, so the decoder's has to be carried over by hand.
    result.offset = decoded.offset;
    return result;
  }
  // The header now describes the decoded rows rather than the stored data. dib.stride needs no
  // change, as loadFromStream worked it out from width and depth.
  dib.header.biCompression = kBmpUncompressed;
  dib.header.biSizeImage = static_cast<uint32_t>(parsed.rowStride() * parsed.rows());
  return {};
}

/* A record of bit-field pixels rewritten as 24-bit rows, or 32-bit ones
   with the alpha of the fields. */
Result unpackBitFields(DibImage& dib, const BmpBitFields& fields, const char* path) {
  const uint32_t bits = fields.decodedBits();
  const auto width = static_cast<uint64_t>(dib.header.biWidth);
  const uint64_t rows = bmpRows(dib.header.biHeight);
  // Five pixels of 24 bits take 15 bytes, so the stride is 16 and one byte is padding.
  const uint64_t stride = bytes::roundUp<uint64_t>(width * (bits / 8), 4);
  const uint64_t size = rows * stride;
  // The check made on loading does not cover this: 16-bit pixels grow by half or to double their
  // size.
  if (!bytes::fitsInt32(stride) || !bytes::fitsInt32(size)) {
    return fail(path, kResultRefused, "the decoded image is too large");
  }
  // A second buffer is needed because the new rows can be longer than the old ones, which are
  // still being read.
  ByteBuffer unpacked;
  if (allocateBuffer(unpacked, size) != kResultOk) return fail(path, kResultOutOfMemory, "out of memory");
  const size_t rowBytes = static_cast<size_t>(width * (bits / 8));
  for (uint64_t row = 0; row < rows; ++row) {
    uint8_t* out = unpacked.get() + row * stride;
    fields.unpackRow(dib.pixels.get() + row * static_cast<uint64_t>(dib.stride), static_cast<size_t>(width), out);
    // unpackRow writes pixels alone, so the padding is cleared here.
    std::memset(out + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
  }
  dib.header.biBitCount = static_cast<uint16_t>(bits);
  dib.header.biCompression = kBmpUncompressed;
  dib.header.biSizeImage = static_cast<uint32_t>(size);
  dib.stride = static_cast<int32_t>(stride);
  // The old rows are released here, after their last use. A refusal further up leaves the record
  // as it was loaded.
  dib.pixels = std::move(unpacked);
  return {};
}

// A failure can leave the record partly filled; both callers drop its pixels then.
Result loadFromStream(DibImage& dib, FILE* stream, const char* path, InputAccept accept) {
  BmpHeader parsed{};
  Result result = readHeaders(dib, stream, path, parsed);
  if (!result.ok()) return result;
  // Under the batch rule both flags below stay false, so nothing is decoded, unpacked or turned
  // over, and the record may keep a negative height.
  const bool everyFile = accept == InputAccept::kEveryValidFile;
  const bool runLength = everyFile && parsed.runLength();
  const bool bitFields = everyFile && parsed.bitFields();
  if (everyFile && parsed.compression != kBmpUncompressed && !runLength && !bitFields) {
    return fail(path, kResultRefused, "compressed pixel data (biCompression " + std::to_string(parsed.compression) + ")");
  }

  const BitmapInfoHeader& header = dib.header;
  const uint32_t bits = header.biBitCount;
  // Has to precede the cast to an unsigned width, which would turn a negative number into a huge
  // one.
  if (header.biWidth < 0) return fail(path, kResultRefused, "negative width");
  /* A picture without pixels has nothing to convert, and its row count alone
     would drive every later loop. */
  if (header.biWidth == 0 || header.biHeight == 0) return fail(path, kResultRefused, "the image has no pixels");
  const uint64_t width = static_cast<uint64_t>(header.biWidth);
  /* Pixels above 8 bits take whole bytes each. */
  const uint64_t stride = bytes::roundUp<uint64_t>(bits < 8 ? (bits * width + 7) / 8 : ((bits + 7) / 8) * width, 4);
  if (!bytes::fitsInt32(stride)) return fail(path, kResultRefused, "width " + std::to_string(width) + " is too large");
  // loadRunLength, turnOver and unpackBitFields depend on this value or on the width and depth
  // behind it, so it is stored before the pixels are read.
  dib.stride = static_cast<int32_t>(stride);

  const uint64_t fileLength = streamLength(stream);
  BmpBitFields fields;
  if (bitFields) {
    const Result masks = readBmpBitFields(stream, parsed, fields);
    if (!masks.ok()) return fail(path, masks.code, masks.cause);
  } else if (bits <= 8) {
    // Files above 8 bits skip this and keep an empty palette, which expandIndexedToRgb24 takes as
    // the sign of a true-colour record.
    result = readColourTable(dib, stream, path, parsed, fileLength);
    if (!result.ok()) return result;
  }

  // The stride is below 2^31 here and the rows number at most 2^31, so the 64-bit product cannot
  // overflow.
  const uint64_t size = bmpRows(header.biHeight) * stride;
  if (runLength) {
    /* The run-length size check (well below INT32_MAX) comes first. */
    result = loadRunLength(dib, stream, path, parsed, fileLength);
  } else if (!bytes::fitsInt32(size)) {
    return fail(path, kResultRefused, "pixel data size overflows");
  } else {
    result = loadRows(dib, stream, path, parsed.pixelOffset, size, fileLength);
  }
  // Rows are turned at their stored stride, before unpacking replaces both buffer and stride.
  if (result.ok() && everyFile && parsed.topDown()) turnOver(dib);
  if (result.ok() && bitFields) result = unpackBitFields(dib, fields, path);
  return result;
}

/* A refusal of the transform, which knows no file. */
Result refuse(const char* text) { return failure(kResultRefused, {}, text); }

/* The input itself for files with a colour table: load, then expand an
   indexed image through it. A true-colour file may carry a table too; the
   copy has none either way, so it counts no colours. */
Result expandWithoutTable(DibImage& dib, const char* path, SourcePalette* kept) {
  const Result expanded = expandIndexedToRgb24(dib, 24, kept);
  if (!expanded.ok()) return failure(expanded.code, path, expanded.cause);
  // An expansion has already cleared both counts, but a record without a palette returns early
  // from it with the file's numbers still in place.
  dib.header.biClrUsed = 0;
  dib.header.biClrImportant = 0;
  return {};
}

}  // namespace

// Call once per image, before beginRow, which starts from resetShift. For 4-bit indices the shift
// starts at 4 and the mask is 15; for 8-bit ones they are 0 and 255.
int IndexBitReader::beginIndices(int bits) {
  shift = resetShift = 8 - bits;
  mask = 255u >> (8 - bits);
  step = bits;
  current = rowEnd = nullptr;
  return 0;
}

// Rows start on a byte boundary, while the last index of the previous row may have ended inside a
// byte. Three 4-bit indices leave the shift at 0, and without the reset the next row would begin
// with its second index.
int IndexBitReader::beginRow(const uint8_t* rowBegin, const uint8_t* end) {
  shift = resetShift;
  current = rowBegin;
  rowEnd = end;
  return 0;
}

// Takes the index at the current shift and moves on to the next byte once the shift falls below 0.
// For 2-bit indices the byte 0x1B is read at shifts 6, 4, 2 and 0, giving 0, 1, 2 and 3.
int IndexBitReader::nextIndex(uint32_t& index) {
  index = (static_cast<uint32_t>(*current) >> shift) & mask;
  shift -= step;
  if (shift < 0) {
    ++current;
    shift = resetShift;
  }
  return 0;
}

// The stream is left open for the caller. After a failure the header fields may still be filled,
// so test the result and not the record.
Result loadBmpStream(DibImage& dib, FILE* stream, const char* name, InputAccept accept) {
  Result result = loadFromStream(dib, stream, name, accept);
  if (!result.ok()) dib.pixels.reset();
  return result;
}

Result loadBmpFile(DibImage& dib, const char* path, InputAccept accept) {
  FilePtr stream;
  Result result = openRegularFile(path, stream);
  if (!result.ok()) return result;
  result = loadFromStream(dib, stream.get(), path, accept);
  // A code that changes on closing means that the close itself failed; an unchanged one leaves an
  // earlier failure with its own cause.
  if (closeFileKeepCode(stream, result.code) != result.code) result = fail(path, kResultFileError, "close failed");
  if (!result.ok()) dib.pixels.reset();
  return result;
}

// Builds the rows, and the kept indices, in local buffers and hands them over after the last pixel
// has passed its check. A refusal therefore leaves dib and kept as they were.
Result expandIndexedToRgb24(DibImage& dib, int targetBits, SourcePalette* kept) {
  if (targetBits != 24) return refuse("only 24-bit expansion is supported");
  // Comes before the depth test, so that 24- and 32-bit records pass through instead of being
  // refused.
  if (dib.palette.empty()) return {};
  const uint32_t bits = dib.header.biBitCount;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return refuse("indexed depth is not 1, 2, 4 or 8 bits");
  if (dib.header.biWidth < 0 || dib.stride < 0) {
    return refuse("inconsistent indexed record");
  }
  if (dib.header.biWidth == 0 || dib.header.biHeight == 0) return refuse("the image has no pixels");
  const uint64_t width = static_cast<uint64_t>(dib.header.biWidth);
  const uint64_t rows = bmpRows(dib.header.biHeight);
  // biSizeImage stands for the length of the buffer here. Ten 4-bit pixels need 5 bytes, which a
  // stride of 8 holds.
  const uint64_t stride = static_cast<uint64_t>(dib.stride);
  /* Every index of every row must lie inside the pixel buffer. */
  if ((width * bits + 7) / 8 > stride || rows * stride > dib.header.biSizeImage ||
      (rows * stride > 0 && dib.pixels == nullptr)) {
    return refuse("pixel rows shorter than the declared width");
  }
  const uint64_t newStride = bytes::roundUp<uint64_t>(width * 3, 4);
  const uint64_t newSize = rows * newStride;
  // Needed although the indexed image passed the same test: 1-bit rows grow about 24 times.
  if (!bytes::fitsInt32(newStride) || !bytes::fitsInt32(newSize)) return refuse("expanded image is too large");
  ByteBuffer expanded;
  if (allocateBuffer(expanded, newSize) != kResultOk) return failure(kResultOutOfMemory, {}, "out of memory");
  SourcePalette source;
  if (kept != nullptr) {
    try {
      source.entries.resize(static_cast<size_t>(dib.paletteCount()));
      source.indices.resize(static_cast<size_t>(width * rows));
    } catch (const std::bad_alloc&) {
      return failure(kResultOutOfMemory, {}, "out of memory");
    }
    for (size_t i = 0; i < source.entries.size(); ++i) {
      const uint8_t* entry = dib.palette.data() + 4 * i;
      // Colour table bytes lie in the order blue, green, red, and a kept entry takes them
      // reversed; 255 makes it opaque.
      source.entries[i] = {entry[2], entry[1], entry[0], 255};
    }
  }

  IndexBitReader reader{};
  reader.beginIndices(static_cast<int>(bits));
  // With 3 rows and a positive height, stored row 0 fills kept row 2; with a negative height it
  // fills kept row 0.
  for (uint64_t row = 0; row < rows; ++row) {
    const uint8_t* stored = dib.pixels.get() + row * stride;
    uint8_t* out = expanded.get() + row * newStride;
    /* The kept indices run top-down; the record's rows bottom-up unless its height is negative. */
    uint8_t* keptRow = kept == nullptr
                           ? nullptr
                           : source.indices.data() + (dib.header.biHeight > 0 ? rows - 1 - row : row) * width;
    reader.beginRow(stored, stored + stride);
    // The padding is set because saveBmpFile writes whole strides, padding included.
    std::memset(out + width * 3, 0, newStride - width * 3);
    for (uint64_t x = 0; x < width; ++x) {
      uint32_t index = 0;
      reader.nextIndex(index);
      // Tables may be shorter than the depth allows: with 10 entries, a 4-bit index of 12 would
      // read past the palette.
      if (index >= static_cast<uint32_t>(dib.paletteCount())) {
        return refuse("a pixel index lies past the colour table");
      }
      // No reordering is needed, as 24-bit BMP pixels have the same blue, green, red order as the
      // table.
      std::memcpy(out + 3 * x, dib.palette.data() + 4 * index, 3);
      if (keptRow != nullptr) keptRow[x] = static_cast<uint8_t>(index);
    }
  }
  if (kept != nullptr) *kept = std::move(source);

  dib.header.biBitCount = 24;
  dib.header.biCompression = 0;
  dib.header.biSizeImage = static_cast<uint32_t>(newSize);
  dib.header.biClrUsed = 0;
  dib.header.biClrImportant = 0;
  dib.stride = static_cast<int32_t>(newStride);
  // An empty palette marks the record as true-colour, so a second call returns it unchanged.
  dib.palette.clear();
  dib.pixels = std::move(expanded);
  return {};
}

namespace {

/* The file's headers up to the pixel offset (the gap to an aligned offset
   stays zero) for rows of `stride` bytes, and the byte count of the rows
   that follow. */
int bmpHeadersOf(const BitmapInfoHeader& info, uint32_t offsetAlign, int64_t stride, bool hasPixels,
                 std::vector<uint8_t>& headers, uint64_t& pixelBytes, std::string& cause) {
  const uint32_t bits = info.biBitCount;
  if (bits != 24 && bits != 32) {
    cause = "only 24- and 32-bit bitmaps are written, not " + std::to_string(bits);
    return kResultRefused;
  }
  // A negative stride counts as 0 here, since casting it would give a huge number; the next test
  // refuses it.
  const uint64_t size = bmpRows(info.biHeight) * static_cast<uint64_t>(stride < 0 ? 0 : stride);
  if (stride < 0 || size > info.biSizeImage || (size > 0 && !hasPixels)) {
    cause = "pixel buffer shorter than rows x stride";
    return kResultRefused;
  }
  // The headers take 14 + 40 = 54 bytes. An alignment of 16 puts the pixels at 64, while 0 or 1
  // leaves them at 54.
  const uint64_t offBits = bytes::roundUp<uint64_t>(kBmpHeaderBytes, offsetAlign > 0 ? offsetAlign : 1);
  // The file header holds the total length in an unsigned 32-bit field, so headers and rows must
  // fit it together.
  if (!bytes::fitsUint32(offBits + size)) {
    cause = "bitmap too large for its file header";
    return kResultRefused;
  }
  headers.assign(static_cast<size_t>(offBits), 0);
  uint8_t* at = headers.data();
  // put16 returns the place after the signature, so the file length lands at byte 2. The reserved
  // bytes 6 to 9 keep the zeros of the assign.
  bytes::put32(bytes::put16(at, kBmpSignature), static_cast<uint32_t>(offBits + size));
  bytes::put32(at + 10, static_cast<uint32_t>(offBits));
  // A plain copy gives the file's byte order because of the little-endian assertion at the top.
  std::memcpy(at + kBmpFileHeaderBytes, &info, sizeof info);
  pixelBytes = size;
  return kResultOk;
}

int bmpHeadersOf(const DibImage& dib, std::vector<uint8_t>& headers, uint64_t& pixelBytes, std::string& cause) {
  return bmpHeadersOf(dib.header, dib.offsetAlign, dib.stride, dib.pixels != nullptr, headers, pixelBytes, cause);
}

/* The bytes a row of the raster takes in its file: its stride. */
uint64_t rowBytesOf(const Raster& raster) {
  // A view whose rows run backwards through memory has a negative stride; the file needs the
  // magnitude.
  return static_cast<uint64_t>(raster.stride < 0 ? -raster.stride : raster.stride);
}

/* The information header a decoded raster's file carries: its size and
   depth, nothing else. */
BitmapInfoHeader infoHeaderOf(const Raster& raster) {
  // Zeroed fields give an uncompressed bitmap without colour counts or resolution.
  BitmapInfoHeader info{};
  info.biSize = kBmpInfoBytes;
  info.biWidth = raster.width;
  // A positive height declares bottom-up rows, the order in which saveBmpCopy writes them.
  info.biHeight = raster.height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<uint16_t>(raster.bitsPerPixel);
  // A product above 32 bits is cut here, but bmpHeadersOf multiplies again in 64 bits and refuses
  // it: 65536 rows of 65536 bytes give 0 here and 2^32 there.
  info.biSizeImage = static_cast<uint32_t>(static_cast<uint64_t>(raster.height) * rowBytesOf(raster));
  return info;
}

bool writeAll(FILE* stream, const void* data, size_t size) {
  // An empty block succeeds without a call to fwrite, so its pointer may be null.
  return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

}  // namespace

Result bmpHeaderOf(const Raster& raster, std::vector<uint8_t>& header) {
  uint64_t pixelBytes = 0;
  std::string cause;
  const int code = bmpHeadersOf(infoHeaderOf(raster), 1, static_cast<int64_t>(rowBytesOf(raster)),
                                raster.top != nullptr, header, pixelBytes, cause);
  return code == kResultOk ? Result{} : failure(code, {}, cause);
}

Result decodeIndexedTrueColour(Raster& raster, std::vector<uint8_t>& header, FILE* stream, const char* name,
                               DecodeRequest request) {
  // Emptied first, so a failed decode does not leave the previous picture behind.
  raster = Raster{};
  DibImage dib;
  SourcePalette kept;
  Result result = loadBmpStream(dib, stream, name, request.accept);
  if (result.ok()) result = expandWithoutTable(dib, name, request.keepIndices ? &kept : nullptr);
  if (!result.ok()) return result;
  uint64_t pixelBytes = 0;
  std::string cause;
  // Must run while dib still owns its pixels, because a record without a buffer is refused.
  const int code = bmpHeadersOf(dib, header, pixelBytes, cause);
  if (code != kResultOk) return failure(code, name, cause);
  // Taken before the move. Ownership passes to the raster but the buffer stays where it is, so the
  // view below can use this address.
  const uint8_t* stored = dib.pixels.get();
  raster.storage = std::move(dib.pixels);
  viewBottomUp(raster, stored, static_cast<size_t>(pixelBytes), dib.header.biWidth,
               static_cast<int32_t>(bmpRows(dib.header.biHeight)), dib.header.biBitCount, dib.stride);
  raster.sourcePalette = std::move(kept);
  return {};
}

Result saveBmpFile(const DibImage& dib, const char* path) {
  std::vector<uint8_t> headers;
  uint64_t pixelBytes = 0;
  std::string cause;
  // Built before the file is opened, so a refused record never reaches the disk.
  const int code = bmpHeadersOf(dib, headers, pixelBytes, cause);
  if (code != kResultOk) return fail(path, code, cause);
  OutputFile file;
  const Result opened = file.open(path);
  if (!opened.ok()) return fail(path, kResultFileError, "cannot create the bitmap: " + opened.cause);
  // Cleared so that a short write which sets no errno is reported as "write failed" and not with
  // the text of some older error.
  errno = 0;
  if (!writeAll(file.stream(), headers.data(), headers.size()) ||
      !writeAll(file.stream(), dib.pixels.get(), static_cast<size_t>(pixelBytes))) {
    return fail(path, kResultFileError,
                std::string("cannot write the bitmap: ") + (errno != 0 ? std::strerror(errno) : "write failed"));
  }
  // The new file takes the old one's place here; the early returns above leave without it.
  const Result committed = file.commit();
  if (!committed.ok()) return fail(path, kResultFileError, "cannot write the bitmap: " + committed.cause);
  return {};
}

// The header must have been built for this very raster, since its size, depth and offset fields
// are written as given.
Result saveBmpCopy(const char* path, std::span<const uint8_t> header, const Raster& raster) {
  const uint64_t rowBytes = rowBytesOf(raster);
  if (raster.height > 0 && raster.top == nullptr) return fail(path, kResultRefused, "the image has no pixels");
  OutputFile file;
  const Result opened = file.open(path);
  if (!opened.ok()) return fail(path, kResultFileError, "cannot create the bitmap: " + opened.cause);
  errno = 0;
  bool written = writeAll(file.stream(), header.data(), header.size());
  /* The file stores the bottom row first. */
  for (int32_t y = raster.height - 1; written && y >= 0; --y) {
    // A whole stride goes out per row, padding included, to match the size in the header. A raster
    // of height 0 writes the header alone.
    written = writeAll(file.stream(), raster.row(y), static_cast<size_t>(rowBytes));
  }
  if (!written) {
    return fail(path, kResultFileError,
                std::string("cannot write the bitmap: ") + (errno != 0 ? std::strerror(errno) : "write failed"));
  }
  const Result committed = file.commit();
  if (!committed.ok()) return fail(path, kResultFileError, "cannot write the bitmap: " + committed.cause);
  return {};
}
