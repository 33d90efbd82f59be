/* Decoding the written arrays back into the converted layout and comparing
   them with the planes. */
#include "verifier.h"

#include <algorithm>
#include <cstring>

#include "array_decoders.h"
#include "c_arrays.h"
#include "format_table.h"
#include "output_plan.h"
#include "plane_shape.h"

namespace {

/* Where each converted byte of a unit comes from in the listed unit. */
struct Relayout {
  uint32_t listedBytes;
  uint32_t convertedBytes;
  int8_t from[4]; /* -1: a byte the array does not list (it reads 0) */
  // True when both units have the same size and each byte stays in its place, so that whole runs
  // can be copied with memcpy instead of unit by unit.
  bool identity;
};

// Pairs bytes by the bit position they carry, not by their index: converted byte j comes from the
// listed byte with the same shift. With listed shifts {16, 8, 0} and converted shifts {0, 8, 16},
// from becomes {2, 1, 0, -1} and identity is false. A converted byte whose shift no listed byte
// has keeps -1, which also rules out identity.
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

/* 3- or 4-byte listed units into 3- or 4-byte converted ones; index[j]
   names the listed byte of converted byte j, ListedBytes a byte that reads 0. */
template <uint32_t ListedBytes, uint32_t ConvertedBytes>
void relayoutUnits(const uint8_t* in, size_t units, const uint8_t (&index)[4], uint8_t* out) {
  for (size_t k = 0; k < units; ++k, in += ListedBytes, out += ConvertedBytes) {
    // The extra last byte stays zero. An index equal to ListedBytes reads it, so a byte that is
    // not listed becomes 0 without a branch in the inner loop.
    uint8_t unit[ListedBytes + 1] = {};
    std::memcpy(unit, in, ListedBytes);
    for (uint32_t j = 0; j < ConvertedBytes; ++j) out[j] = unit[index[j]];
  }
}

/* Whole listed units of `in` into out; returns the converted bytes written. */
size_t applyRelayout(const Relayout& relayout, const uint8_t* in, size_t inBytes, uint8_t* out) {
  // An incomplete unit at the end is dropped: 7 bytes of 3-byte units give 2 units. The result is
  // then shorter than the plane or the totals differ, so compareWithPlane still reports the array.
  const size_t units = inBytes / relayout.listedBytes;
  uint8_t index[4] = {};
  for (uint32_t j = 0; j < 4; ++j) {
    // Turns -1 into the position of the zero byte that relayoutUnits keeps behind each unit.
    index[j] = static_cast<uint8_t>(relayout.from[j] < 0 ? relayout.listedBytes : relayout.from[j]);
  }
  if (relayout.identity) {
    std::memcpy(out, in, units * relayout.listedBytes);
  } else if (relayout.convertedBytes == 2) {
    // Identity has been handled above, so the one other order of a two-byte unit is the swapped
    // one.
    for (size_t k = 0; k < units; ++k, in += 2, out += 2) {
      out[0] = in[1];
      out[1] = in[0];
    }
  } else if (relayout.listedBytes == 4) {
    relayoutUnits<4, 4>(in, units, index, out);
  } else if (relayout.convertedBytes == 4) {
    relayoutUnits<3, 4>(in, units, index, out);
  } else {
    relayoutUnits<3, 3>(in, units, index, out);
  }
  return units * relayout.convertedBytes;
}

// Every refusal of the verifier itself is built here. An offset of -1 means that no particular
// byte is at fault, as with a wrong record or a missing array.
Result mismatch(const std::string& array, const std::string& cause, int64_t offset = -1) {
  Result result = failure(kResultRefused, array, cause);
  result.offset = offset;
  return result;
}

int64_t firstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
  // The size test comes first because an empty span may have a null pointer, which memcmp must not
  // be given. Once memcmp has found a difference, the loop below needs no bound, as it has to stop
  // within size.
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
  // Builds the mask of compared bits for each byte in stored order. With lostBits 0x01000000, the
  // byte stored with shift 24 gets 0xFE and the others 0xFF.
  for (uint32_t j = 0; j < 4; ++j) kept[j] = static_cast<uint8_t>(~(lostBits >> shifts.shift[j]));
  uint32_t keptWord = 0;
  // Copied as bytes, like the data words below, so the mask lines up with them whatever the byte
  // order of the machine.
  std::memcpy(&keptWord, kept, 4);
  size_t at = 0;
  for (; size - at >= 4; at += 4) {
    uint32_t a = 0;
    uint32_t b = 0;
    std::memcpy(&a, got + at, 4);
    std::memcpy(&b, plane + at, 4);
    // The word loop just finds the group of four that differs. The byte loop then starts at that
    // group and names the exact byte; since at is a multiple of 4 here, at % 4 still picks the
    // right mask.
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
Result compareWithPlane(const std::string& name, const char* verb, std::span<const uint8_t> got,
                              std::span<const uint8_t> plane, uint64_t arrayTotal, uint64_t planeTotal,
                              uint32_t lostBits = 0, const UnitShifts& shifts = {}) {
  // Content is compared before length, so an array that is both wrong and short is reported at its
  // first wrong byte. If the common part agrees, the offset is the first byte that one side lacks.
  // Surplus data shows in arrayTotal, because got has been cut to what fits: 120 bytes for a plane
  // of 100 arrive as got of 100 and a total of 120.
  const size_t common = std::min(got.size(), plane.size());
  const int64_t at = firstDifference(got.data(), plane.data(), common, lostBits, shifts);
  if (at >= 0) return mismatch(name, name + " differs from the converted plane at byte " + std::to_string(at), at);
  if (arrayTotal != planeTotal || got.size() != plane.size()) {
    return mismatch(name,
                   name + " " + verb + " " + std::to_string(arrayTotal) + " bytes, the converted plane gives " +
                       std::to_string(planeTotal),
                   static_cast<int64_t>(common));
  }
  return {};
}

}  // namespace

// What one check compares against, filled by prepare() and only read afterwards. The spans refer
// to the caller's planes and own nothing, so the ConvertedImage has to outlive it.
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

