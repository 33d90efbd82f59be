/* LVGL 8 images read back from their layout. */
#include "lvgl8_reader.h"

#include <charconv>
#include <string>
#include <utility>

#include "lvgl_reader.h"

namespace lvgl::v8 {
namespace {

Result fault(std::string cause) { return failure(kResultRefused, {}, cause); }

// The shift brings the field down to bit 0 and the mask drops the fields above it; for 3 bits the
// mask is (1 << 3) - 1 = 7.
uint32_t field(uint32_t word, std::string_view name) {
  return (word >> fieldShift(name)) & ((1u << fieldBits(name)) - 1);
}

/* The depth whose lv_conf.h settings the guard `#if !(condition)` then
   `#error` in head requires; kAny without a guard; false for a guard of no
   depth. */
bool guardDepth(std::string_view head, Depth& depth) {
  constexpr std::string_view kLead = "\n#if !(";
  // Set before the search, so a head without a guard succeeds with kAny and not with a value left
  // by the caller.
  depth = Depth::kAny;
  const size_t at = head.find(kLead);
  if (at == std::string_view::npos) return true;
  const size_t start = at + kLead.size();
  const size_t end = head.find(")\n#error \"", start);
  // The condition must stand on one line. A newline before the closing parenthesis means that the
  // #error found belongs to some later text, not to this #if.
  if (end == std::string_view::npos || head.find('\n', start) < end) return false;
  for (const DepthRow& row : kDepths) {
    // The condition is compared as text, not evaluated, so even a different spacing makes the
    // guard unknown.
    if (row.condition == head.substr(start, end - start)) {
      depth = row.depth;
      return true;
    }
  }
  return false;
}

/* data_size: a number, or the pixels times LV_COLOR_SIZE / 8 or
   LV_IMG_PX_SIZE_ALPHA_BYTE as the guard's depth sets them. */
bool dataSizeOf(std::string_view text, Depth depth, uint64_t& size) {
  uint64_t number = 0;
  // Parsing stops at the first character that is no digit. A leading space or sign, or a number
  // too large for 64 bits, is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  const std::string_view rest = text.substr(static_cast<size_t>(end - text.data()));
  // The macro forms have a value only at a known depth; without a row, a plain number alone is
  // accepted.
  const DepthRow* row = depthOf(depth);
  if (rest.empty()) {
    size = number;
  } else if (row != nullptr && rest == " * LV_COLOR_SIZE / 8") {
    // Multiplied before dividing, in the order C evaluates the expression: 200 pixels at 16 bits
    // give 3200 / 8 = 400.
    size = number * static_cast<uint64_t>(row->colourBits) / 8;
  } else if (row != nullptr && rest == " * LV_IMG_PX_SIZE_ALPHA_BYTE") {
    size = number * static_cast<uint64_t>(row->alphaPixelBytes);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The outputs are written only once the checks have passed. payload is a view into file, which
// must outlive it; its length and the cf value are not checked against a format here.
Result readBin(std::span<const uint8_t> file, Header& header, std::span<const uint8_t>& payload) {
  if (file.size() < kHeaderBytes) return fault("the file is shorter than LVGL 8's 4-byte header");
  uint32_t word = 0;
  // The inverse of headerBytes. Each byte is widened to unsigned first, so shifting the last one
  // by 24 cannot reach the sign bit of an int.
  for (size_t i = 0; i < kHeaderBytes; ++i) word |= static_cast<uint32_t>(file[i]) << (8 * i);
  if (field(word, "always_zero") != 0 || field(word, "reserved") != 0) {
    return fault("the header's always_zero or reserved bits are set");
  }
  header.cf = static_cast<uint8_t>(field(word, "cf"));
  header.width = static_cast<uint16_t>(field(word, "w"));
  header.height = static_cast<uint16_t>(field(word, "h"));
  payload = file.subspan(kHeaderBytes);
  return {};
}

Result readCSource(std::string_view head, std::string_view tail, std::string_view name, Described& described) {
  // The guard is read first because data_size may be an expression that needs its depth. described
  // is filled step by step, so after a failure it may hold only some values.
  if (!guardDepth(head, described.depth)) return fault("the colour depth guard names no depth of LVGL 8's");
  // The " = {" is part of the search text, so looking for icon does not stop at a descriptor
  // called icon_2.
  const std::string lead = "const lv_img_dsc_t " + std::string(name) + " = {";
  const size_t start = tail.rfind(lead);
  if (start == std::string_view::npos) return fault("no descriptor " + lead + "...}");
  const std::string_view body = tail.substr(start + lead.size());
  const std::string map = std::string(name) + "_map";
  std::string_view cf, zero, reserved, width, height, dataSize, data;
  if (!fieldValue(body, "header.cf", cf) || !fieldValue(body, "header.always_zero", zero) ||
      !fieldValue(body, "header.reserved", reserved) || !fieldValue(body, "header.w", width) ||
      !fieldValue(body, "header.h", height) || !fieldValue(body, "data_size", dataSize) ||
      !fieldValue(body, "data", data)) {
    return fault("the descriptor " + std::string(name) + " lacks a header field, data_size or data");
  }
  constexpr std::string_view kCfLead = "LV_IMG_CF_";
  // The cf name does not tell the depth, so the default one serves for the lookup; only the name
  // and code of the format found are used.
  const Format* format = cf.starts_with(kCfLead) ? findFormat(cf.substr(kCfLead.size()), kDefaultDepth) : nullptr;
  // The order matters: the null test comes before the name is read, and number16 fills width and
  // height before they are compared with the limit.
  if (format == nullptr || format->name != cf.substr(kCfLead.size()) || zero != "0" || reserved != "0" ||
      !number16(width, described.header.width) || !number16(height, described.header.height) ||
      described.header.width > kLargestSide || described.header.height > kLargestSide) {
    return fault("the descriptor " + std::string(name) + "'s header fields are not LVGL 8's");
  }
  described.header.cf = format->code;
  if (!dataSizeOf(dataSize, described.depth, described.dataSize)) {
    return fault("the descriptor " + std::string(name) + "'s data_size is no size at its colour depth");
  }
  // The field has to be the bare array name; a cast or an added offset is refused.
  if (data != map) return fault("the descriptor " + std::string(name) + " does not point at " + map);
  return {};
}

Result plainArraysOf(const Format& format, const Header& header, std::span<const uint8_t> data,
                     std::vector<uint8_t>& plain) {
  const FormatRow& row = *rowOf(format);
  const size_t rowBytes = (size_t{header.width} * static_cast<size_t>(bitsPerPixel(row)) + 7) / 8;
  // Rows are rounded up to whole bytes: 10 x 3 pixels at 1 bit take 2 * 3 = 6 bytes after the
  // palette table.
  const size_t size = static_cast<size_t>(row.paletteTableBytes) + header.height * rowBytes;
  if (data.size() != size) {
    return fault("the data holds " + std::to_string(data.size()) + " bytes; " + std::string(format.name) + " of " +
                 std::to_string(header.width) + " x " + std::to_string(header.height) + " takes " +
                 std::to_string(size));
  }
  plain.assign(data.begin(), data.end());
  // Exchanging the two bytes again undoes the swap made by makeImage. It works on the copy, so the
  // caller's data keeps its stored order, and steps by whole pixels so that any further byte of a
  // pixel stays in place.
  if (swapsBytes(format)) {
    const size_t pixelBytes = static_cast<size_t>(bitsPerPixel(row)) / 8;
    for (size_t at = 0; at + pixelBytes <= plain.size(); at += pixelBytes) std::swap(plain[at], plain[at + 1]);
  }
  return {};
}

}  // namespace lvgl::v8
