/* Temporary file then rename, alone or as a group; output directories
   without links; the cleaner of dead runs' temporaries; non-blocking opens of
   inputs. */
#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kTemporaryPrefix = ".pixorant-";
/* The random part of a temporary name: six of 62 characters. */
constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLength = 6;
/* Prefix, a process id of at most 10 digits, "-", the random part. */
constexpr size_t kTemporaryNameSize = 48;
static_assert(kTemporaryPrefix.size() + 10 + 1 + kRandomLength < kTemporaryNameSize);

/* The temporary files being written, for the signal handler, which may only
   call async-signal-safe functions: a fixed table whose slots are claimed
   with an atomic state before the file is made and hold its directory and
   name once it exists. The signal may be handled on any thread: the handler
   waits for the slots other threads have busy (their signals are blocked
   meanwhile) while they make a file or rename a group into place, so none
   is made unseen and no group is left half renamed; no file is made once it
   runs, and a slot it has taken is not renamed. */
constexpr int kSlotCount = 256;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
enum SlotState : int { kFree, kBusy, kHolds, kCleaning };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  int directory = -1;
  char name[kTemporaryNameSize]{};
};
/* Zero before the program starts: no page of the table is touched until a
   slot is used. */
constinit TemporarySlot temporarySlots[kSlotCount];
constinit std::atomic<bool> cleanupStarted{false};

int claimSlot() {
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (temporarySlots[i].state.compare_exchange_strong(expected, kBusy)) return i;
  }
  return -1; /* more files open than slots: no cleanup on a signal for this one */
}

void releaseSlot(int slot) {
  if (slot >= 0) temporarySlots[slot].state.store(kFree);
}

/* The slot of a file just made, holding its directory and name. */
int fillSlot(int slot, int directory, const std::string& name) {
  if (slot < 0) return -1;
  temporarySlots[slot].directory = directory;
  std::memcpy(temporarySlots[slot].name, name.c_str(), name.size() + 1);
  temporarySlots[slot].state.store(kHolds);
  return slot;
}

/* Takes a slot that holds a file for a rename; false when the handler has
   it. A file without a slot is always taken. */
bool holdSlot(int slot) {
  int expected = kHolds;
  return slot < 0 || temporarySlots[slot].state.compare_exchange_strong(expected, kBusy);
}

void removeTemporariesAndReraise(int signal) {
  cleanupStarted.store(true);
  for (TemporarySlot& slot : temporarySlots) {
    int expected;
    do {
      expected = kHolds; /* waits while another thread makes this file or renames its group */
    } while (!slot.state.compare_exchange_weak(expected, kCleaning) && expected == kBusy);
    if (expected == kHolds) unlinkat(slot.directory, slot.name, 0);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

/* Cleanup signals blocked on this thread for the object's life. */
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kCleanupSignals) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

/* New files get the mode fopen would give them: 0666 less the umask. */
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string errnoText(int error) { return std::strerror(error); }

/* "out" + "ui" -> "out/ui" */
std::string joinPath(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

/* A failure about the directory shown, its cause starting with its name. */
Result directoryFailure(const std::string& shown, const std::string& cause) {
  return failure(kResultFileError, shown, shown + ": " + cause);
}

/* Calls make with fresh temporary names until it does not fail with EEXIST;
   its result (a descriptor or 0, -1 with errno). */
template <typename Make>
int withFreshName(std::string& name, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kRandomLength];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    name = std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-";
    for (unsigned char byte : random) name += kNameCharacters[byte % kNameCharacters.size()];
    const int result = make(name);
    if (result >= 0 || errno != EEXIST) return result;
  }
  errno = EEXIST;
  return -1;
}

/* The writer's process id in a temporary's name, false for any other name
   (the names of earlier versions carry none). */