  // Without a palette, entry is never filled and must not count, so just the body's relayout
  // decides.
  bool listedIsConverted() const { return (converted.entry == nullptr || entry.identity) && body.identity; }
  /* The converted bytes of `listedBytes` listed bytes of the image array. */
  uint64_t convertedBytesOf(uint64_t listedBytes) const {
    // The palette comes first and may have another unit size than the body, so the two parts are
    // converted separately. With a listed table of 768 bytes, 3-byte entries widened to 4 and a
    // 1-byte body, 1000 listed bytes give 256 * 4 + 232 = 1256.
    const uint64_t table = std::min(listedBytes, listed.tableBytes);
    const uint64_t tableUnits = converted.entry != nullptr ? table / entry.listedBytes : 0;
    return tableUnits * (converted.entry != nullptr ? entry.convertedBytes : 0) +
           (listedBytes - table) / body.listedBytes * body.convertedBytes;
  }
};

ArrayNames arrayNamesOf(std::string_view identifier) {
  return {"image_" + std::string(identifier), "alpha_" + std::string(identifier)};
}

// Settles everything that does not depend on the written bytes, and must succeed before checkImage
// or checkAlpha runs. The plan comes first, as the countBytes test and the choice of planes rest
// on it.
Result Verifier::prepare(const ConvertedImage& image, const OutputCoding& coding, const ArrayNames& names,
                               Expected& expected) {
  expected.imageName = names.image;
  expected.alphaName = names.alpha;
  // Any nonzero value counts as little-endian; watch() reduces its byteOrder in the same way.
  expected.byteOrder = coding.byteOrder == 0 ? 0 : 1;
  if (image.layout != PlaneLayout::kConverted) {
    return mismatch("", "the verifier compares with planes in the converted layout");
  }
  Result result = planOutput(image.format, coding.flags, expected.plan);
  if (!result.ok()) return result;
  if (coding.countBytes != expected.plan.countBytes) {
    return mismatch("", "the record's countBytes is " + std::to_string(coding.countBytes) + ", its arrays need " +
                           std::to_string(expected.plan.countBytes));
  }
  const FormatRow& row = *formatInfo(image.format);
  if (row.printUnit != PrintUnit::kNone) {
    const PlaneLayout listed = listedLayout(expected.byteOrder);
    result = imageShapeOf(image, PlaneLayout::kConverted, expected.converted);
    if (result.ok()) result = imageShapeOf(image, listed, expected.listed);
    if (!result.ok()) return mismatch(expected.imageName, expected.imageName + ": " + result.cause);
    // Has to precede first() below, which is undefined for a count beyond the span. A plane longer
    // than its geometry is accepted and its surplus left out of the comparison.
    if (image.image.size() < expected.converted.total()) {
      return mismatch(expected.imageName, "the converted image plane holds " + std::to_string(image.image.size()) +
                                             " bytes, its geometry needs " +
                                             std::to_string(expected.converted.total()));
    }
    expected.image = image.image.first(expected.converted.total());
    if (expected.converted.entry != nullptr) expected.entry = relayoutOf(*expected.converted.entry, listed);
    expected.body = relayoutOf(*expected.converted.unit, listed);
  }
  if (expected.plan.alpha.write != PlaneWrite::kAbsent) {
    // For this format the coverage lies in the image plane, so the alpha array is compared with
    // that. expected.image must therefore be set before this point.
    if (image.format == kFormatA8) {
      expected.alpha = expected.image;
    } else if (image.alpha.size() < alphaPlaneBytes(image)) {
      return mismatch(expected.alphaName, "the alpha plane holds " + std::to_string(image.alpha.size()) +
                                             " bytes, the picture needs " + std::to_string(alphaPlaneBytes(image)));
    } else {
      expected.alpha = image.alpha.first(alphaPlaneBytes(image));
    }
  }
  return {};
}

