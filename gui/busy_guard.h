/* BusyGuard shows the wait cursor while a conversion runs. Only the first
   active guard of the user's session does: the marker is an flock() on a lock
   file in the user's runtime directory, which the kernel frees when its holder
   closes it or dies. A guard that finds the lock taken stays inactive and
   leaves the cursor alone; the conversion runs either way. */
#pragma once

#include <string>

/* "$XDG_RUNTIME_DIR/pixorant-busy.lock", else "/tmp/pixorant-<uid>/pixorant-busy.lock";
   the fallback directory is created 0700 and used only when it is the
   user's own and closed to others. Empty when no safe place exists. */
std::string busyLockPath();

/* Opens the lock file (O_CLOEXEC) and takes the lock without waiting.
   Returns the descriptor holding the lock, or -1 when it is taken or cannot
   be opened. Plain POSIX: safe in a forked child. */
int acquireBusyLock(const char* path);

class BusyGuard {
public:
  BusyGuard() = default;
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  virtual ~BusyGuard();

  void begin();
  void end();   /* any number of times */
  bool isActive() const { return active_; }

private:
  bool active_ = false;
  int lockFd_ = -1;   /* open while active; closing it frees the lock */
};