bool temporaryOwner(std::string_view name, pid_t& owner) {
  if (!name.starts_with(kTemporaryPrefix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
  const size_t digits = static_cast<size_t>(end - name.data());
  if (error != std::errc() || digits == 0 || owner <= 0) return false;
  name.remove_prefix(digits);
  return name.size() == 1 + kRandomLength && name[0] == '-' &&
         name.find_first_not_of(kNameCharacters, 1) == std::string_view::npos;
}

/* Removes name from directory when it is a regular file nobody holds locked
   and whose owner is gone. */
bool removeIfStale(int directory, const char* name, pid_t owner) {
  struct stat named {};
  if (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return false;
  const UniqueFd file(openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file || fstat(file.get(), &opened) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
    return false;
  }
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  /* its writer is at work */
  if (kill(owner, 0) == 0 || errno != ESRCH) return false;      /* its process lives */
  /* Still the file that was locked, not one put at the name since. */
  if (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || opened.st_ino != named.st_ino ||
      opened.st_dev != named.st_dev) {
    return false;
  }
  return unlinkat(directory, name, 0) == 0;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd UniqueFd::duplicate() const {
  if (fd_ < 0) {
    errno = EBADF;
    return UniqueFd();
  }
  return UniqueFd(fcntl(fd_, F_DUPFD_CLOEXEC, 0));
}

Result openOutputRoot(const std::string& path, UniqueFd& directory) {
  directory = UniqueFd();
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return directoryFailure(path, error.message());
  directory = UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return directory ? Result{} : directoryFailure(path, errnoText(errno));
}

Result enterDirectory(const UniqueFd& base, const std::string& shownBase, const std::string& relative,
                      UniqueFd& directory) {
  directory = UniqueFd();
  UniqueFd current = base.duplicate();
  if (!current) return directoryFailure(shownBase, errnoText(errno));
  std::string shown = shownBase;
  size_t start = 0;
  while (start < relative.size()) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string component = relative.substr(start, end - start);
    start = end + 1;
    shown = joinPath(shown, component);
    if (component.empty() || component == "." || component == "..") {
      return directoryFailure(shown, "not a name below " + shownBase);
    }
    if (mkdirat(current.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
      return directoryFailure(shown, errnoText(errno));
    }
    UniqueFd next(openat(current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      const int error = errno;
      struct stat status {};
      const bool link = fstatat(current.get(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(status.st_mode);
      return directoryFailure(
          shown, link ? "a symbolic link holds the directory's name; links below " + shownBase + " are not followed"
                      : errnoText(error));
    }
    current = std::move(next);
  }
  directory = std::move(current);
  return {};
}

size_t removeStaleTemporaries(const UniqueFd& directory) {
  const int listed = openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(listed), closedir);
  if (!entries) {
    ::close(listed);
    return 0;
  }
  size_t removed = 0;
  while (const dirent* entry = readdir(entries.get())) {
    pid_t owner = 0;
    if (temporaryOwner(entry->d_name, owner) && removeIfStale(directory.get(), entry->d_name, owner)) ++removed;
  }
  return removed;
}

Result OutputFile::failed(const std::string& cause) const { return failure(kResultFileError, target_, cause); }

Result OutputFile::open(const std::string& target) {
  discard();
  target_ = target;
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name_.empty()) name_ = "."; /* "dir/": the directory holds the name */
  directory_ = UniqueFd(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory_) return failed(errnoText(errno));
  return create();
}

Result OutputFile::open(const UniqueFd& directory, const std::string& name, const std::string& shownTarget) {
  discard();
  target_ = shownTarget;
  name_ = name;
  directory_ = directory.duplicate();
  if (!directory_) return failed(errnoText(errno));
  return create();
}

Result OutputFile::create() {
  unchanged_ = false;
  const int directory = directory_.get();
  struct stat status {};
  const bool exists = fstatat(directory, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    return failed(S_ISDIR(status.st_mode) ? "a directory holds the output's name"
                                          : "the output's name is held by a special file");
  }
  /* A file its user may not write is not replaced either, and a replaced
     file keeps its permissions. */
  const bool replacesFile = exists && S_ISREG(status.st_mode);
  if (replacesFile && faccessat(directory, name_.c_str(), W_OK, AT_EACCESS) != 0) return failed(errnoText(errno));
  std::string name;
  int fd = -1;
  int error = EINTR;
  {
    /* This thread handles no cleanup signal until the new file is in the
       table; once a cleanup has started no file is made. */
    const CleanupSignalsBlocked blocked;
    const int slot = claimSlot();
    if (!cleanupStarted.load()) {
      fd = withFreshName(name, [directory](const std::string& fresh) {
        return openat(directory, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      });
      error = errno;
    }
    if (fd >= 0) {
      slot_ = fillSlot(slot, directory, name);
    } else {
      releaseSlot(slot);
    }
  }
  if (fd < 0) return failed(errnoText(error));
  temporary_ = name;
  /* Held until the file is closed for its rename: the cleaner of another
     run passes over a locked temporary. */
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat made {};
  const mode_t mode = replacesFile ? (status.st_mode & 0777) : newFileMode();
  if (fstat(fd, &made) != 0 || fchmod(fd, mode) != 0 || (stream_.reset(fdopen(fd, "wb")), !stream_)) {
    const Result result = failed(errnoText(errno));
    if (!stream_) ::close(fd);
    discard();
    return result;
  }
  device_ = made.st_dev;
  inode_ = made.st_ino;
  return {};
}

Result OutputFile::close() {
  if (!stream_) return failed("the output is not open");
  errno = 0;
  const bool flushed = std::fflush(stream_.get()) == 0 && !std::ferror(stream_.get());
  int error = errno;
  const bool closed = std::fclose(stream_.release()) == 0;
  if (flushed && !closed) error = errno;
  if (!flushed || !closed) return failed(error != 0 ? errnoText(error) : "write failed");
  return {};
}

/* Moves the complete temporary file to its name. Over an existing name the
   two are swapped, the old file kept under the temporary name until the
   group settles: the name never lacks a complete file, as with a plain
   rename, but ext4 does not start writing the new file back at once as it
   does for a rename that replaces a file (auto_da_alloc), which made every
   rebuild over earlier outputs a seventh slower. Where names cannot be
   swapped (NFS, for one) a plain rename replaces the old file, which is then
   not kept. Neither way syncs the data to the disk. */
Result OutputFile::putInPlace() {
  if (unchanged_) return {};
  const int directory = directory_.get();
  if (renameat2(directory, temporary_.c_str(), directory, name_.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat replaced {};
    if (fstatat(directory, temporary_.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(replaced.st_mode)) {
      /* A directory came to the name since open(): it goes back. */
      renameat2(directory, temporary_.c_str(), directory, name_.c_str(), RENAME_EXCHANGE);
      return failed("a directory holds the output's name");
    }
    previous_ = std::exchange(temporary_, {});
    return {};
  }
  const bool nothingThere = errno == ENOENT;
  if (renameat(directory, temporary_.c_str(), directory, name_.c_str()) != 0) return failed(errnoText(errno));
  temporary_.clear();
  unkept_ = !nothingThere;
  return {};
}

/* Undoes putInPlace: the previous version back at the name, or the new file
   removed when there was none; fails when neither can be done. A file
   another writer has put at the name since is left there. */
Result OutputFile::putBack() {
  if (unchanged_) return {};
  const int directory = directory_.get();
  struct stat named {};
  const bool ours = fstatat(directory, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    named.st_dev == device_ && named.st_ino == inode_;
  if (!previous_.empty() && ours) {
    if (renameat(directory, previous_.c_str(), directory, name_.c_str()) != 0) return failed(errnoText(errno));
    previous_.clear();
    return {};
  }
  if (unkept_ && ours) return failed("the file system cannot swap names, so no copy of it was kept");
  if (ours && unlinkat(directory, name_.c_str(), 0) != 0) return failed(errnoText(errno));
  return {};
}

/* The target is a regular file (not followed through a link) of the
   temporary file's size and bytes. */
bool OutputFile::targetHoldsTheSame() const {
  const int directory = directory_.get();
  const UniqueFd target(openat(directory, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const UniqueFd written(openat(directory, temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat targetStatus {};
  struct stat writtenStatus {};
  if (!target || !written || fstat(target.get(), &targetStatus) != 0 || fstat(written.get(), &writtenStatus) != 0 ||
      !S_ISREG(targetStatus.st_mode) || targetStatus.st_size != writtenStatus.st_size) {
    return false;
  }
  constexpr size_t kChunk = 64 * 1024;
  const std::unique_ptr<uint8_t[]> buffers(new uint8_t[2 * kChunk]);
  uint8_t* const old = buffers.get();
  uint8_t* const now = buffers.get() + kChunk;
  for (;;) {
    const ssize_t got = read(written.get(), now, kChunk);
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t have = 0; have < got;) {
      const ssize_t more = read(target.get(), old + have, static_cast<size_t>(got - have));
      if (more <= 0) return false;
      have += more;
    }
    if (std::memcmp(old, now, static_cast<size_t>(got)) != 0) return false;
  }
}

void OutputFile::dropPrevious() {
  if (!previous_.empty()) unlinkat(directory_.get(), previous_.c_str(), 0);
  previous_.clear();
  unkept_ = false;
}

Result OutputFile::commit() {
  OutputFile* const self = this;
  return commitTogether(std::span(&self, 1));
}

void OutputFile::discard() {
  if (stream_) std::fclose(stream_.release());
  dropPrevious();
  if (!temporary_.empty()) unlinkat(directory_.get(), temporary_.c_str(), 0);
  temporary_.clear();
  releaseSlot(slot_);
  slot_ = -1;
}

Result commitTogether(std::span<OutputFile* const> files) {
  Result result;
  for (OutputFile* file : files) {
    result = file->close();
    if (!result.ok()) break;
    file->unchanged_ = file->keepUnchanged_ && file->targetHoldsTheSame();
  }
  /* The handler waits for the held slots while the group is renamed, so a
     signal sees the group whole or as it was. */
  const CleanupSignalsBlocked blocked;
  if (result.ok()) {
    size_t held = 0;
    while (held < files.size() && holdSlot(files[held]->slot_)) ++held;
    size_t placed = 0;
    if (held < files.size()) {
      result = files[held]->failed("interrupted");
    } else {
      while (placed < files.size() && (result = files[placed]->putInPlace()).ok()) ++placed;
    }
    while (!result.ok() && placed > 0) {
      OutputFile& file = *files[--placed];
      const Result putBack = file.putBack();
      if (!putBack.ok()) {
        result.cause += "; " + file.target_ + ": its previous version could not be put back: " + putBack.cause;
      }
    }
  }
  for (OutputFile* file : files) file->discard();
  return result;
}

Result writeWholeFile(const std::string& target, const void* data, size_t size, WhenUnchanged whenUnchanged) {
  OutputFile file;
  Result result = file.open(target);
  if (!result.ok()) return result;
  if (whenUnchanged == WhenUnchanged::kKeep) file.keepWhenUnchanged();
  if (size != 0 && std::fwrite(data, 1, size, file.stream()) != size) {
    return failure(kResultFileError, target, errnoText(errno));
  }
  return file.commit();
}

Result openRegularFile(const char* path, FilePtr& stream, bool followLinks) {
  stream.reset();
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(path, flags);
  if (fd < 0) {
    return failure(kResultFileError, path,
                   errno == ELOOP && !followLinks ? "a symbolic link holds the name" : errnoText(errno));
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return failure(kResultRefused, path, S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  stream.reset(fdopen(fd, "rb"));
  if (stream) return {};
  const Result result = failure(kResultFileError, path, errnoText(errno));
  close(fd);
  return result;
}

namespace {

/* The rest of the stream appended to content, at most limit bytes in all;
   false when there is more. */
bool appendStream(FILE* stream, size_t limit, std::string& content) {
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) {
    if (got > limit - content.size()) return false;
    content.append(block, got);
  }
  return true;
}

}  // namespace

Result readSmallFile(const std::string& path, size_t limit, std::string& content) {
  content.clear();
  FilePtr stream;
  const Result opened = openRegularFile(path.c_str(), stream);
  if (!opened.ok()) return failure(opened.code, path, "cannot be read: " + opened.cause);
  if (!appendStream(stream.get(), limit, content)) {
    return failure(kResultRefused, path, "longer than " + std::to_string(limit) + " bytes");
  }
  if (std::ferror(stream.get())) return failure(kResultFileError, path, "cannot be read: " + errnoText(errno));
  return {};
}

Result readExistingFile(const std::string& path, std::string& content) {
  content.clear();
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? Result{} : failure(kResultFileError, path, errnoText(errno));
  }
  if (S_ISLNK(status.st_mode)) return {}; /* replaced, never followed */
  FilePtr stream;
  Result result = openRegularFile(path.c_str(), stream, false);
  if (!result.ok()) return result;
  appendStream(stream.get(), SIZE_MAX, content);
  if (std::ferror(stream.get())) return failure(kResultFileError, path, errnoText(errno));
  return {};
}

void installTemporaryFileCleanup() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndReraise;
  sigemptyset(&action.sa_mask);
  for (int signal : kCleanupSignals) sigaction(signal, &action, nullptr);
}

Result WrittenBytes::map(OutputFile& output) {
  unmap();
  FILE* stream = output.stream();
  struct stat status {};
  errno = 0;
  if (stream == nullptr || std::fflush(stream) != 0 || fstat(fileno(stream), &status) != 0) {
    return failure(kResultFileError, output.target(),
                   stream == nullptr ? "the output is not open"
                   : errno != 0      ? errnoText(errno)
                                     : "write failed");
  }
  const size_t size = static_cast<size_t>(status.st_size);
  if (size == 0) return {};
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(stream), 0);
  if (map == MAP_FAILED) {
    return failure(kResultFileError, output.target(),
                   "mapping " + std::to_string(size) + " bytes: " + errnoText(errno));
  }
  data_ = static_cast<const uint8_t*>(map);
  size_ = size;
  return {};
}

void WrittenBytes::unmap() {
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}