// The result lies in buffer and is valid until the next decode or reserve into the same one.
// decoded.total may exceed decoded.written when the array gives more than capacity; callers pass
// both on, so that an overlong array is still refused.
Result Verifier::decodeArray(const Expected& expected, bool alpha, std::span<const uint8_t> written,
                                   ScratchBuffer& buffer, size_t capacity, DecodedArray& decoded) {
  const ArrayPlan& plan = alpha ? expected.plan.alpha : expected.plan.image;
  // Alpha is a plain sequence of bytes, described as a one-byte unit with shift 0. The image uses
  // the shifts of its converted unit.
  const UnitShifts stored = alpha ? UnitShifts{1, {0, 0, 0, 0}} : expected.converted.unit->converted;
  decoded = plan.decoder->decode(
      {written, buffer.reserve(capacity), capacity, expected.byteOrder, plan.countBytes, plan.sampleBytes, stored});
  if (decoded.problem.empty()) return {};
  const std::string& name = alpha ? expected.alphaName : expected.imageName;
  return mismatch(name, name + " " + decoded.problem);
}

// Brings the array into the converted layout by one of three routes: plain data as it stands, a
// coding that lists units decoded into listed_, or another coding decoded straight into the
// converted layout. The first two share the relayout at the end.
Result Verifier::checkImage(const Expected& expected, std::span<const uint8_t> written) {
  const std::string& name = expected.imageName;
  const ArrayPlan& plan = expected.plan.image;
  const std::span<const uint8_t> plane = expected.image;
  std::span<const uint8_t> listed = written;
  uint64_t listedTotal = written.size();
  switch (plan.write) {
    case PlaneWrite::kAbsent:
      return {};
    case PlaneWrite::kPlain:
      // Cuts only what is compared. listedTotal keeps the full size, so surplus bytes still lead
      // to a mismatch.
      listed = written.first(std::min<size_t>(written.size(), expected.listed.total()));
      break;
    case PlaneWrite::kCoded: {
      DecodedArray decoded;
      if (plan.decoder->listsUnits) {
        Result result = decodeArray(expected, false, written, listed_, expected.listed.total(), decoded);
        if (!result.ok()) return result;
        listed = {listed_.data(), decoded.written};
        listedTotal = decoded.total;
        break;
      }
      Result result = decodeArray(expected, false, written, converted_, plane.size(), decoded);
      if (!result.ok()) return result;
      // This route alone passes lostBits; the comparison at the end of the method counts every
      // bit.
      return compareWithPlane(name, "decodes to", {converted_.data(), decoded.written}, plane, decoded.total,
                              plane.size(), plan.lostBits, expected.converted.unit->converted);
    }
  }
  /* Plain arrays and decoded units list units: back into the converted layout. */
  /* Plain and Vantrel arrays list units: back into the converted layout. */
  std::span<const uint8_t> converted = listed;
  if (!expected.listedIsConverted()) {
    // Must be another buffer than listed_, which listed may still point into.
    uint8_t* out = converted_.reserve(static_cast<size_t>(expected.convertedBytesOf(listed.size())));
    // An array that ends inside the palette gives the body zero bytes, and the comparison then
    // reports it as short.
    const size_t table = std::min<size_t>(listed.size(), expected.listed.tableBytes);
    size_t at = 0;
    if (table > 0) at = applyRelayout(expected.entry, listed.data(), table, out);
    at += applyRelayout(expected.body, listed.data() + table, listed.size() - table, out + at);
    converted = {out, at};
  }
  // The totals are counted in listed bytes, the size a reader finds in the array, though the
  // compared spans are in converted bytes.
  return compareWithPlane(name, plan.write == PlaneWrite::kPlain ? "lists" : "decodes to", converted, plane,
                          listedTotal, expected.listed.total());
}

