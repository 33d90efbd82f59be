/* BMP run-length pixel data into uncompressed rows. */
#include "bmp_rle.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "bitmap_file.h"
#include "bytes.h"

namespace {

// Turns RLE8 or RLE4 codes into plain rows of one stored stride each, in the file's order, so that
// the reader can place them as it does uncompressed rows. readBmpRunLength bounds the declared
// size, loads the coded bytes and hands them to a RunLengthDecoder, which walks them once with a
// read position and a pixel position. Each code is checked against the bytes left and the picture
// before it moves either. Without a rows buffer the same walk runs and writes nothing, so both
// modes refuse the same data.
enum : uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };

/* The codes of one file's data, decoded into rows (null: checked only). */
class RunLengthDecoder {
 public:
  RunLengthDecoder(std::span<const uint8_t> data, uint64_t fileOffset, const BmpHeader& header, uint8_t* rows)
      : data_(data),
        fileOffset_(fileOffset),
        nibbles_(header.bitCount == 4),
        width_(static_cast<uint64_t>(header.width)),
        rowPixels_(header.rowStride() * 8 / header.bitCount),
        height_(header.rows()),
        stride_(header.rowStride()),
        rows_(rows) {}

  // Ends only at an end-of-bitmap code or a fault. Pixels that no run reached by then stay zero,
  // and bytes after that code are not looked at.
  Result decode() {
    for (;;) {
      const size_t at = at_;
      if (!has(2)) return fault(at, "the data ends before its end of bitmap");
      const uint8_t count = data_[at_];
      const uint8_t value = data_[at_ + 1];
      at_ += 2;
      if (count > 0) {
        if (!fits(count)) return runFault(at, count);
        // RLE4 alternates the two nibbles, high first: count 3 with value 0x5A gives 5, A, 5.
        for (uint32_t i = 0; i < count; ++i) put(nibbles_ ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
        continue;
      }
      if (value == kEndOfBitmap) return {};
      if (value == kEndOfLine) {
        // y_ may come to equal height_ here, as the last row can have its own end of line. After
        // that only an end of bitmap is accepted.
        if (y_ >= height_) return fault(at, "an end of line after the last row");
        ++y_;
        x_ = 0;
      } else if (value == kDelta) {
        if (!has(2)) return fault(at, "the data ends inside a delta");
        const uint8_t dx = data_[at_];
        const uint8_t dy = data_[at_ + 1];
        at_ += 2;
        if (x_ + dx > rowPixels_ || y_ + dy >= height_) {
          return fault(at, "a delta of " + std::to_string(dx) + " right and " + std::to_string(dy) +
                               " rows on passes the end of the row or of the image");
        }
        x_ += dx;
        y_ += dy;
      } else {
        // Five RLE4 pixels take 3 bytes and are stored in 4; five RLE8 pixels take 5, stored in 6.
        const size_t bytes = nibbles_ ? (value + 1u) / 2 : value;
        const size_t padded = bytes + bytes % 2;  /* the run keeps the codes on even bytes */
        if (!has(padded)) {
          return fault(at, "the data ends inside an absolute run of " + std::to_string(value) + " pixels");
        }
        if (!fits(value)) return runFault(at, value);
        for (uint32_t i = 0; i < value; ++i) {
          const uint8_t byte = data_[at_ + (nibbles_ ? i / 2 : i)];
          put(nibbles_ ? (i % 2 == 0 ? byte >> 4 : byte & 0xF) : byte);
        }
        at_ += padded;
      }
    }
  }

 private:
  // at_ moves only past bytes already checked here, so it never exceeds the size and the
  // subtraction cannot wrap.
  bool has(size_t bytes) const { return data_.size() - at_ >= bytes; }
  bool fits(uint32_t pixels) const { return y_ < height_ && x_ + pixels <= rowPixels_; }

  /* Rows start zero, and runs only move on, so each pixel is set once;
     pixels of the padding are dropped, so that it stays zero. */
  void put(uint32_t index) {
    if (rows_ != nullptr && x_ < width_) {
      uint8_t* row = rows_ + y_ * stride_;
      if (nibbles_) {
        row[x_ / 2] |= static_cast<uint8_t>(x_ % 2 == 0 ? index << 4 : index);
      } else {
        row[x_] = static_cast<uint8_t>(index);
      }
    }
    // Counts dropped and check-only pixels too, since fits() and the delta check rely on x_.
    ++x_;
  }

  Result fault(size_t at, const std::string& what) const {
    const uint64_t byte = fileOffset_ + at;
    Result result = failure(kResultRefused, {}, std::string(nibbles_ ? "RLE4" : "RLE8") + " pixel data at byte " +
                                                    std::to_string(byte) + ": " + what);
    result.offset = static_cast<int64_t>(byte);
    return result;
  }

  Result runFault(size_t at, uint32_t pixels) const {
    if (y_ >= height_) return fault(at, "a run of " + std::to_string(pixels) + " pixels after the last row");
    return fault(at, "a run of " + std::to_string(pixels) + " pixels from pixel " + std::to_string(x_) +
                         " passes the end of its row (" + std::to_string(width_) + " pixels, " +
                         std::to_string(rowPixels_) + " with the padding)");
  }

  std::span<const uint8_t> data_;
  uint64_t fileOffset_;
  bool nibbles_;
  uint64_t width_;
  // In pixels: a 5-pixel RLE4 row has a stride of 4 bytes, so 8. Runs may reach into the padding
  // but not beyond it.
  uint64_t rowPixels_; /* the stored row's, padding included */
  uint64_t height_;
  uint64_t stride_;
  uint8_t* rows_;
  size_t at_ = 0;
  uint64_t x_ = 0;
  uint64_t y_ = 0;
};

}  // namespace

