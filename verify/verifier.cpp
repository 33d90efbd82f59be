/* Decoding the written arrays back into the converted layout and comparing
   them with the planes. */
#include "verifier.h"

#include <algorithm>
#include <cstring>

#include "c_arrays.h"
#include "format_table.h"
#include "output_plan.h"
#include "plane_shape.h"
#include "vantrel_variants.h"

namespace {

/* Where each converted byte of a unit comes from in the listed unit. */
struct Relayout {
  uint32_t listedBytes;
  uint32_t convertedBytes;
  int8_t from[4]; /* -1: a byte the array does not list (it reads 0) */
  bool identity;
};

Relayout relayoutOf(const UnitLayout& unit, PlaneLayout listed) {
  const UnitShifts in = unitShiftsIn(unit, listed);
  const UnitShifts& out = unit.converted;
  Relayout relayout{in.bytes, out.bytes, {-1, -1, -1, -1}, in.bytes == out.bytes};
  for (uint32_t j = 0; j < out.bytes; ++j) {
    for (uint32_t i = 0; i < in.bytes; ++i) {
      if (in.shift[i] == out.shift[j]) relayout.from[j] = static_cast<int8_t>(i);
    }
    relayout.identity = relayout.identity && relayout.from[j] == static_cast<int8_t>(j);
  }
  return relayout;
}

/* 3- or 4-byte listed units into 4-byte converted ones; index[j] names the
   listed byte of converted byte j, ListedBytes a byte that reads 0. */
template <uint32_t ListedBytes>
void relayoutUnits(const uint8_t* in, size_t units, const uint8_t (&index)[4], uint8_t* out) {
  for (size_t k = 0; k < units; ++k, in += ListedBytes, out += 4) {
    uint8_t unit[ListedBytes + 1] = {};
    std::memcpy(unit, in, ListedBytes);
    out[0] = unit[index[0]];
    out[1] = unit[index[1]];
    out[2] = unit[index[2]];
    out[3] = unit[index[3]];
  }
}

/* Whole listed units of `in` into out; returns the converted bytes written. */
size_t applyRelayout(const Relayout& relayout, const uint8_t* in, size_t inBytes, uint8_t* out) {
  const size_t units = inBytes / relayout.listedBytes;
  uint8_t index[4] = {};
  for (uint32_t j = 0; j < 4; ++j) {
    index[j] = static_cast<uint8_t>(relayout.from[j] < 0 ? relayout.listedBytes : relayout.from[j]);
  }
  if (relayout.identity) {
    std::memcpy(out, in, units * relayout.listedBytes);
  } else if (relayout.convertedBytes == 2) {
    for (size_t k = 0; k < units; ++k, in += 2, out += 2) {
      out[0] = in[1];
      out[1] = in[0];
    }
  } else if (relayout.listedBytes == 4) {
    relayoutUnits<4>(in, units, index, out);
  } else {
    relayoutUnits<3>(in, units, index, out);
  }
  return units * relayout.convertedBytes;
}

VerifyResult failure(const std::string& array, std::string cause, int64_t offset = -1) {
  return {std::move(cause), array, offset};
}

int64_t firstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
  if (size == 0 || std::memcmp(a, b, size) == 0) return -1;
  size_t at = 0;
  while (a[at] == b[at]) ++at;
  return static_cast<int64_t>(at);
}

/* The first byte at which got and plane differ in a bit other than the
   lost bits of each 32-bit value (stored with `shifts`), or -1. */
int64_t firstDifference(const uint8_t* got, const uint8_t* plane, size_t size, uint32_t lostBits,
                        const UnitShifts& shifts) {
  if (lostBits == 0) return firstDifference(got, plane, size);
  uint8_t kept[4];
  for (uint32_t j = 0; j < 4; ++j) kept[j] = static_cast<uint8_t>(~(lostBits >> shifts.shift[j]));
  uint32_t keptWord = 0;
  std::memcpy(&keptWord, kept, 4);
  size_t at = 0;
  for (; size - at >= 4; at += 4) {
    uint32_t a = 0;
    uint32_t b = 0;
    std::memcpy(&a, got + at, 4);
    std::memcpy(&b, plane + at, 4);
    if (((a ^ b) & keptWord) != 0) break;
  }
  for (; at < size; ++at) {
    if (((got[at] ^ plane[at]) & kept[at % 4]) != 0) return static_cast<int64_t>(at);
  }
  return -1;
}

