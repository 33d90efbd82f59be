/* The busy guard: one active guard per session, in this process or another,
   the wait cursor shown only by it, and the lock gone with its holder. */
#include "busy_guard.h"
#include "gui_test_support.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

// Tests BusyGuard and the lock beneath it, both inside one process and against forked children. A
// successful begin() holds the lock and shows the wait cursor, and end() gives both back; a guard
// that finds the lock taken stays inactive. Children call acquireBusyLock directly and report
// through a pipe or their exit status. After each test cleanup() expects no override cursor, so a
// guard still active when its test returns has to restore the cursor as it is destroyed.
bool waitCursorShown() {
  return QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

/* A child that holds the lock until killed; returns once it holds it. */
pid_t startHolder(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    int fd = acquireBusyLock(path.c_str());
    char state = fd >= 0 ? 'y' : 'n';
    (void)::write(ready[1], &state, 1);
    // The child must not return into the test code it was forked from, so it waits here until it
    // is killed.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 'n';
  // Blocks until the child has tried the lock. The parent has closed its own write end, so a child
  // that dies early gives end of file and not an endless wait.
  bool held = ::read(ready[0], &state, 1) == 1 && state == 'y';
  ::close(ready[0]);
  if (!held && child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

/* Whether a child process can take the lock now. */
bool childCanLock(const std::string& path) {
  pid_t child = ::fork();
  // _exit skips the exit handlers and stdio buffers copied from the parent. A lock the child
  // obtained goes away with it.
  if (child == 0) _exit(acquireBusyLock(path.c_str()) >= 0 ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

class BusyGuardTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDirectory> dir_;

private slots:
  void init() { dir_ = std::make_unique<TestDirectory>(); }
  void cleanup() {
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    dir_.reset();
  }

  void lockLivesInRuntimeDirectory() {
    QCOMPARE(busyLockPath(), dir_->filePath("pixorant-busy.lock"));
    // Without the variable the path falls back to a directory under /tmp that carries the user id.
    qunsetenv("XDG_RUNTIME_DIR");
    std::string fallback = "/tmp/pixorant-" + std::to_string(::getuid());
    QCOMPARE(busyLockPath(), fallback + "/pixorant-busy.lock");
    struct stat info;
    QVERIFY(::stat(fallback.c_str(), &info) == 0);
    // The mask removes the file type bits; 0700 leaves access to the owner alone.
    QCOMPARE(info.st_mode & 0777, 0700u);
  }

  void secondGuardInSameProcessStaysInactive() {
    BusyGuard first;
    first.begin();
    QVERIFY(first.isActive());
    QVERIFY(waitCursorShown());
    {
      BusyGuard second;
      second.begin();
      QVERIFY(!second.isActive());
      // Ending an inactive guard, even twice, must leave the first guard's cursor alone.
      second.end();
      second.end();
    }
    QVERIFY(waitCursorShown());
    first.end();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // A second end() has nothing left to give back and must not fail.
    first.end();
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // The lock can be taken again once the first guard has ended.
    BusyGuard third;
    third.begin();
    QVERIFY(third.isActive());
  }

  void guardInAnotherProcessHoldsTheLock() {
    std::string path = busyLockPath();
    BusyGuard guard;
    guard.begin();
    QVERIFY(guard.isActive());
    QVERIFY(!childCanLock(path));
    guard.end();
    QVERIFY(childCanLock(path));
  }

  void lockFreedWhenHolderDies() {
    std::string path = busyLockPath();
    pid_t holder = startHolder(path);
    QVERIFY(holder > 0);
    BusyGuard guard;
    guard.begin();
    QVERIFY(!guard.isActive());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The holder has been killed and waited for, so its lock is gone. The same guard can try again
    // after a failed begin().
    guard.begin();
    QVERIFY(guard.isActive());
    QVERIFY(waitCursorShown());
  }

  /* The descriptor is not inherited by programs this one starts. */
  void lockNotInheritedAcrossExec() {
    std::string path = busyLockPath();
    int fd = acquireBusyLock(path.c_str());
    QVERIFY(fd >= 0);
    QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ::close(fd);
  }
};

QTEST_MAIN(BusyGuardTest)
#include "busy_guard_test.moc"
