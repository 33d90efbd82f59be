/* Files written whole or not at all, output directories entered without
   following links, and inputs opened without blocking.

   An OutputFile writes into a temporary file beside its target, named
   ".pixorant-<pid>-XXXXXX" (the writer's process id, six random characters)
   and made relative to the open directory, and commitTogether() renames it
   into place once complete and closed, so a reader sees the previous version
   or the new one, never a part. A file that is not committed is removed when
   the object goes (and by the signal cleanup on SIGINT, SIGTERM, SIGHUP).
   The target name may hold nothing, a regular file or a symbolic link (the
   rename replaces the link itself; what it points to is never written);
   anything else (directory, FIFO, device, socket), or a file its user may not
   write, refuses the output before a byte is written; a replaced file keeps
   its permissions.

   Files committed together are all or nothing: they are renamed in the
   order given, each previous version kept under a temporary name until the
   last rename has succeeded; when one fails, those already renamed get their
   previous version back (or are removed when there was none) and every
   temporary file goes. The signal cleanup waits for a commit under way, so an
   interrupted run leaves such a group whole or as it was. A SIGKILL leaves
   the temporaries of the files being written (and, in the microseconds of a
   group's renames, the previous versions) behind. Where the file system
   cannot swap two names (RENAME_EXCHANGE; NFS, for one) a plain rename
   replaces the previous version, which is then not kept: a later failure in
   the group leaves that file new and says so in the cause. A file asked to
   keepWhenUnchanged() whose target already holds exactly its bytes is not
   renamed at all: the target stays, its time stamps with it, so a build
   that depends on it sees nothing new; the group counts it as placed.

   Temporaries left by a dead run are found by the next one:
   removeStaleTemporaries() removes a ".pixorant-<pid>-*" regular file only
   when it can take the file's lock and no process has that id. A writer
   holds an flock on its temporary from just after creating it until it is
   closed for the rename; the process id covers the moment before the lock,
   the moment between close and rename, and a previous version kept under a
   temporary name. So within one process-id namespace a temporary of a live
   run is never removed; a run in another namespace (a container, another
   machine on a shared directory) is protected by the lock while it writes.
   Names without a process id (".pixorant-XXXXXX", from earlier versions that
   took no lock) are left alone: their writer cannot be told alive or dead.

   Failures come back as a Result (messages.h): kResultFileError unless the
   contract says otherwise, with the cause in words (an errno text, "a
   directory holds the output's name") about the file it names (the target
   as the caller showed it, the directory being entered, the file being
   read); only UniqueFd::duplicate, a dup(2), answers as dup does (empty,
   errno set). Nothing here prints. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "file_util.h"
#include "messages.h"

/* An owned file descriptor (an open directory, O_PATH, in the functions
   below), closed when it goes. */
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  /* A second descriptor of the same file; empty (errno set) when none is left. */
  UniqueFd duplicate() const;

 private:
  int fd_ = -1;
};

/* Opens into directory the directory at path as any path is resolved
   (links in it followed), created with its parents when missing; a failure
   is about path, and its cause starts with it ("out: Permission denied"). */
Result openOutputRoot(const std::string& path, UniqueFd& directory);

/* The directory at relative ("ui/icons"; "" is base itself) below base, each
   component created when missing and entered without following a symbolic
   link: a link, or anything but a directory, at a component's name refuses
   it. Opens it into directory; a failure is about the component, named as
   shownBase/..., and its cause starts with that name. */
Result enterDirectory(const UniqueFd& base, const std::string& shownBase, const std::string& relative,
                      UniqueFd& directory);

/* Removes from directory the temporaries of runs that are gone (see above);
   returns how many. Entries it cannot read, lock or stat are left alone. */
