/* The verify library applied to one converted file of a convert run. */
#include "output_checks.h"

#include <algorithm>

#include "format_table.h"
#include "lvgl8_reader.h"
#include "lvgl_reader.h"
#include "planes_view.h"

namespace cli {
namespace {

ConvertedImage convertedImageOf(const core::Planes& planes, const ConvertOptions& options) {
  return core::convertedView(planes, options.lsbBitOrder, options.colour);
}

/* A failure with its cause led by what failed. */
Result led(Result result, const char* lead) {
  // A success passes through untouched; only the cause changes, so the code and file of the
  // failure stay as they were.
  if (!result.ok()) result.cause = lead + result.cause;
  return result;
}

}  // namespace

TextTee& watchWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                      const ConvertOptions& options) {
  // The plane sizes are signed. A negative one is raised to 0 before the cast, which would
  // otherwise turn it into a huge expected size.
  const ArraySizes expected{static_cast<size_t>(std::max(planes.imageSize, 0)),
                            static_cast<size_t>(std::max(planes.alphaSize, 0))};
  return verifier.watch(options.kind == OutputKind::kBin ? OutputForm::kRawData : OutputForm::kCSource,
                        {layout.imageName, layout.alphaName}, layout.byteOrder, expected);
}

Result verifyWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                     const core::LayoutFacts& facts, const ConvertOptions& options) {
  // layout.compression must be set, since it is dereferenced untested. The verifier has to be the
  // one watchWritten was called on, as it holds what the tee saw.
  const OutputCoding coding{layout.compression->flags, layout.byteOrder, facts.countBytes};
  return led(verifier.checkWritten(convertedImageOf(planes, options), coding), "verification failed: ");
}

namespace {
/* The descriptor follows the array, and LVGL 8's guard comes before it;
   each text is bounded by the names in it (each at most the symbol and its
   suffix, four times). */
size_t descriptorRoom(const std::string& symbol) { return 1024 + 4 * symbol.size(); }
}  // namespace

// Members are initialised in the order they are declared, so mapName_ is built from symbol_, not
// from the parameter already moved from, and request_ comes after the map_ it points to.
// Reordering the declarations would break this.
LvglReadBack::LvglReadBack(OutputKind kind, std::string symbol)
    : kind_(kind), symbol_(std::move(symbol)), mapName_(symbol_ + "_map"), request_{mapName_, &map_} {
  // For a .bin output reader_ stays empty, so only the C source paths may use it, in take() and
  // finishMap().
  if (kind_ == OutputKind::kLvgl) reader_.emplace(std::span<CArrayRequest>(&request_, 1), 1);
}

void LvglReadBack::take(std::string_view piece) {
  if (kind_ == OutputKind::kLvglBin) {
    bin_.insert(bin_.end(), piece.begin(), piece.end());
    return;
  }
  reader_->take(piece);
  // The symbol "logo" gives 1024 + 4 * 4 = 1040 bytes, the bound for both the head and the tail
  // kept.
  const size_t room = descriptorRoom(symbol_);
  if (head_.size() < room) head_.append(piece.substr(0, room - head_.size()));
  // A piece this long supplies the whole tail by itself, so what was kept before is replaced. A
  // shorter one is appended, because the descriptor may be spread over several pieces.
  if (piece.size() >= room) {
    tail_.assign(piece.substr(piece.size() - room));
  } else {
    tail_.append(piece);
    // Trimming waits until the tail passes twice the room, so the bytes are not shifted on every
    // small piece. With a room of 1040 it may grow to 2080 before it is cut back to its last 1040
    // bytes.
    if (tail_.size() > 2 * room) tail_.erase(0, tail_.size() - room);
  }
}