/* got: the decoded bytes that fit the plane, in the converted layout;
   arrayTotal and planeTotal: the bytes the whole array gives and those the
   plane gives, counted alike (listed bytes for arrays that list units). */
VerifyResult compareWithPlane(const std::string& name, const char* verb, std::span<const uint8_t> got,
                              std::span<const uint8_t> plane, uint64_t arrayTotal, uint64_t planeTotal,
                              uint32_t lostBits = 0, const UnitShifts& shifts = {}) {
  const size_t common = std::min(got.size(), plane.size());
  const int64_t at = firstDifference(got.data(), plane.data(), common, lostBits, shifts);
  if (at >= 0) return failure(name, name + " differs from the converted plane at byte " + std::to_string(at), at);
  if (arrayTotal != planeTotal || got.size() != plane.size()) {
    return failure(name,
                   name + " " + verb + " " + std::to_string(arrayTotal) + " bytes, the converted plane gives " +
                       std::to_string(planeTotal),
                   static_cast<int64_t>(common));
  }
  return {};
}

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

/* What a self-delimited decoder gave: bytes written (at most the capacity),
   bytes the data gives in all, and where it stopped making sense. */
struct Decoded {
  size_t written = 0;
  uint64_t total = 0;
  int64_t malformedAt = -1;
};

/* SRLE: a literal block (count 1-255, then the bytes), then a repeat block
   (0-255 more copies of the last byte); a full block (255) is followed by
   one of the same kind. */
Decoded decodeSimpleRle(std::span<const uint8_t> in, uint8_t* out, size_t capacity) {
  Decoded decoded;
  size_t at = 0;
  bool literal = true;
  uint8_t last = 0;
  const auto room = [&] { return capacity - decoded.written; };
  while (at < in.size()) {
    const uint32_t n = in[at];
    if (literal) {
      if (n == 0 || n > in.size() - at - 1) {
        decoded.malformedAt = static_cast<int64_t>(at);
        break;
      }
      const size_t fit = std::min<size_t>(n, room());
      std::memcpy(out + decoded.written, in.data() + at + 1, fit);
      decoded.written += fit;
      last = in[at + n];
      at += 1 + n;
      literal = n == 255;
    } else {
      const size_t fit = std::min<size_t>(n, room());
      std::memset(out + decoded.written, last, fit);
      decoded.written += fit;
      ++at;
      literal = n != 255;
    }
    decoded.total += n;
  }
  return decoded;
}

/* Flagged runs into 32-bit values stored as converted (the lost bit 0):
   four value bytes, one of them 7 bits whose eighth bit marks a single
   pixel; a run (2 or more) carries its count, most significant byte first. */
Decoded decodeFlagged(std::span<const uint8_t> in, bool sixteen, const UnitShifts& stored, uint8_t* out,
                      size_t capacity) {
  const uint32_t countBytes = sixteen ? 2 : 1;
  Decoded decoded;
  size_t at = 0;
  while (at < in.size()) {
    const uint8_t* v = in.data() + at;
    if (in.size() - at < 4) {
      decoded.malformedAt = static_cast<int64_t>(at);
      break;
    }
    const bool single = ((sixteen ? v[0] : v[1]) & 0x80) != 0;
    const uint32_t value = sixteen ? (uint32_t{v[0] & 0x7Fu} << 25 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3])
                                   : (uint32_t{v[0]} << 24 | uint32_t{v[1] & 0x7Fu} << 17 | uint32_t{v[2]} << 8 | v[3]);
    uint32_t count = 1;
    if (!single) {
      if (in.size() - at - 4 < countBytes) {
        decoded.malformedAt = static_cast<int64_t>(at);
        break;
      }
      count = readCount(v + 4, countBytes, 0);
      if (count < 2) {
        decoded.malformedAt = static_cast<int64_t>(at);
        break;
      }
    }
    at += single ? 4 : 4 + countBytes;
    uint8_t unit[4];
    for (uint32_t j = 0; j < 4; ++j) unit[j] = static_cast<uint8_t>(value >> stored.shift[j]);
    const uint64_t room = (capacity - decoded.written) / 4;
    for (uint64_t k = std::min<uint64_t>(count, room); k > 0; --k, decoded.written += 4) {
      std::memcpy(out + decoded.written, unit, 4);
    }
    decoded.total += uint64_t{4} * count;
  }
  return decoded;
}

}  // namespace