size_t removeStaleTemporaries(const UniqueFd& directory);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  /* Creates the temporary file for target, in target's directory as its
     path names it; fails (about target) when the target's name is held by
     something other than a regular file or a link, or the temporary file
     cannot be created. */
  Result open(const std::string& target);
  /* The same for name in directory (a name, no "/"); shownTarget is the
     path target() gives and the file a failure is about. */
  Result open(const UniqueFd& directory, const std::string& name, const std::string& shownTarget);
  /* The temporary file's stream while open, else null. */
  FILE* stream() const { return stream_.get(); }
  bool isOpen() const { return static_cast<bool>(stream_); }
  /* At commit, a target that already holds exactly the bytes written
     stays as it is (see above). */
  void keepWhenUnchanged() { keepUnchanged_ = true; }
  /* After a commit: the target was kept as it was. */
  bool unchanged() const { return unchanged_; }
  /* commitTogether of this file alone. */
  Result commit();
  /* Closes and removes the temporary file, if any. */
  void discard();

  const std::string& target() const { return target_; }

 private:
  friend Result commitTogether(std::span<OutputFile* const> files);
  /* Each fails about target_. */
  Result create();
  Result close();
  Result putInPlace();
  Result putBack();
  bool targetHoldsTheSame() const;
  void dropPrevious();
  Result failed(const std::string& cause) const;

  FilePtr stream_;
  UniqueFd directory_;
  std::string name_;      /* the target's name in directory_ */
  std::string target_;    /* as the caller showed it */
  std::string temporary_; /* name in directory_; empty once renamed or removed */
  std::string previous_;  /* name in directory_ of the version a rename replaced, until dropped */
  bool unkept_ = false;   /* placed over a previous version that could not be kept */
  bool keepUnchanged_ = false;
  bool unchanged_ = false; /* the target holds the same bytes: not renamed */
  uint64_t device_ = 0;   /* of the new file, to tell it from another one at the target */
  uint64_t inode_ = 0;
  int slot_ = -1;
};

/* Flushes, closes and renames files into place in the given order, all or
   nothing (see above). A failure is about the file that failed, its cause
   naming what failed and, after "; ", any previous version that could not
   be put back. Every file is closed and its temporary removed either way. */
Result commitTogether(std::span<OutputFile* const> files);

/* The bytes written so far into an open OutputFile, mapped read-only from
   its temporary file (flushed first) by map() for as long as the object
   lives, so a digest of it (the manifest's SHA-256) covers what was
   actually written. */
class WrittenBytes {
 public:
  WrittenBytes() = default;
  ~WrittenBytes() { unmap(); }
  WrittenBytes(const WrittenBytes&) = delete;
  WrittenBytes& operator=(const WrittenBytes&) = delete;

  /* Maps what output holds now; fails about its target when it could not
     be flushed or mapped ("mapping 4096 bytes: Cannot allocate memory"),
     bytes() then empty. */
  Result map(OutputFile& output);
  std::span<const uint8_t> bytes() const { return {data_, data_ != nullptr ? size_ : 0}; }

 private:
  void unmap();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

/* Whether an output whose target already holds its bytes is renamed over
   it anyway (time stamps new) or kept (OutputFile::keepWhenUnchanged). */
enum class WhenUnchanged : uint8_t { kRewrite, kKeep };

/* Writes size bytes as the whole new content of target through an
   OutputFile; a failure is about target. */
Result writeWholeFile(const std::string& target, const void* data, size_t size,
                      WhenUnchanged whenUnchanged = WhenUnchanged::kRewrite);

/* Opens path into stream for reading without blocking on a FIFO or device,
   when it is a regular file (a symbolic link is followed only when
   followLinks); the stream blocks normally once opened. A failure is about
   path: 1 (kResultRefused) for a name held by something else (a directory,
   FIFO, device, socket), kResultFileError for one that cannot be opened. */
Result openRegularFile(const char* path, FilePtr& stream, bool followLinks = true);

/* Reads the whole of a regular file (a link followed) of at most limit
   bytes into content: a setting or palette the user names. A failure is
   about path, its cause "cannot be read: " and why (openRegularFile's, or
   the error) with kResultFileError or 1 as openRegularFile's, or "longer
   than N bytes" with 1. */
Result readSmallFile(const std::string& path, size_t limit, std::string& content);

/* Reads the whole of a regular file (links not followed) into content,
   empty when nothing is there (or a link, which is replaced, never
   followed). A failure is about path: 1 when the name holds anything else,
   kResultFileError when it cannot be opened or read. */
Result readExistingFile(const std::string& path, std::string& content);

/* Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the
   temporary files of every open OutputFile and then end the process with
   the same signal. Called once by the program's entry point. */
void installTemporaryFileCleanup();