Result LvglReadBack::check(Verifier& verifier, const core::Planes& planes, const lvgl::Header& expected,
                           const ConvertOptions& options) {
  lvgl::Header header;
  std::span<const uint8_t> payload;
  Result result;
  if (kind_ == OutputKind::kLvglBin) {
    result = lvgl::readBin(bin_, header, payload);
  } else {
    result = finishMap(payload);
    if (result.ok()) result = lvgl::readDescriptor(tail_, symbol_, header);
  }
  // This comes before decoding because the header read back, not the expected one, steers the
  // steps below. Each later step runs only while result is ok, so the first failure is the one
  // reported.
  if (result.ok() && !(header == expected)) {
    result = failure(kResultRefused, {}, "the image header read back is not the one written");
  }
  std::vector<uint8_t> data;
  if (result.ok()) result = lvgl::decodePayload(header, payload, data);
  std::vector<uint8_t> plain;
  if (result.ok()) result = lvgl::plainArraysOf(header, data, plain);
  if (result.ok()) result = compare(verifier, planes, options, plain);
  return led(result, "verification failed: ");
}

Result LvglReadBack::check8(Verifier& verifier, const core::Planes& planes, const lvgl::v8::Header& expected,
                            const ConvertOptions& options) {
  // options.lvgl8Format must be set before this is called; the format comes from there and not
  // from the header read back.
  const lvgl::v8::Format& format = *options.lvgl8Format;
  lvgl::v8::Header header;
  std::span<const uint8_t> payload;
  Result result;
  if (kind_ == OutputKind::kLvglBin) {
    result = lvgl::v8::readBin(bin_, header, payload);
  } else {
    result = finishMap(payload);
    lvgl::v8::Described described;
    if (result.ok()) result = lvgl::v8::readCSource(head_, tail_, symbol_, described);
    if (result.ok() && described.depth != format.depth) {
      result = failure(kResultRefused, {}, "the colour depth guard is not the format's");
    }
    // The descriptor states the size separately from the array, so the two can disagree even when
    // each is well formed.
    if (result.ok() && described.dataSize != payload.size()) {
      result = failure(kResultRefused, {},
                       "data_size is " + std::to_string(described.dataSize) + " bytes, " + mapName_ + " holds " +
                           std::to_string(payload.size()));
    }
    // This copy also runs after a failure, which does no harm because the comparison below tests
    // result first.
    header = described.header;
  }
  if (result.ok() && !(header == expected)) {
    result = failure(kResultRefused, {}, "the image header read back is not the one written");
  }
  std::vector<uint8_t> plain;
  if (result.ok()) result = lvgl::v8::plainArraysOf(format, header, payload, plain);
  if (result.ok()) result = compare(verifier, planes, options, plain);
  return led(result, "verification failed: ");
}

Result LvglReadBack::finishMap(std::span<const uint8_t>& payload) {
  // The reader has to finish before found and size are consulted, and its own error takes
  // precedence over a missing array.
  Result result = reader_->finish();
  if (result.ok() && !request_.found) result = failure(kResultRefused, mapName_, "the C source defines no " + mapName_);
  // The span points into map_, so it is valid only while this object lives and map_ is unchanged.
  // It is set on failure too; callers test the result before using it.
  payload = {map_.data(), request_.size};
  return result;
}

Result LvglReadBack::compare(Verifier& verifier, const core::Planes& planes, const ConvertOptions& options,
                             std::span<const uint8_t> plain) {
  /* The plain arrays of both versions: LVGL 9's in the format's byte order, LVGL 8's least significant byte first. */
  const FormatRow& row = kFormatRows[options.format];
  // Without an LVGL 9 format, as for an LVGL 8 image, this is false and the plain arrays are
  // compared least significant byte first.
  const bool bigEndian = options.lvglFormat != nullptr && options.lvglFormat->swapped;
  const OutputCoding coding{kCompressionRows[lvgl::plainCodeRow(row)].flags, bigEndian ? 0 : 1, 0};
  return verifier.checkRaw(convertedImageOf(planes, options), coding, plain, {mapName_, mapName_ + " alpha"});
}

Result previewOf(const core::Image& image, const core::Planes& planes, const core::LayoutOptions& layout,
                 const ConvertOptions& options, core::Preview& result) {
  // A background of -1 means none, which keeps an unset one distinct from a colour whose value is
  // 0.
  const core::PreviewRequest request{options.lsbBitOrder, options.colour, options.previewColour,
                                     layout.compression->flags, options.coverage,
                                     options.background ? static_cast<int32_t>(*options.background) : -1};
  return led(core::previewOf(image, planes, request, result), "preview: ");
}

}  // namespace cli
