/* File heads and the pixel sizes in their headers. */
#include "image_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include "bytes.h"
#include "input_format.h"
#include "output_file.h"

namespace {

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

/* The file at path opened for its head (a FIFO does not block). */
UniqueFd openForHead(const char* path) { return UniqueFd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

/* The first bytes of fd into head; how many were read (0 on a read error). */
size_t readHead(int fd, std::span<uint8_t, kHeadBytes> head) {
  size_t size = 0;
  while (size < head.size()) {
    const ssize_t got = pread(fd, head.data() + size, head.size() - size, static_cast<off_t>(size));
    if (got < 0) return 0;
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  return size;
}

}  // namespace

bool probeBmpSize(int, std::span<const uint8_t> head, ImageSize& size) {
  if (head.size() < 26) return false;
  const uint32_t headerSize = bytes::le32(&head[14]);
  if (headerSize == 12) {
    size.width = bytes::le16(&head[18]);
    size.height = bytes::le16(&head[20]);
    return true;
  }
  /* A negative height is a top-down image. */
  const auto magnitude = [](uint32_t field) {
    const int64_t value = static_cast<int32_t>(field);
    return static_cast<uint32_t>(value < 0 ? -value : value);
  };
  size.width = magnitude(bytes::le32(&head[18]));
  size.height = magnitude(bytes::le32(&head[22]));
  return true;
}

bool probePngSize(int, std::span<const uint8_t> head, ImageSize& size) {
  if (!input_format::hasAt(head, 12, "IHDR") || head.size() < 24) return false;
  size.width = be32(&head[16]);
  size.height = be32(&head[20]);
  return true;
}

/* Markers from offset 2 until a frame header; SOF0..SOF15 except DHT (C4),
   JPG (C8) and DAC (CC) carry the size. */
bool probeJpegSize(int fd, std::span<const uint8_t>, ImageSize& size) {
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

bool probeImageSize(const char* path, ImageSize& size) {
  const UniqueFd file = openForHead(path);
  if (!file) return false;
  uint8_t head[kHeadBytes];
  const std::span<const uint8_t> read(head, readHead(file.get(), head));
  const InputFormat* format = findInputByContent(read);
  return format != nullptr && format->probeSize(file.get(), read, size);
}

const InputFormat* probeInputFormat(const char* path) {
  const UniqueFd file = openForHead(path);
  if (!file) return nullptr;
  uint8_t head[kHeadBytes];
  return findInputByContent(std::span<const uint8_t>(head, readHead(file.get(), head)));
}
