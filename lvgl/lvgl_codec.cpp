/* LVGL's RLE and LZ4 streams. */
#include "lvgl_codec.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace lvgl {
namespace {

/* A control byte's count: 7 bits. */
constexpr size_t kLongestRun = 127;
/* Runs of this many equal blocks and more are written as repeats. */
constexpr size_t kShortestRepeat = 16;
constexpr uint8_t kLiteralBit = 0x80;
constexpr size_t kLargestBlock = 4;

/* The data as whole blocks, the last one padded with zeros. */
class Blocks {
 public:
  Blocks(std::span<const uint8_t> data, size_t blockBytes)
      : data_(data), bytes_(blockBytes), count_((data.size() + blockBytes - 1) / blockBytes) {
    const size_t full = data.size() / blockBytes * blockBytes;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(full), data.end(), tail_.begin());
  }
  size_t count() const { return count_; }
  /* The last block holds bytes past the data. */
  bool padded() const { return data_.size() % bytes_ != 0; }
  const uint8_t* at(size_t block) const {
    return block + 1 == count_ && padded() ? tail_.data() : data_.data() + block * bytes_;
  }
  bool same(size_t a, size_t b) const { return std::memcmp(at(a), at(b), bytes_) == 0; }
  size_t bytes() const { return bytes_; }

 private:
  std::span<const uint8_t> data_;
  size_t bytes_;
  size_t count_;
  std::array<uint8_t, kLargestBlock> tail_{};
};

/* Equal blocks from first on, at most kLongestRun. */
size_t runFrom(const Blocks& blocks, size_t first) {
  size_t run = 1;
  while (first + run < blocks.count() && run < kLongestRun && blocks.same(first + run, first)) ++run;
  return run;
}

/* The blocks of the literal that starts at first, whose own run is shorter
   than kShortestRepeat: it takes blocks until one begins a run of more than
   kShortestRepeat + 1 equal blocks (that block still joins it, the rest of
   the run is the next repeat), until kLongestRun, or to the end. Shorter
   runs inside it stay literal. */
size_t literalFrom(const Blocks& blocks, size_t first) {
  size_t taken = 0;   /* blocks up to the latest one that differs from the block before it */
  size_t pending = 1; /* blocks after it that equal it; first itself at the start */
  for (size_t block = first + 1; block < blocks.count(); ++block) {
    if (blocks.same(block, block - 1)) {
      if (++pending > kShortestRepeat && taken > 0) return taken;
      continue;
    }
    taken += 1 + pending;
    pending = 0;
    if (taken >= kLongestRun) return kLongestRun;
  }
  return std::min(taken + pending, kLongestRun);
}

void putRepeat(const Blocks& blocks, size_t block, size_t count, std::vector<uint8_t>& stream) {
  stream.push_back(static_cast<uint8_t>(count));
  stream.insert(stream.end(), blocks.at(block), blocks.at(block) + blocks.bytes());
}

void putLiteral(const Blocks& blocks, size_t first, size_t count, std::vector<uint8_t>& stream) {
  stream.push_back(static_cast<uint8_t>(kLiteralBit | count));
  for (size_t block = first; block < first + count; ++block) {
    stream.insert(stream.end(), blocks.at(block), blocks.at(block) + blocks.bytes());
  }
}

Result streamFault(size_t at, const std::string& what) {
  Result result = failure(kResultRefused, {}, what + " at byte " + std::to_string(at) + " of the stream");
  result.offset = static_cast<int64_t>(at);
  return result;
}

}  // namespace

void rleEncode(std::span<const uint8_t> data, size_t blockBytes, std::vector<uint8_t>& stream) {
  const Blocks blocks(data, blockBytes);
  for (size_t block = 0; block < blocks.count();) {
    const size_t run = runFrom(blocks, block);
    if (run < kShortestRepeat) {
      const size_t literal = literalFrom(blocks, block);
      putLiteral(blocks, block, literal, stream);
      block += literal;
      continue;
    }
    if (block + run == blocks.count() && blocks.padded()) {
      /* The padded block as a literal, which the decoder cuts to the data. */
      putRepeat(blocks, block, run - 1, stream);
      putLiteral(blocks, block + run - 1, 1, stream);
    } else {
      putRepeat(blocks, block, run, stream);
    }
    block += run;
  }
}