Result checkBmpRunLengthSize(const BmpHeader& header) {
  const uint64_t width = header.width < 0 ? 0 : static_cast<uint64_t>(header.width);
  // Measured as 24-bit rows, the larger decoded form: 5 pixels count as 16 bytes a row. The index
  // rows allocated later are no larger, so this bounds them too.
  if (bytes::roundUp<uint64_t>(3 * width, 4) * header.rows() <= kMaxDecodedImageBytes) return {};
  return failure(kResultRefused, {},
                 "declared size " + std::to_string(header.width) + " x " + std::to_string(header.rows()) +
                     " of run-length pixel data is too large for memory");
}

Result readBmpRunLength(FILE* stream, const BmpHeader& header, uint64_t fileLength, ByteBuffer* rows) {
  const Result fits = checkBmpRunLengthSize(header);
  if (!fits.ok()) return fits;
  // Clamped so that fileLength - start cannot wrap when the offset lies past the end.
  const uint64_t start = std::min<uint64_t>(header.pixelOffset, fileLength);
  // A biSizeImage of 0 means everything up to the end of the file; a larger one than the file
  // holds is cut to what is there.
  const uint64_t length = header.sizeImage != 0 ? std::min<uint64_t>(header.sizeImage, fileLength - start)
                                                : fileLength - start;
  ByteBuffer data;
  if (allocateBuffer(data, static_cast<size_t>(length)) != kResultOk) {
    return failure(kResultOutOfMemory, {}, "out of memory");
  }
  if (std::fseek(stream, static_cast<long>(start), SEEK_SET) != 0 ||
      std::fread(data.get(), 1, static_cast<size_t>(length), stream) != length) {
    return failure(kResultFileError, {}, "run-length pixel data cannot be read");
  }
  uint8_t* target = nullptr;
  if (rows != nullptr) {
    const uint64_t size = header.rowStride() * header.rows();
    if (allocateBuffer(*rows, static_cast<size_t>(size)) != kResultOk) {
      return failure(kResultOutOfMemory, {}, "out of memory");
    }
    target = rows->get();
    // put() ORs RLE4 nibbles into their bytes, and deltas and early line ends skip pixels, so both
    // need zeroed rows.
    std::memset(target, 0, static_cast<size_t>(size));
  }
  return RunLengthDecoder({data.get(), static_cast<size_t>(length)}, start, header, target).decode();
}
