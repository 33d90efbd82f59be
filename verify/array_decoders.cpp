/* The decoders of coded arrays, one per coding, and the check that they
   cover every pairing the format rows accept. */
#include "array_decoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "format_table.h"
#include "vantrel_variants.h"

namespace {

uint32_t readCount(const uint8_t* at, uint32_t bytes, int32_t byteOrder) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint32_t significance = byteOrder == 0 ? bytes - 1 - i : i;
    count |= static_cast<uint32_t>(at[i]) << (8 * significance);
  }
  return count;
}

/* Whole records from the start of data until they give `until` bytes. */
struct StreamWalk {
  size_t bytes = 0;
  uint64_t produced = 0;
  bool zeroCount = false;
};

StreamWalk walkStream(std::span<const uint8_t> data, const VantrelVariant& variant, int32_t byteOrder,
                      uint64_t until) {
  const size_t record = variant.recordBytes();
  StreamWalk walk;
  while (walk.produced < until && data.size() - walk.bytes >= record) {
    const uint32_t count = readCount(data.data() + walk.bytes + variant.sampleBytes, variant.countBytes, byteOrder);
    if (count == 0) {
      walk.zeroCount = true;
      break;
    }
    walk.produced += uint64_t{count} * variant.sampleBytes;
    walk.bytes += record;
  }
  return walk;
}

const VantrelVariant& variantOf(const DecodeTask& task) {
  return *vantrelVariant(task.sampleBytes, static_cast<uint32_t>(task.countBytes));
}

/* A Vantrel stream of listed units, by the codec's decoder; when it refuses
   (a partial record, a count of 0, more than the capacity: the samples that
   fitted are written), the records tell which. */
DecodedArray decodeVantrel(const DecodeTask& task) {
  DecodedArray decoded;
  if (task.written.size() > UINT32_MAX) {
    decoded.problem = "is larger than a Vantrel stream can be";
    return decoded;
  }
  const VantrelVariant& variant = variantOf(task);
  const uint32_t got =
      task.written.empty()
          ? 0
          : variant.decode(task.written.data(), static_cast<uint32_t>(task.written.size()), task.out,
                           static_cast<uint32_t>(task.capacity),
                           task.byteOrder == 0 ? VANTREL_BIG_ENDIAN : VANTREL_LITTLE_ENDIAN);
  if (got != 0) {
    decoded.written = got;
    decoded.total = got;
    return decoded;
  }
  const StreamWalk walk = walkStream(task.written, variant, task.byteOrder, UINT64_MAX);
  if (walk.zeroCount) {
    decoded.problem = "holds a record with a count of 0 at byte " + std::to_string(walk.bytes);
  } else if (walk.bytes != task.written.size()) {
    decoded.problem = std::string("ends inside a ") + variant.name + " record (" +
                      std::to_string(task.written.size()) + " bytes)";
  } else {
    decoded.written = static_cast<size_t>(std::min<uint64_t>(walk.produced, task.capacity));
    decoded.total = walk.produced;
  }
  return decoded;
}

size_t delimitVantrel(const DecodeTask& task, uint64_t until) {
  return walkStream(task.written, variantOf(task), task.byteOrder, until).bytes;
}

std::string breaksOffAt(size_t at) { return "breaks off in the record at byte " + std::to_string(at); }

/* The decoders below count in locals: the DecodedArray they return may lie
   where the output bytes go, as far as the compiler can tell. */

/* SRLE: a literal block (count 1-255, then the bytes), then a repeat block
   (0-255 more copies of the last byte); a full block (255) is followed by
   one of the same kind. */
DecodedArray decodeSimpleRle(const DecodeTask& task) {
  const std::span<const uint8_t> in = task.written;
  uint8_t* const out = task.out;
  const size_t capacity = task.capacity;
  size_t written = 0;
  uint64_t total = 0;
  size_t at = 0;
  bool literal = true;
  uint8_t last = 0;
  while (at < in.size()) {
    const uint32_t n = in[at];
    if (literal) {
      if (n == 0 || n > in.size() - at - 1) return {written, total, breaksOffAt(at)};
      const size_t fit = std::min<size_t>(n, capacity - written);
      std::memcpy(out + written, in.data() + at + 1, fit);
      written += fit;
      last = in[at + n];
      at += 1 + n;
      literal = n == 255;
    } else {
      const size_t fit = std::min<size_t>(n, capacity - written);
      std::memset(out + written, last, fit);
      written += fit;
      ++at;
      literal = n != 255;
    }
    total += n;
  }
  return {written, total, {}};
}

/* Flagged runs into 32-bit values stored as converted (the lost bit 0):
   four value bytes, one of them 7 bits whose eighth bit marks a single
   pixel; a run (2 or more) carries its count, most significant byte first.
   With 8-bit counts the second byte is cut, with 16-bit counts the first. */