struct Verifier::Expected {
  OutputPlan plan;
  int32_t byteOrder = 0;
  ImageShape converted{};
  ImageShape listed{};
  Relayout entry{};
  Relayout body{};
  std::span<const uint8_t> image; /* the converted image plane, exactly its size */
  std::span<const uint8_t> alpha; /* the plane the alpha array lists */
  std::string imageName;
  std::string alphaName;

  bool listedIsConverted() const { return (converted.entry == nullptr || entry.identity) && body.identity; }
  /* The converted bytes of `listedBytes` listed bytes of the image array. */
  uint64_t convertedBytesOf(uint64_t listedBytes) const {
    const uint64_t table = std::min(listedBytes, listed.tableBytes);
    const uint64_t tableUnits = converted.entry != nullptr ? table / entry.listedBytes : 0;
    return tableUnits * (converted.entry != nullptr ? entry.convertedBytes : 0) +
           (listedBytes - table) / body.listedBytes * body.convertedBytes;
  }
};

ArrayNames arrayNamesOf(std::string_view identifier) {
  return {"image_" + std::string(identifier), "alpha_" + std::string(identifier)};
}

VerifyResult Verifier::prepare(const ConvertedImage& image, const OutputCoding& coding, const ArrayNames& names,
                               Expected& expected) {
  expected.imageName = names.image;
  expected.alphaName = names.alpha;
  expected.byteOrder = coding.byteOrder == 0 ? 0 : 1;
  if (image.layout != PlaneLayout::kConverted) {
    return failure("", "the verifier compares with planes in the converted layout");
  }
  std::string cause;
  if (!planOutput(image.format, coding.flags, expected.plan, cause)) return failure("", cause);
  if (coding.countBytes != expected.plan.countBytes) {
    return failure("", "the record's countBytes is " + std::to_string(coding.countBytes) + ", its arrays need " +
                           std::to_string(expected.plan.countBytes));
  }
  const FormatRow& row = *formatInfo(image.format);
  if (row.printUnit != PrintUnit::kNone) {
    const PlaneLayout listed = listedLayout(expected.byteOrder);
    if (!imageShapeOf(image, PlaneLayout::kConverted, expected.converted, cause) ||
        !imageShapeOf(image, listed, expected.listed, cause)) {
      return failure(expected.imageName, expected.imageName + ": " + cause);
    }
    if (image.image.size() < expected.converted.total()) {
      return failure(expected.imageName, "the converted image plane holds " + std::to_string(image.image.size()) +
                                             " bytes, its geometry needs " +
                                             std::to_string(expected.converted.total()));
    }
    expected.image = image.image.first(expected.converted.total());
    if (expected.converted.entry != nullptr) expected.entry = relayoutOf(*expected.converted.entry, listed);
    expected.body = relayoutOf(*expected.converted.unit, listed);
  }
  if (expected.plan.alpha.coding != ArrayCoding::kAbsent) {
    if (image.format == kFormatA8) {
      expected.alpha = expected.image;
    } else if (image.alpha.size() < alphaPlaneBytes(image)) {
      return failure(expected.alphaName, "the alpha plane holds " + std::to_string(image.alpha.size()) +
                                             " bytes, the picture needs " + std::to_string(alphaPlaneBytes(image)));
    } else {
      expected.alpha = image.alpha.first(alphaPlaneBytes(image));
    }
  }
  return {};
}