Result Verifier::checkAlpha(const Expected& expected, std::span<const uint8_t> written) {
  const std::string& name = expected.alphaName;
  switch (expected.plan.alpha.write) {
    case PlaneWrite::kAbsent:
      return {};
    case PlaneWrite::kCoded: {
      DecodedArray decoded;
      // Reusing listed_ is fine here because the image check has finished with it. Single bytes
      // have no order, so no relayout follows.
      Result result = decodeArray(expected, true, written, listed_, expected.alpha.size(), decoded);
      if (!result.ok()) return result;
      return compareWithPlane(name, "decodes to", {listed_.data(), decoded.written}, expected.alpha, decoded.total,
                              expected.alpha.size());
    }
    case PlaneWrite::kPlain:
      break;
  }
  return compareWithPlane(name, "lists", written, expected.alpha, written.size(), expected.alpha.size());
}

// Splits the file into its arrays and checks them in file order. A file cut short within the image
// fails there, before any of it is taken for alpha.
Result Verifier::checkRaw(const ConvertedImage& image, const OutputCoding& coding,
                                std::span<const uint8_t> raw, const ArrayNames& names) {
  Expected expected;
  Result result = prepare(image, coding, names, expected);
  if (!result.ok()) return result;
  const ArrayPlan& imagePlan = expected.plan.image;
  const bool alphaFollows = expected.plan.alpha.write != PlaneWrite::kAbsent;
  size_t at = 0;
  if (imagePlan.write != PlaneWrite::kAbsent) {
    /* The image array ends where its plane does; a coding whose end shows
       only at the end of the data is never followed by an alpha array. */
    size_t extent = raw.size();
    if (imagePlan.write == PlaneWrite::kPlain) {
      extent = static_cast<size_t>(std::min<uint64_t>(raw.size(), expected.listed.total()));
    } else if (alphaFollows) {
      // With a null output and capacity 0 the task describes the input alone. The extent returned
      // must not exceed raw.size(), as first() relies on it.
      const DecodeTask task{raw, nullptr, 0, expected.byteOrder, imagePlan.countBytes, imagePlan.sampleBytes, {}};
      extent = (*imagePlan.decoder->delimit)(task, expected.listed.total());
    }
    result = checkImage(expected, raw.first(extent));
    if (!result.ok()) return result;
    at = extent;
  }
  if (alphaFollows) {
    // Alpha takes all that remains, so surplus bytes after it are reported by checkAlpha as a
    // wrong size.
    result = checkAlpha(expected, raw.subspan(at));
    if (!result.ok()) return result;
    at = raw.size();
  }
  // Reached with bytes left over when no alpha follows: a plain image of 100 listed bytes in a
  // file of 104 leaves 4. If neither array is written, every byte is surplus.
  if (at != raw.size()) {
    return mismatch("", std::to_string(raw.size() - at) + " bytes follow the last array of the raw data file");
  }
  return {};
}

