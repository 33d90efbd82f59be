/* Scratch files, input splitting and invariant failures for the fuzz targets. */
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Gives the fuzz targets a place on disk and a way to split their input. The first call to
// scratchDirectory creates a uniquely named directory, which stays the same for the whole process
// and is deleted at normal exit. FuzzInput moves its own pointer and size forward, so the order of
// reads decides which bytes each value gets.
int fuzzResult = 0;

namespace {

struct ScratchDirectory {
  std::string path;

  ScratchDirectory() {
    std::string base = "/dev/shm";
    struct stat status;
    if (stat(base.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || access(base.c_str(), W_OK) != 0) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string and holds
    // the real path afterwards.
    std::string pattern = base + "/pixorant-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("pixorant fuzz: mkdtemp");
      std::abort();
    }
    path = pattern;
  }

  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& scratchDirectory() {
  static ScratchDirectory directory;
  return directory.path;
}

std::string writeScratchFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = scratchDirectory() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  // An empty input skips fwrite and leaves an empty file. fclose is checked too, since buffered
  // bytes may fail to reach the disk only then.
  if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror("pixorant fuzz: cannot write the scratch input");
    std::abort();
  }
  return path;
}

uint8_t FuzzInput::byte() {
  if (size == 0) return 0;
  const uint8_t value = *data;
  ++data;
  --size;
  return value;
}

uint16_t FuzzInput::le16() {
  const uint16_t low = byte();
  // The low byte is read in its own statement because the operands of | have no fixed order: bytes
  // 34 12 must give 0x1234.
  return static_cast<uint16_t>(low | (byte() << 8));
}

uint32_t FuzzInput::le32() {
  const uint32_t low = le16();
  return low | (static_cast<uint32_t>(le16()) << 16);
}

/* Present in sanitizer builds; it writes where the sanitizers report, which
   is still open when libFuzzer runs with stderr closed (-close_fd_mask). */
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

void fuzzFail(const char* what, long long got, long long expected) {
  char message[512];
  std::snprintf(message, sizeof message, "pixorant fuzz: invariant broken: %s (got %lld, expected %lld)", what,
                got, expected);
  std::fflush(stdout);
  if (__sanitizer_report_error_summary != nullptr) {
    __sanitizer_report_error_summary(message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  std::abort();
}
