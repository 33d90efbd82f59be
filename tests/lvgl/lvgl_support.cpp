/* LVGL images read from their layout, for the tests. */
#include "lvgl_support.h"

#include <lz4.h>

#include <algorithm>
#include <filesystem>

namespace lvgl_test {

std::string referenceDir() { return PIXORANT_LVGL_REFERENCE; }

// Writes why only when it returns false, so a caller can stream it straight into its assertion.
bool referenceFound(std::string& why) {
  if (std::filesystem::exists(referenceDir() + "/README.md") && std::filesystem::is_directory(referenceDir() + "/outputs")) {
    return true;
  }
  why = "the LVGL reference folder " + referenceDir() +
        " (inputs/, outputs/, README.md) is missing: configure with -DPIXORANT_LVGL_REFERENCE=DIR";
  return false;
}

namespace {
// Little-endian; the caller must have checked that at + 1 lies inside bytes.
uint16_t at16(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
uint32_t at32(const std::vector<uint8_t>& bytes, size_t at) {
  return at16(bytes, at) | static_cast<uint32_t>(at16(bytes, at + 2)) << 16;
}

// Each control byte counts blocks, not bytes: with the top bit set, that many literal blocks
// follow, otherwise one block follows that is repeated that many times. Reading stops once size
// bytes are written, so stream bytes after that are ignored.
std::optional<std::vector<uint8_t>> rleAsLvglReadsIt(const std::vector<uint8_t>& stream, size_t block, size_t size) {
  std::vector<uint8_t> data(size, kUnset);
  size_t written = 0;
  size_t at = 0;
  while (at < stream.size() && written < size) {
    const uint8_t control = stream[at++];
    if ((control & 0x80) != 0) {
      const size_t bytes = (control & 0x7F) * block;
      // Literals may overrun the end by less than one block, the padding of a last partial block.
      // With size 10 and block 4, three literal blocks (12 bytes) pass and the copy below is cut
      // to 10; four (16) fail.
      if (at + bytes > stream.size() || written + bytes >= size + block) return std::nullopt;
      std::copy_n(stream.begin() + at, std::min(bytes, size - written), data.begin() + written);
      written += bytes;
      at += bytes;
      continue;
    }
    if (at + block > stream.size()) return std::nullopt;
    const bool past = written + control * block > size;
    // An overrun below one block guarantees that control - 1 copies still fit. With size 10 and
    // block 4, a repeat of 3 from the start writes 8 bytes and leaves bytes 8 and 9 at kUnset.
    if (past && written + control * block >= size + block) return std::nullopt;
    for (size_t copy = 0; copy < (past ? control - 1u : control); ++copy, written += block) {
      std::copy_n(stream.begin() + at, block, data.begin() + written);
    }
    if (past) return data;
    at += block;
  }
  if (written < size) return std::nullopt;
  return data;
}
}  // namespace

std::optional<ImageFile> parseImage(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 12) return std::nullopt;
  ImageFile file;
  file.magic = bytes[0];
  file.cf = bytes[1];
  file.flags = at16(bytes, 2);
  file.width = at16(bytes, 4);
  file.height = at16(bytes, 6);
  file.stride = at16(bytes, 8);
  file.payload.assign(bytes.begin() + 12, bytes.end());
  // Uncompressed: method, streamBytes, dataBytes and stream keep their empty defaults.
  if ((file.flags & 0x08) == 0) return file;
  if (file.payload.size() < 12) return std::nullopt;
  file.method = at32(file.payload, 0);
  file.streamBytes = at32(file.payload, 4);
  file.dataBytes = at32(file.payload, 8);
  // The payload keeps its three fields as well, so it can still be compared whole with a C
  // source's array.
  file.stream.assign(file.payload.begin() + 12, file.payload.end());
  return file;
}

std::optional<std::vector<uint8_t>> dataOf(const ImageFile& file, size_t blockBytes) {
  if ((file.flags & 0x08) == 0) return file.payload;
  if (file.stream.size() != file.streamBytes) return std::nullopt;
  if (file.method == 1) return rleAsLvglReadsIt(file.stream, blockBytes, file.dataBytes);
  if (file.method != 2) return std::nullopt;
  std::vector<uint8_t> data(file.dataBytes);
  const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(file.stream.data()),
                                          reinterpret_cast<char*>(data.data()), static_cast<int>(file.stream.size()),
                                          static_cast<int>(data.size()));
  // A malformed block gives a negative result and a short one a smaller count; both fail here.
  if (decoded != static_cast<int>(data.size())) return std::nullopt;
  return data;
}

CSource splitCSource(const std::string& text) {
  CSource split;
  // The marker is 11 characters long, hence the open + 11 below. If either marker is missing,
  // every part stays empty.
  const size_t open = text.find("_map[] = {\n");
  const size_t close = text.find("\n};\n", open);
  if (open == std::string::npos || close == std::string::npos) return split;
  split.before = text.substr(0, open + 11);
  split.body = text.substr(open + 11, close - open - 11);
  split.after = text.substr(close);
  for (size_t at = split.body.find("0x"); at != std::string::npos; at = split.body.find("0x", at + 2)) {
    split.bytes.push_back(static_cast<uint8_t>(std::stoul(split.body.substr(at + 2, 2), nullptr, 16)));
  }
  return split;
}

}  // namespace lvgl_test
