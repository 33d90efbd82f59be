/* LVGL images read back from their layout. */
#include "lvgl_reader.h"

#include <charconv>
#include <cstring>
#include <string>

#include "bytes.h"
#include "lvgl_codec.h"

namespace lvgl {
namespace {

Result fault(std::string cause) { return failure(kResultRefused, {}, cause); }

// Returns a view into the same text. Only blanks and tabs go; any other character stays and makes
// the later comparisons fail.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads back what flagsText writes, one term between bars at a time: "0 |
// LV_IMAGE_FLAGS_COMPRESSED" gives 0x0008. On false, flags may hold the terms read so far.
bool flagsOf(std::string_view text, uint16_t& flags) {
  flags = 0;
  bool first = true;
  while (!text.empty()) {
    const size_t bar = text.find('|');
    const std::string_view term = trimmed(text.substr(0, bar));
    // Zero adds no bit and is accepted only as the leading term.
    if (term == "0" && first) {
    } else if (term == "LV_IMAGE_FLAGS_COMPRESSED") {
      flags |= kFlagCompressed;
    } else if (term == "LV_IMAGE_FLAGS_PREMULTIPLIED") {
      flags |= kFlagPremultiplied;
    } else {
      return false;
    }
    first = false;
    // Without another bar the rest becomes empty, which ends the loop.
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  }
  // Still first means that no term was read, so an empty text is refused.
  return !first;
}

}  // namespace

bool fieldValue(std::string_view text, std::string_view key, std::string_view& value) {
  // The dot and the " = " make the key match whole: ".data = " does not find ".data_size = ", nor
  // ".h = " a longer key that begins with h.
  const std::string lead = "." + std::string(key) + " = ";
  const size_t at = text.find(lead);
  if (at == std::string_view::npos) return false;
  const size_t start = at + lead.size();
  const size_t end = text.find_first_of(",\n", start);
  // The value must end in a comma on its own line; reaching the line break first counts as a
  // missing field. "    .w = 48," gives 48, as a view into text.
  if (end == std::string_view::npos || text[end] != ',') return false;
  value = trimmed(text.substr(start, end - start));
  return true;
}

bool number16(std::string_view text, uint16_t& value) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be one decimal number: "0x10" stops at the x, an empty text or a sign is
  // an error, and 65536 passes the parser but not the range. value is written only on success.
  if (error != std::errc() || end != text.data() + text.size() || number > 0xFFFF) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

// payload is a view into file, which must outlive it. The colour format code is taken as read;
// plainArraysOf refuses one that kFormats lacks.
Result readBin(std::span<const uint8_t> file, Header& header, std::span<const uint8_t>& payload) {
  // Comes before any byte is read; a file of exactly 12 bytes passes and gives an empty payload.
  if (file.size() < kHeaderBytes) return fault("the file is shorter than LVGL's 12-byte header");
  if (file[0] != kMagic) return fault("the header's magic is not 0x19");
  header.cf = file[1];
  header.flags = bytes::le16(file.data() + 2);
  header.width = bytes::le16(file.data() + 4);
  header.height = bytes::le16(file.data() + 6);
  header.stride = bytes::le16(file.data() + 8);
  payload = file.subspan(kHeaderBytes);
  return {};
}

Result readDescriptor(std::string_view text, std::string_view name, Header& header) {
  const std::string lead = "const lv_image_dsc_t " + std::string(name) + " = {";
  // Searches from the end, so the last descriptor of that name is the one read.
  const size_t start = text.rfind(lead);
  if (start == std::string_view::npos) return fault("no descriptor " + lead + "...}");
  const std::string_view body = text.substr(start + lead.size());
  const std::string map = std::string(name) + "_map";
  std::string_view magic, cf, flags, width, height, stride, dataSize, data;
  if (!fieldValue(body, "magic", magic) || !fieldValue(body, "cf", cf) || !fieldValue(body, "flags", flags) ||
      !fieldValue(body, "w", width) || !fieldValue(body, "h", height) || !fieldValue(body, "stride", stride) ||
      !fieldValue(body, "data_size", dataSize) || !fieldValue(body, "data", data)) {
    return fault("the descriptor " + std::string(name) + " lacks a header field, data_size or data");
  }
  constexpr std::string_view kCfLead = "LV_COLOR_FORMAT_";
  // Null for a missing prefix as well as for an unknown name, so the test below covers both.
  const Format* format = cf.starts_with(kCfLead) ? findFormat(cf.substr(kCfLead.size())) : nullptr;
  // findFormat takes any letter case, hence the second comparison with the exact spelling that C
  // needs. The order counts: the null test guards format->name, and a format that is not null
  // means cf is long enough for substr. The calls further on fill the header as they go, so a
  // failure can leave it partly set.
  if (magic != "LV_IMAGE_HEADER_MAGIC" || format == nullptr || format->name != cf.substr(kCfLead.size()) ||
      !flagsOf(flags, header.flags) || !number16(width, header.width) || !number16(height, header.height) ||
      !number16(stride, header.stride)) {
    return fault("the descriptor " + std::string(name) + "'s header fields are not LVGL's");
  }
  // Compared as text with what writeCSource prints: for the name icon, "sizeof(icon_map)" and
  // "icon_map".
  if (dataSize != "sizeof(" + map + ")" || data != map) {
    return fault("the descriptor " + std::string(name) + " does not point at " + map);
  }
  header.cf = format->code;
  return {};
}

Result decodePayload(const Header& header, std::span<const uint8_t> payload, std::vector<uint8_t>& data) {
  // Uncompressed data is copied without looking at the format or the size; plainArraysOf checks
  // both.
  if ((header.flags & kFlagCompressed) == 0) {
    data.assign(payload.begin(), payload.end());
    return {};
  }
  // The format is needed here for the RLE block size, for example 3 bytes for ARGB8565.
  const Format* format = findCode(header.cf);
  if (format == nullptr) return fault("the colour format " + std::to_string(header.cf) + " is none of ours");
  // Guards the three 32-bit reads below.
  if (payload.size() < kCompressedHeaderBytes) return fault("the compressed data is shorter than its 12-byte header");
  const uint32_t method = bytes::le32(payload.data());
  const uint32_t streamBytes = bytes::le32(payload.data() + 4);
  const uint32_t size = bytes::le32(payload.data() + 8);
  const std::span<const uint8_t> stream = payload.subspan(kCompressedHeaderBytes);
  // Has to match exactly, so both a stream cut short and extra bytes after it are refused: a
  // payload of 112 bytes must state 100.
  if (stream.size() != streamBytes) {
    return fault("the compressed size says " + std::to_string(streamBytes) + " bytes, " +
                 std::to_string(stream.size()) + " follow");
  }
  Result result;
  if (method == kCodings[findCoding("rle")].method) {
    result = rleDecode(stream, rleBlockBytes(*format), size, data);
  } else if (method == kCodings[findCoding("lz4")].method) {
    result = lz4Decode(stream, size, data);
  } else {
    return fault("the compression method " + std::to_string(method) + " is neither RLE (1) nor LZ4 (2)");
  }
  // Only methods 1 and 2 get here, and the build checks that a method equals its index in
  // kCodings, so it can index the table directly.
  if (!result.ok()) result.cause = std::string(kCodings[method].title) + ": " + result.cause;
  return result;
}

// Undoes the padding of makeImage, so that the result can be compared with what rowArrays gives
// for the same row and byte order.
Result plainArraysOf(const Header& header, std::span<const uint8_t> data, std::vector<uint8_t>& plain) {
  const Format* format = findCode(header.cf);
  if (format == nullptr) return fault("the colour format " + std::to_string(header.cf) + " is none of ours");
  const FormatRow& row = *rowOf(*format);
  const size_t width = header.width;
  // The same rounding as in makeImage, which the two must share: I4 with 5 pixels takes (20 + 7) /
  // 8 = 3 bytes.
  const size_t rowBytes = (width * static_cast<size_t>(format->bitsPerPixel) + 7) / 8;
  const size_t stride = header.stride;
  const size_t alphaRow = row.alphaBuffer ? width : 0;
  const size_t alphaStride = row.alphaBuffer ? stride / 2 : 0;
  // Each copy below takes a full row out of one stride, so a shorter stride would run into the
  // next row.
  if (stride < rowBytes || alphaStride < alphaRow) {
    return fault("the stride " + std::to_string(stride) + " is less than a row's " + std::to_string(rowBytes) + " bytes");
  }
  const size_t table = static_cast<size_t>(row.paletteTableBytes);
  const size_t size = table + header.height * (stride + alphaStride);
  // Equality keeps the copies inside data: RGB565 of 5 x 3 pixels with a stride of 12 must hold 36
  // bytes, of which 30 go to plain.
  if (data.size() != size) {
    return fault("the data holds " + std::to_string(data.size()) + " bytes; " + std::string(format->name) + " of " +
                 std::to_string(header.width) + " x " + std::to_string(header.height) + " with a stride of " +
                 std::to_string(stride) + " takes " + std::to_string(size));
  }
  plain.resize(table + header.height * (rowBytes + alphaRow));
  std::memcpy(plain.data(), data.data(), table);
  const uint8_t* from = data.data() + table;
  uint8_t* to = plain.data() + table;
  // from advances by the stride and to by the used bytes, which leaves the padding out.
  for (size_t y = 0; y < header.height; ++y, from += stride, to += rowBytes) std::memcpy(to, from, rowBytes);
  // Both pointers now stand at the alpha plane. Formats without one have alphaRow 0 and skip the
  // loop.
  for (size_t y = 0; y < header.height && alphaRow != 0; ++y, from += alphaStride, to += alphaRow) {
    std::memcpy(to, from, alphaRow);
  }
  return {};
}

}  // namespace lvgl
