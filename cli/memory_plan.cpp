/* Memory estimates and the gate that admits files by them. */
#include "memory_plan.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "format_table.h"
#include "image_probe.h"

namespace cli {
namespace {

/* Bits a pixel takes in the image plane the format writes (a YUV pair's
   pixelUnit is the bytes of one of its pixels). */
uint64_t planeBits(const FormatRow& row) {
  switch (row.group) {
    case kGroupPalette: return static_cast<uint64_t>(row.indexBits);
    case kGroupColourOnly: return 0;
    default: return static_cast<uint64_t>(unitBits(row.pixelUnit));
  }
}

constexpr uint64_t kFixedBytes = uint64_t{8} << 20;
/* A thread's stack (8 MiB) and the 64 MiB glibc reserves for its arena. */
constexpr uint64_t kWorkerReservedBytes = uint64_t{72} << 20;

}  // namespace

uint64_t estimateMemory(const InputFile& file, const ConvertOptions& options) {
  ImageSize size;
  if (!probeImageSize(file.path.c_str(), size)) return 0;
  const FormatRow& row = kFormatRows[options.format];
  /* In eighths of a byte per pixel. */
  uint64_t eighths = 4 * 8;
  const uint64_t plane = planeBits(row) + (row.alphaBuffer ? 8 : 0);
  eighths += 2 * plane;
  if (options.compression != kNoCompression) eighths += plane / 2;
  /* An LVGL image: its plain arrays, its data, a compressed copy, and when
     read back the file, its data and its plain arrays again. */
  if (isLvglKind(options.kind)) eighths += 6 * plane;
  if (!options.previewDirectory.empty() || !options.reportFile.empty() || !options.manifestFile.empty()) {
    eighths += 8 * 8;
  }
  eighths += eighths / 8;
  const uint64_t pixels = uint64_t{size.width} * uint64_t{size.height};
  return pixels / 8 * eighths + kFixedBytes;
}

uint64_t defaultMemoryLimit(unsigned jobs) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  uint64_t limit = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) / 2 : uint64_t{1} << 32;
  struct rlimit space {};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    /* The address space the process holds already, and what each worker
       reserves before it allocates a byte: its stack and its malloc arena. */
    uint64_t held = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      unsigned long long sizePages = 0;
      if (std::fscanf(statm, "%llu", &sizePages) == 1 && pageSize > 0) held = sizePages * uint64_t(pageSize);
      std::fclose(statm);
    }
    held += uint64_t{jobs} * kWorkerReservedBytes;
    const uint64_t total = uint64_t(space.rlim_cur);
    limit = std::min<uint64_t>(limit, total > held ? (total - held) / 4 * 3 : 0);
  }
  return limit;
}

MemoryGate::Ticket MemoryGate::admit(uint64_t bytes) {
  std::unique_lock lock(mutex_);
  /* In turn: a large file that waits is not overtaken by smaller ones
     that would keep it waiting for ever. */
  const uint64_t turn = arrived_++;
  released_.wait(lock, [&] { return turn == serving_ && (admitted_ == 0 || admitted_ + bytes <= limit_); });
  admitted_ += bytes;
  ++serving_;
  lock.unlock();
  released_.notify_all();
  return Ticket(*this, bytes);
}

void MemoryGate::release(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    admitted_ -= bytes;
  }
  released_.notify_all();
}

}  // namespace cli
