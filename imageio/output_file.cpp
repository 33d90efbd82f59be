/* Temporary file then rename; non-blocking opens of inputs. */
#include "output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

/* Paths of the temporary files being written, for the signal handler, which
   may only call async-signal-safe functions: a fixed table whose slots are
   claimed with an atomic flag before the file is made and hold its path
   once it exists. The signal may be handled on any thread: the handler
   waits for the files other threads are making (their signals are blocked
   meanwhile), so none is made unseen, and no file is made once it runs. */
constexpr int kSlotCount = 256;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct TemporarySlot {
  std::atomic<int> state{0}; /* 0 free, 1 its file is being made, 2 holds the file's path */
  char path[PATH_MAX]{};
};
/* Zero before the program starts: no page of the table is touched until a
   slot is used. */
constinit TemporarySlot temporarySlots[kSlotCount];
constinit std::atomic<bool> cleanupStarted{false};

int claimSlot() {
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = 0;
    if (temporarySlots[i].state.compare_exchange_strong(expected, 1)) return i;
  }
  return -1; /* more files open than slots: no cleanup on a signal for this one */
}

void releaseSlot(int slot) {
  if (slot >= 0) temporarySlots[slot].state.store(0);
}

/* The slot of a file just made: its path, or free when the path is too long to hold. */
int fillSlot(int slot, const std::string& path) {
  if (slot < 0 || path.size() >= PATH_MAX) {
    releaseSlot(slot);
    return -1;
  }
  std::memcpy(temporarySlots[slot].path, path.c_str(), path.size() + 1);
  temporarySlots[slot].state.store(2);
  return slot;
}

void removeTemporariesAndReraise(int signal) {
  cleanupStarted.store(true);
  for (TemporarySlot& slot : temporarySlots) {
    while (slot.state.load() == 1) {
      /* another thread is making this file and will name it at once */
    }
    if (slot.state.load() == 2) unlink(slot.path);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

/* New files get the mode fopen would give them: 0666 less the umask. */
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string errnoText(int error) { return std::strerror(error); }

/* Moves the complete temporary file to target. Over an existing name the two
   are swapped and the old file, now under the temporary name, removed: the
   name never lacks a complete file, as with a plain rename, but ext4 does
   not start writing the new file back at once as it does for a rename that
   replaces a file (auto_da_alloc), which made every rebuild over earlier
   outputs a seventh slower. Neither way syncs the data to the disk. */
bool putInPlace(const std::string& temporary, const std::string& target) {
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(temporary.c_str());
    return true;
  }
  return std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace

bool OutputFile::open(const std::string& target) {
  discard();
  target_ = target;
  cause_.clear();
  struct stat status {};
  const bool exists = lstat(target.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    cause_ = S_ISDIR(status.st_mode) ? "a directory holds the output's name"
                                     : "the output's name is held by a special file";
    return false;
  }
  /* A file its user may not write is not replaced either, and a replaced
     file keeps its permissions. */
  const bool replacesFile = exists && S_ISREG(status.st_mode);
  if (replacesFile && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    cause_ = errnoText(errno);
    return false;
  }
  std::string name = directoryOf(target) + "/.pixorant-XXXXXX";
  /* This thread handles no cleanup signal until the new file is in the
     table; once a cleanup has started no file is made. */
  sigset_t cleanupSignals;
  sigset_t previous;
  sigemptyset(&cleanupSignals);
  for (int signal : kCleanupSignals) sigaddset(&cleanupSignals, signal);
  pthread_sigmask(SIG_BLOCK, &cleanupSignals, &previous);
  const int slot = claimSlot();
  int fd = -1;
  int error = EINTR;
  if (!cleanupStarted.load()) {
    fd = mkostemp(name.data(), O_CLOEXEC);
    error = errno;
  }
  if (fd >= 0) {
    slot_ = fillSlot(slot, name);
  } else {
    releaseSlot(slot);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) {
    cause_ = errnoText(error);
    return false;
  }
  temporary_ = name;
  const mode_t mode = replacesFile ? (status.st_mode & 0777) : newFileMode();
  if (fchmod(fd, mode) != 0 || (stream_.reset(fdopen(fd, "wb")), !stream_)) {
    cause_ = errnoText(errno);
    if (!stream_) close(fd);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::commit() {
  if (!stream_) {
    if (cause_.empty()) cause_ = "the output is not open";
    return false;
  }
  errno = 0;
  const bool flushed = std::fflush(stream_.get()) == 0 && !std::ferror(stream_.get());
  int error = errno;
  const bool closed = std::fclose(stream_.release()) == 0;
  if (flushed && !closed) error = errno;
  if (!flushed || !closed) {
    cause_ = error != 0 ? errnoText(error) : "write failed";
    discard();
    return false;
  }
  if (!putInPlace(temporary_, target_)) {
    cause_ = errnoText(errno);
    discard();
    return false;
  }
  temporary_.clear();
  releaseSlot(slot_);
  slot_ = -1;
  return true;
}

void OutputFile::discard() {
  if (stream_) std::fclose(stream_.release());
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  releaseSlot(slot_);
  slot_ = -1;
}

bool writeWholeFile(const std::string& target, const void* data, size_t size, std::string& cause) {
  OutputFile file;
  const bool written = file.open(target) &&
                       (size == 0 || std::fwrite(data, 1, size, file.stream()) == size) && file.commit();
  if (!written) cause = file.cause().empty() ? errnoText(errno) : file.cause();
  return written;
}

FilePtr openRegularFile(const char* path, std::string& cause, bool followLinks, bool* notRegular) {
  if (notRegular != nullptr) *notRegular = false;
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(path, flags);
  if (fd < 0) {
    cause = errno == ELOOP && !followLinks ? "a symbolic link holds the name" : errnoText(errno);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    cause = S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file";
    if (notRegular != nullptr) *notRegular = true;
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FilePtr stream(fdopen(fd, "rb"));
  if (!stream) {
    cause = errnoText(errno);
    close(fd);
  }
  return stream;
}

bool readExistingFile(const std::string& path, std::string& content, std::string& cause) {
  content.clear();
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT || (cause = errnoText(errno), false);
  if (S_ISLNK(status.st_mode)) return true; /* replaced, never followed */
  FilePtr stream = openRegularFile(path.c_str(), cause, false);
  if (!stream) return false;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, stream.get())) > 0) content.append(block, got);
  if (std::ferror(stream.get())) {
    cause = errnoText(errno);
    return false;
  }
  return true;
}

void installTemporaryFileCleanup() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndReraise;
  sigemptyset(&action.sa_mask);
  for (int signal : kCleanupSignals) sigaction(signal, &action, nullptr);
}

WrittenBytes::WrittenBytes(OutputFile& output) {
  FILE* stream = output.stream();
  struct stat status {};
  if (stream == nullptr || std::fflush(stream) != 0 || fstat(fileno(stream), &status) != 0) return;
  size_ = static_cast<size_t>(status.st_size);
  if (size_ == 0) {
    ok_ = true;
    return;
  }
  void* map = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fileno(stream), 0);
  if (map == MAP_FAILED) return;
  data_ = static_cast<const uint8_t*>(map);
  ok_ = true;
}

WrittenBytes::~WrittenBytes() {
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_);
}