Result rleDecode(std::span<const uint8_t> stream, size_t blockBytes, size_t size, std::vector<uint8_t>& data) {
  data.resize(size);
  size_t written = 0;
  size_t at = 0;
  while (at < stream.size()) {
    const size_t control = at;
    const uint8_t byte = stream[at++];
    const size_t count = byte & ~kLiteralBit;
    const size_t room = size - written;
    if ((byte & kLiteralBit) != 0) {
      const size_t bytes = count * blockBytes;
      if (stream.size() - at < bytes) {
        return streamFault(control, "a literal of " + std::to_string(count) + " blocks runs past the stream's end");
      }
      /* Only the last block may pass the data's end, by its padding. */
      if (bytes > room && (bytes - room >= blockBytes || at + bytes != stream.size())) {
        return streamFault(control, "a literal runs past the end of the data");
      }
      std::memcpy(data.data() + written, stream.data() + at, std::min(bytes, room));
      written += std::min(bytes, room);
      at += bytes;
      continue;
    }
    if (stream.size() - at < blockBytes) return streamFault(control, "a repeat's block runs past the stream's end");
    if (count * blockBytes > room) {
      return streamFault(control, "a repeat runs past the end of the data (LVGL would leave its last block out)");
    }
    for (size_t copy = 0; copy < count; ++copy, written += blockBytes) {
      std::memcpy(data.data() + written, stream.data() + at, blockBytes);
    }
    at += blockBytes;
  }
  if (written != size) {
    return failure(kResultRefused, {},
                   "the stream holds " + std::to_string(written) + " bytes of data, not " + std::to_string(size));
  }
  return {};
}

Result lz4Encode(std::span<const uint8_t> data, std::vector<uint8_t>& stream) {
  if (data.size() > LZ4_MAX_INPUT_SIZE) {
    return failure(kResultRefused, {},
                   std::to_string(data.size()) + " bytes of data are more than an LZ4 block takes (" +
                       std::to_string(LZ4_MAX_INPUT_SIZE) + ")");
  }
  const int size = static_cast<int>(data.size());
  const size_t start = stream.size();
  stream.resize(start + static_cast<size_t>(LZ4_compressBound(size)));
  const int written = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()),
                                      reinterpret_cast<char*>(stream.data() + start), size, LZ4_compressBound(size),
                                      LZ4HC_CLEVEL_DEFAULT);
  stream.resize(start + static_cast<size_t>(std::max(written, 0)));
  if (written <= 0 && size > 0) return failure(kResultRefused, {}, "LZ4 compression failed");
  return {};
}

Result lz4Decode(std::span<const uint8_t> stream, size_t size, std::vector<uint8_t>& data) {
  if (size > LZ4_MAX_INPUT_SIZE || stream.size() > static_cast<size_t>(LZ4_compressBound(LZ4_MAX_INPUT_SIZE))) {
    return failure(kResultRefused, {}, "the sizes are larger than an LZ4 block holds");
  }
  data.resize(size);
  const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(stream.data()),
                                          reinterpret_cast<char*>(data.data()), static_cast<int>(stream.size()),
                                          static_cast<int>(size));
  if (decoded < 0) return failure(kResultRefused, {}, "the LZ4 block is malformed");
  if (static_cast<size_t>(decoded) != size) {
    data.resize(static_cast<size_t>(decoded));
    return failure(kResultRefused, {},
                   "the LZ4 block holds " + std::to_string(decoded) + " bytes of data, not " + std::to_string(size));
  }
  return {};
}

}  // namespace lvgl
