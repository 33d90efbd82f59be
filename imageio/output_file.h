/* Files written whole or not at all, and inputs opened without blocking.
   An OutputFile writes into a temporary file beside its target
   (".pixorant-XXXXXX" in the target's directory) and commit() renames it into
   place once complete and closed, so a reader sees the previous version or
   the new one, never a part. A file that is not committed is removed when
   the object goes (and by the signal cleanup on SIGINT, SIGTERM, SIGHUP).
   The target name may hold nothing, a regular file or a symbolic link (the
   rename replaces the link itself; what it points to is never written);
   anything else (directory, FIFO, device, socket), or a file its user may not
   write, refuses the output before a byte is written; a replaced file keeps
   its permissions. Failures are false/null with a cause text for the
   caller to report; nothing here prints. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "file_util.h"

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  /* Creates the temporary file for target; false with cause() when the
     target's name is held by something other than a regular file or a link,
     or the temporary file cannot be created. */
  bool open(const std::string& target);
  /* The temporary file's stream while open, else null. */
  FILE* stream() const { return stream_.get(); }
  bool isOpen() const { return static_cast<bool>(stream_); }
  /* Flushes, closes and renames into place; false with cause() when any of
     these fails (the temporary file is removed then). */
  bool commit();
  /* Closes and removes the temporary file, if any. */
  void discard();

  const std::string& target() const { return target_; }
  const std::string& cause() const { return cause_; }

 private:
  FilePtr stream_;
  std::string target_;
  std::string temporary_;
  std::string cause_;
  int slot_ = -1;
};

/* The bytes written so far into an open OutputFile, mapped read-only from
   its temporary file (flushed first) for as long as the object lives, so a
   digest of it (the manifest's SHA-256) covers what was actually written. ok() is false when the file could
   not be flushed or mapped. */
class WrittenBytes {
 public:
  explicit WrittenBytes(OutputFile& output);
  ~WrittenBytes();
  WrittenBytes(const WrittenBytes&) = delete;
  WrittenBytes& operator=(const WrittenBytes&) = delete;

  bool ok() const { return ok_; }
  std::span<const uint8_t> bytes() const { return {data_, data_ != nullptr ? size_ : 0}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool ok_ = false;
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

/* Reads the whole of a regular file (links not followed) into content;
   true with empty content when nothing is there; false with cause when the
   name holds anything else or reading fails. */
bool readExistingFile(const std::string& path, std::string& content, std::string& cause);

/* Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the
   temporary files of every open OutputFile and then end the process with
   the same signal. Called once by the program's entry point. */
void installTemporaryFileCleanup();
