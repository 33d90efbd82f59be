/* The session-wide busy marker and the wait cursor it gates. */
#include "busy_guard.h"

#include <QApplication>
#include <QCursor>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Shows the wait cursor while this guard holds an exclusive lock on a per-user file. begin finds
// the path, takes the lock without waiting and sets the cursor; end undoes both, and the
// destructor calls it too. Without a path or the lock the guard stays inactive, and end then does
// nothing.
constexpr char kLockFileName[] = "/pixorant-busy.lock";

/* A shared /tmp may hold a directory of that name planted by someone else. */
bool isPrivateDirectory(const std::string& dir) {
  struct stat info;
  // lstat does not follow a symbolic link, so a link to a directory fails the S_ISDIR test.
  if (::lstat(dir.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string busyLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + kLockFileName;
  std::string dir = "/tmp/pixorant-" + std::to_string(::getuid());
  // EEXIST is no failure, as an earlier run may have made the directory; its owner and mode are
  // checked next.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!isPrivateDirectory(dir)) return {};
  return dir + kLockFileName;
}

int acquireBusyLock(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

BusyGuard::~BusyGuard() { end(); }

void BusyGuard::begin() {
  if (active_) return;
  lockFd_ = acquireBusyLock(busyLockPath().c_str());
  if (lockFd_ < 0) return;
  active_ = true;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void BusyGuard::end() {
  if (!active_) return;
  // Override cursors form a stack, so each successful begin needs exactly one restore.
  QApplication::restoreOverrideCursor();
  ::close(lockFd_);
  lockFd_ = -1;
  active_ = false;
}