VerifyResult Verifier::decodeStream(const Expected& expected, bool alpha, std::span<const uint8_t> written,
                                    uint64_t wanted, std::span<const uint8_t>& decoded, uint64_t& produced) {
  const std::string& name = alpha ? expected.alphaName : expected.imageName;
  const VantrelVariant& variant = *(alpha ? expected.plan.alpha : expected.plan.image).variant;
  if (written.size() > UINT32_MAX) return failure(name, name + " is larger than a Vantrel stream can be");
  uint8_t* out = listed_.reserve(static_cast<size_t>(wanted));
  const uint32_t got = written.empty() ? 0
                                       : variant.decode(written.data(), static_cast<uint32_t>(written.size()), out,
                                                        static_cast<uint32_t>(wanted),
                                                        expected.byteOrder == 0 ? VANTREL_BIG_ENDIAN
                                                                                : VANTREL_LITTLE_ENDIAN);
  if (got != 0) {
    decoded = {out, got};
    produced = got;
    return {};
  }
  /* Refused: a partial record, a count of 0, or more than the plane holds
     (the samples that fitted are written); the records tell which. */
  const StreamWalk walk = walkStream(written, variant, expected.byteOrder, UINT64_MAX);
  if (walk.zeroCount) {
    return failure(name, name + " holds a record with a count of 0 at byte " + std::to_string(walk.bytes));
  }
  if (walk.bytes != written.size()) {
    return failure(name, name + " ends inside a " + variant.name + " record (" + std::to_string(written.size()) +
                             " bytes)");
  }
  decoded = {out, static_cast<size_t>(std::min(walk.produced, wanted))};
  produced = walk.produced;
  return {};
}

VerifyResult Verifier::checkImage(const Expected& expected, std::span<const uint8_t> written) {
  const std::string& name = expected.imageName;
  const ArrayPlan& plan = expected.plan.image;
  const std::span<const uint8_t> plane = expected.image;
  std::span<const uint8_t> listed = written;
  uint64_t listedTotal = written.size();
  switch (plan.coding) {
    case ArrayCoding::kAbsent:
      return {};
    case ArrayCoding::kPlain:
      listed = written.first(std::min<size_t>(written.size(), expected.listed.total()));
      break;
    case ArrayCoding::kVantrel: {
      VerifyResult result = decodeStream(expected, false, written, expected.listed.total(), listed, listedTotal);
      if (!result.ok()) return result;
      break;
    }
    case ArrayCoding::kSimpleRle:
    case ArrayCoding::kFlagged8:
    case ArrayCoding::kFlagged16: {
      uint8_t* out = converted_.reserve(plane.size());
      const Decoded decoded =
          plan.coding == ArrayCoding::kSimpleRle
              ? decodeSimpleRle(written, out, plane.size())
              : decodeFlagged(written, plan.coding == ArrayCoding::kFlagged16, expected.converted.unit->converted,
                              out, plane.size());
      if (decoded.malformedAt >= 0) {
        return failure(name, name + " breaks off in the record at byte " + std::to_string(decoded.malformedAt));
      }
      return compareWithPlane(name, "decodes to", {out, decoded.written}, plane, decoded.total, plane.size(),
                              expected.plan.image.lostBits, expected.converted.unit->converted);
    }
  }
  /* Plain and Vantrel arrays list units: back into the converted layout. */
  std::span<const uint8_t> converted = listed;
  if (!expected.listedIsConverted()) {
    uint8_t* out = converted_.reserve(static_cast<size_t>(expected.convertedBytesOf(listed.size())));
    const size_t table = std::min<size_t>(listed.size(), expected.listed.tableBytes);
    size_t at = 0;
    if (table > 0) at = applyRelayout(expected.entry, listed.data(), table, out);
    at += applyRelayout(expected.body, listed.data() + table, listed.size() - table, out + at);
    converted = {out, at};
  }
  return compareWithPlane(name, plan.coding == ArrayCoding::kPlain ? "lists" : "decodes to", converted, plane,
                          listedTotal, expected.listed.total());
}

VerifyResult Verifier::checkAlpha(const Expected& expected, std::span<const uint8_t> written) {
  const std::string& name = expected.alphaName;
  switch (expected.plan.alpha.coding) {
    case ArrayCoding::kAbsent:
      return {};
    case ArrayCoding::kVantrel: {
      std::span<const uint8_t> decoded;
      uint64_t produced = 0;
      VerifyResult result = decodeStream(expected, true, written, expected.alpha.size(), decoded, produced);
      if (!result.ok()) return result;
      return compareWithPlane(name, "decodes to", decoded, expected.alpha, produced, expected.alpha.size());
    }
    default:
      return compareWithPlane(name, "lists", written, expected.alpha, written.size(), expected.alpha.size());
  }
}

