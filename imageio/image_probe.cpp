/* Pixel sizes from file headers. */
#include "image_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "bytes.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t be32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}
uint16_t be16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

/* Reads exactly size bytes at offset. */
bool readAt(int fd, uint64_t offset, uint8_t* to, size_t size) {
  while (size > 0) {
    const ssize_t got = pread(fd, to, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    to += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

/* JPEG: markers from offset 2 until a frame header; SOF0..SOF15 except
   DHT (C4), JPG (C8) and DAC (CC) carry the size. */
bool jpegSize(int fd, ImageSize& size) {
  uint64_t at = 2;
  for (int segments = 0; segments < 4096; ++segments) {
    uint8_t marker[4];
    if (!readAt(fd, at, marker, sizeof marker) || marker[0] != 0xFF) return false;
    if (marker[1] == 0xFF) { /* fill byte */
      ++at;
      continue;
    }
    const uint8_t type = marker[1];
    const uint16_t length = be16(marker + 2);
    if (type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC) {
      uint8_t frame[5];
      if (!readAt(fd, at + 4, frame, sizeof frame)) return false;
      size.height = be16(frame + 1);
      size.width = be16(frame + 3);
      return true;
    }
    if (type == 0xD9 || type == 0xDA || length < 2) return false; /* end or scan before any frame */
    at += 2 + uint64_t{length};
  }
  return false;
}

}  // namespace

bool probeImageSize(const char* path, ImageSize& size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t head[26] = {};
  bool known = false;
  if (readAt(fd, 0, head, 2)) {
    if (head[0] == 0xFF && head[1] == 0xD8) {
      known = jpegSize(fd, size);
    } else if (readAt(fd, 0, head, sizeof head)) {
      if (std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        size.width = be32(head + 16);
        size.height = be32(head + 20);
        known = true;
      } else if (head[0] == 'B' && head[1] == 'M') {
        const uint32_t headerSize = bytes::le32(head + 14);
        if (headerSize == 12) {
          size.width = bytes::le16(head + 18);
          size.height = bytes::le16(head + 20);
        } else {
          /* A negative height is a top-down image. */
          const auto magnitude = [](uint32_t field) {
            const int64_t value = static_cast<int32_t>(field);
            return static_cast<uint32_t>(value < 0 ? -value : value);
          };
          size.width = magnitude(bytes::le32(head + 18));
          size.height = magnitude(bytes::le32(head + 22));
        }
        known = true;
      }
    }
  }
  close(fd);
  return known;
}