TextTee& Verifier::watch(OutputForm form, const ArrayNames& names, int32_t byteOrder, const ArraySizes& expected) {
  watched_ = form;
  watchedNames_ = names;
  rawSize_ = 0;
  // The old reader goes before the requests it was built on are overwritten.
  reader_.reset();
  if (form == OutputForm::kRawData && expected.image + expected.alpha > 0) raw_.reserve(expected.image + expected.alpha);
  if (form == OutputForm::kCSource && expected.image > 0) imageText_.reserve(expected.image);
  if (form == OutputForm::kCSource && expected.alpha > 0) alphaText_.reserve(expected.alpha);
  if (form == OutputForm::kCSource) {
    // The name comes from watchedNames_ and not from the parameter, so the request does not depend
    // on strings of the caller that may be gone when the text arrives.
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
  // rawSize_ is the count of bytes in use, while the buffer may be larger. Passing it as keep
  // preserves the earlier pieces when the buffer moves, so the pointer has to be fetched anew for
  // each piece.
  uint8_t* raw = v.raw_.grow(v.rawSize_, v.rawSize_ + piece.size());
  std::memcpy(raw + v.rawSize_, piece.data(), piece.size());
  v.rawSize_ += piece.size();
}

Result Verifier::checkWritten(const ConvertedImage& image, const OutputCoding& coding) {
  if (watched_ == OutputForm::kRawData) return checkRaw(image, coding, {raw_.data(), rawSize_}, watchedNames_);
  Expected expected;
  Result result = prepare(image, coding, watchedNames_, expected);
  if (!result.ok()) return result;
  if (!reader_) return mismatch("", "no C source was watched");
  result = reader_->finish();
  if (!result.ok()) return result;
  // Same order as requests_: image, then alpha. Presence is checked both ways, so an array that
  // the plan leaves out is refused as well as one that is missing.
  const PlaneWrite writes[] = {expected.plan.image.write, expected.plan.alpha.write};
  for (size_t i = 0; i < 2; ++i) {
    const std::string name(requests_[i].name);
    if (writes[i] != PlaneWrite::kAbsent && !requests_[i].found) {
      return mismatch(name, name + " is missing from the C source");
    }
    if (writes[i] == PlaneWrite::kAbsent && requests_[i].found) {
      return mismatch(name, name + " is in the C source although the compression code writes no such array");
    }
  }
  result = checkImage(expected, {imageText_.data(), requests_[0].size});
  if (result.ok()) result = checkAlpha(expected, {alphaText_.data(), requests_[1].size});
  return result;
}

Result Verifier::checkSource(const ConvertedImage& image, const OutputCoding& coding,
                                   std::string_view source, const ArrayNames& names) {
  // Replaces whatever was being watched before. The reader gets the byte order of the same coding
  // that checkWritten compares with, as watch() requires.
  watch(OutputForm::kCSource, names, coding.byteOrder).take(source);
  return checkWritten(image, coding);
}
