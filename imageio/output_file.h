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
   the group leaves that file new and says so in the cause.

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

   Failures are false/null with a cause text for the caller to report;
   nothing here prints. */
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

/* The directory at path as any path is resolved (links in it followed),
   created with its parents when missing; empty with a cause that names
   path. */
UniqueFd openOutputRoot(const std::string& path, std::string& cause);

/* The directory at relative ("ui/icons"; "" is base itself) below base, each
   component created when missing and entered without following a symbolic
   link: a link, or anything but a directory, at a component's name refuses
   it. Empty with cause, which names the component as shownBase/... . */
UniqueFd enterDirectory(const UniqueFd& base, const std::string& shownBase, const std::string& relative,
                           std::string& cause);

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
     path names it; false with cause() when the target's name is held by
     something other than a regular file or a link, or the temporary file
     cannot be created. */
  bool open(const std::string& target);
  /* The same for name in directory (a name, no "/"); shownTarget is the
     path target() gives. */
  bool open(const UniqueFd& directory, const std::string& name, const std::string& shownTarget);
  /* The temporary file's stream while open, else null. */
  FILE* stream() const { return stream_.get(); }
  bool isOpen() const { return static_cast<bool>(stream_); }
  /* commitTogether of this file alone. */
  bool commit();
  /* Closes and removes the temporary file, if any. */
  void discard();

  const std::string& target() const { return target_; }
  const std::string& cause() const { return cause_; }

 private:
  friend OutputFile* commitTogether(std::span<OutputFile* const> files);
  bool create();
  bool close();
  bool putInPlace();
  bool putBack();
  void dropPrevious();

  FilePtr stream_;
  UniqueFd directory_;
  std::string name_;      /* the target's name in directory_ */
  std::string target_;    /* as the caller showed it */
  std::string temporary_; /* name in directory_; empty once renamed or removed */
  std::string previous_;  /* name in directory_ of the version a rename replaced, until dropped */
  bool unkept_ = false;   /* placed over a previous version that could not be kept */
  uint64_t device_ = 0;   /* of the new file, to tell it from another one at the target */
  uint64_t inode_ = 0;
  std::string cause_;
  int slot_ = -1;
};

/* Flushes, closes and renames files into place in the given order, all or
   nothing (see above). Null on success; otherwise the file that failed, its
   cause() naming what failed and, after "; ", any previous version that could
   not be put back. Every file is closed and its temporary removed either way. */
OutputFile* commitTogether(std::span<OutputFile* const> files);

/* The bytes written so far into an open OutputFile, mapped read-only from
   its temporary file (flushed first) for as long as the object lives, so a
   digest of it (the manifest's SHA-256) covers what was actually written.
   ok() is false when the file could not be flushed or mapped, cause() says
   why ("mapping 4096 bytes: Cannot allocate memory"). */
class WrittenBytes {
 public:
  explicit WrittenBytes(OutputFile& output);
  ~WrittenBytes();
  WrittenBytes(const WrittenBytes&) = delete;
  WrittenBytes& operator=(const WrittenBytes&) = delete;

  bool ok() const { return ok_; }
  const std::string& cause() const { return cause_; }
  std::span<const uint8_t> bytes() const { return {data_, data_ != nullptr ? size_ : 0}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool ok_ = false;
  std::string cause_;
};

/* Writes size bytes as the whole new content of target through an
   OutputFile; false with cause. */
bool writeWholeFile(const std::string& target, const void* data, size_t size, std::string& cause);

/* Opens path for reading without blocking on a FIFO or device: null with
   cause unless it is a regular file (a symbolic link is followed only when
   followLinks); notRegular, when given, tells a name held by something else
   (a directory, FIFO, device, socket) from one that could not be opened.
   The stream blocks normally once opened. */
FilePtr openRegularFile(const char* path, std::string& cause, bool followLinks = true,
                        bool* notRegular = nullptr);

/* An input file opened as openRegularFile opens it (links followed): 0, or
   1 for a name held by something other than a regular file, kResultFileError for one
   that cannot be opened, with the cause about path. */
Result openInputFile(const char* path, FilePtr& stream);

/* Reads the whole of a regular file (links not followed) into content;
   true with empty content when nothing is there; false with cause when the
   name holds anything else or reading fails. */
bool readExistingFile(const std::string& path, std::string& content, std::string& cause);

/* Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the
   temporary files of every open OutputFile and then end the process with
   the same signal. Called once by the program's entry point. */
void installTemporaryFileCleanup();