DecodedArray decodeFlagged(const DecodeTask& task) {
  const std::span<const uint8_t> in = task.written;
  uint8_t* const out = task.out;
  const size_t capacity = task.capacity;
  const UnitShifts stored = task.stored;
  const bool sixteen = task.countBytes == 2;
  const uint32_t countBytes = static_cast<uint32_t>(task.countBytes);
  size_t written = 0;
  uint64_t total = 0;
  size_t at = 0;
  while (at < in.size()) {
    const uint8_t* v = in.data() + at;
    if (in.size() - at < 4) return {written, total, breaksOffAt(at)};
    const bool single = ((sixteen ? v[0] : v[1]) & 0x80) != 0;
    const uint32_t value = sixteen ? (uint32_t{v[0] & 0x7Fu} << 25 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3])
                                   : (uint32_t{v[0]} << 24 | uint32_t{v[1] & 0x7Fu} << 17 | uint32_t{v[2]} << 8 | v[3]);
    uint32_t count = 1;
    if (!single) {
      if (in.size() - at - 4 < countBytes) return {written, total, breaksOffAt(at)};
      count = readCount(v + 4, countBytes, 0);
      if (count < 2) return {written, total, breaksOffAt(at)};
    }
    at += single ? 4 : 4 + countBytes;
    uint8_t unit[4];
    for (uint32_t j = 0; j < 4; ++j) unit[j] = static_cast<uint8_t>(value >> stored.shift[j]);
    const uint64_t room = (capacity - written) / 4;
    for (uint64_t k = std::min<uint64_t>(count, room); k > 0; --k, written += 4) std::memcpy(out + written, unit, 4);
    total += uint64_t{4} * count;
  }
  return {written, total, {}};
}

constexpr bool vantrelTakes(PrintUnit unit, int32_t countBytes) {
  return unit != PrintUnit::kNone && countBytes >= 1 && countBytes <= 4;
}
constexpr bool simpleRleTakes(PrintUnit, int32_t countBytes) { return countBytes == 0; }
constexpr bool flaggedRunsTake(PrintUnit unit, int32_t countBytes) {
  return unit == PrintUnit::kUnit32 && (countBytes == 1 || countBytes == 2);
}

constexpr uint32_t nothingLost(int32_t) { return 0; }
/* The lowest bit of the cut byte: of red with 8-bit counts, of alpha with 16-bit ones. */
constexpr uint32_t flaggedRunsLose(int32_t countBytes) { return countBytes == 2 ? 0x01000000u : 0x00010000u; }

constexpr ArrayDecoder kDecoders[] = {
    {"rle", vantrelTakes, decodeVantrel, true, delimitVantrel, nothingLost},
    {"srle", simpleRleTakes, decodeSimpleRle, false, std::nullopt, nothingLost},
    {"flagged", flaggedRunsTake, decodeFlagged, false, std::nullopt, flaggedRunsLose},
};

/* The decoder of each row's coding, indexed by row; -1: none. */
constexpr std::array<int, kCompressionRowCount> kRowDecoders = [] {
  std::array<int, kCompressionRowCount> decoders{};
  for (int row = 0; row < kCompressionRowCount; ++row) {
    decoders[row] = -1;
    for (int decoder = 0; decoder < static_cast<int>(std::size(kDecoders)); ++decoder) {
      if (std::string_view(kDecoders[decoder].coding) == kCompressionRows[row].coding) decoders[row] = decoder;
    }
  }
  return decoders;
}();

/* Every coded plane of every pairing the format rows accept finds a decoder
   that takes it; an image array whose end shows only where its data ends
   is the last array; every decoder decodes some row. */
constexpr bool acceptedPairingsHaveDecoders() {
  for (const FormatRow& format : kFormatRows) {
    for (int codeRow = 0; codeRow < kCompressionRowCount; ++codeRow) {
      if (!acceptsCode(format, codeRow)) continue;
      const int written = writtenCodeRow(format, codeRow);
      const CompressionRow& code = kCompressionRows[written];
      if (!codesAPlane(code)) continue;
      if (kRowDecoders[written] < 0) return false;
      const ArrayDecoder& decoder = kDecoders[kRowDecoders[written]];
      if (code.image == PlaneWrite::kCoded &&
          (!decoder.takes(format.printUnit, code.countBytes) ||
           (!decoder.delimit.has_value() && code.alpha != PlaneWrite::kAbsent))) {
        return false;
      }
      if (code.alpha == PlaneWrite::kCoded && !decoder.takes(PrintUnit::kByte, code.countBytes)) return false;
    }
  }
  for (int decoder = 0; decoder < static_cast<int>(std::size(kDecoders)); ++decoder) {
    if (std::find(kRowDecoders.begin(), kRowDecoders.end(), decoder) == kRowDecoders.end()) return false;
  }
  return true;
}
static_assert(acceptedPairingsHaveDecoders(), "one decoder per coding, taking every accepted coded plane");

/* A coding the table calls lossless loses no bit at any count width of its
   rows, and one it calls lossy loses some. */
constexpr bool losslessAsTheTableSays() {
  for (const ArrayDecoder& decoder : kDecoders) {
    const int coding = codingIndexOf(decoder.coding);
    if (coding < 0) return false;
    bool loses = false;
    for (const CompressionRow& code : kCompressionRows) {
      loses = loses || (std::string_view(code.coding) == decoder.coding && decoder.lostBits(code.countBytes) != 0);
    }
    if (loses == kCodingRows[coding].lossless) return false;
  }
  return true;
}
static_assert(losslessAsTheTableSays(), "kCodingRows' lossless column agrees with what each decoder loses");

}  // namespace

const ArrayDecoder* decoderOf(const CompressionRow& code) {
  const int row = compressionRowOfFlags(code.flags);
  return row < 0 || kRowDecoders[row] < 0 ? nullptr : &kDecoders[kRowDecoders[row]];
}