VerifyResult Verifier::checkRaw(const ConvertedImage& image, const OutputCoding& coding,
                                std::span<const uint8_t> raw, const ArrayNames& names) {
  Expected expected;
  VerifyResult result = prepare(image, coding, names, expected);
  if (!result.ok()) return result;
  const ArrayPlan& imagePlan = expected.plan.image;
  const bool alphaFollows = expected.plan.alpha.coding != ArrayCoding::kAbsent;
  size_t at = 0;
  if (imagePlan.coding != ArrayCoding::kAbsent) {
    /* The image array ends where its plane does; a coding whose end shows
       only at the end of the data is never followed by an alpha array. */
    size_t extent = raw.size();
    if (imagePlan.coding == ArrayCoding::kPlain) {
      extent = static_cast<size_t>(std::min<uint64_t>(raw.size(), expected.listed.total()));
    } else if (imagePlan.coding == ArrayCoding::kVantrel && alphaFollows) {
      extent = walkStream(raw, *imagePlan.variant, expected.byteOrder, expected.listed.total()).bytes;
    }
    result = checkImage(expected, raw.first(extent));
    if (!result.ok()) return result;
    at = extent;
  }
  if (alphaFollows) {
    result = checkAlpha(expected, raw.subspan(at));
    if (!result.ok()) return result;
    at = raw.size();
  }
  if (at != raw.size()) {
    return failure("", std::to_string(raw.size() - at) + " bytes follow the last array of the raw data file");
  }
  return {};
}

TextTee& Verifier::watch(OutputForm form, const ArrayNames& names, int32_t byteOrder, const ArraySizes& expected) {
  watched_ = form;
  watchedNames_ = names;
  rawSize_ = 0;
  reader_.reset();
  if (form == OutputForm::kRawData && expected.image + expected.alpha > 0) raw_.reserve(expected.image + expected.alpha);
  if (form == OutputForm::kCSource && expected.image > 0) imageText_.reserve(expected.image);
  if (form == OutputForm::kCSource && expected.alpha > 0) alphaText_.reserve(expected.alpha);
  if (form == OutputForm::kCSource) {
    requests_[0] = {watchedNames_.image, &imageText_};
    requests_[1] = {watchedNames_.alpha, &alphaText_};
    reader_.emplace(requests_, byteOrder == 0 ? 0 : 1);
  }
  return watch_;
}

void Verifier::Watch::take(std::string_view piece) {
  Verifier& v = verifier_;
  if (v.watched_ == OutputForm::kCSource) {
    v.reader_->take(piece); /* a malformed text stays so; checkWritten tells */
    return;
  }
  uint8_t* raw = v.raw_.grow(v.rawSize_, v.rawSize_ + piece.size());
  std::memcpy(raw + v.rawSize_, piece.data(), piece.size());
  v.rawSize_ += piece.size();
}

VerifyResult Verifier::checkWritten(const ConvertedImage& image, const OutputCoding& coding) {
  if (watched_ == OutputForm::kRawData) return checkRaw(image, coding, {raw_.data(), rawSize_}, watchedNames_);
  Expected expected;
  VerifyResult result = prepare(image, coding, watchedNames_, expected);
  if (!result.ok()) return result;
  if (!reader_ || !reader_->finish()) return failure("", reader_ ? reader_->cause() : "no C source was watched");
  const ArrayCoding codings[] = {expected.plan.image.coding, expected.plan.alpha.coding};
  for (size_t i = 0; i < 2; ++i) {
    const std::string name(requests_[i].name);
    if (codings[i] != ArrayCoding::kAbsent && !requests_[i].found) {
      return failure(name, name + " is missing from the C source");
    }
    if (codings[i] == ArrayCoding::kAbsent && requests_[i].found) {
      return failure(name, name + " is in the C source although the compression code writes no such array");
    }
  }
  result = checkImage(expected, {imageText_.data(), requests_[0].size});
  if (result.ok()) result = checkAlpha(expected, {alphaText_.data(), requests_[1].size});
  return result;
}

VerifyResult Verifier::checkSource(const ConvertedImage& image, const OutputCoding& coding,
                                   std::string_view source, const ArrayNames& names) {
  watch(OutputForm::kCSource, names, coding.byteOrder).take(source);
  return checkWritten(image, coding);
}
