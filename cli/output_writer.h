/* The outputs of one input, put in place together below an output tree.

   An OutputTree is one directory tree a run writes (-o, --preview), shared
   by the run's workers: its root is the path as the user typed it (links in
   it followed), created when missing and opened once, on first use; below
   it every directory is created and entered without following a symbolic
   link (a link planted at a directory's name refuses the outputs below it,
   its target untouched), and the outputs are made relative to the open
   directory. The run's first output into a directory removes the
   temporaries that dead runs left there (removeStaleTemporaries: never one
   of a run still alive); the set of directories so cleaned belongs to the
   tree, so to the run.

   An OutputSet holds the outputs of one input: open() creates an OutputFile
   (a temporary file in its directory) and hands out its stream; commit()
   renames them all into place once all are written, all or nothing
   (commitTogether): when one rename fails, those already renamed get their
   previous version back, or are removed when there was none, and the file
   fails with the cause. They are renamed in the reverse order of open():
   convertFile opens the array output first and its header or record after,
   so the .h goes into place before its .c (a build that globs *.c never
   sees a .c without its .h) and the .info.bin record before its .bin (a
   loader that finds the data finds its record beside it). What is not
   committed is removed when the set goes. An output whose file already
   holds exactly its bytes leaves that file as it is, time stamps and all
   (OutputFile::keepWhenUnchanged), so that a rebuild recompiles nothing
   that did not change. Every failure is a Result
   (messages.h), kResultFileError, about the output's path or the directory
   it goes into, with a cause that starts with that name ("out/ui/logo.c:
   Permission denied"); nothing here prints. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "output_file.h"

namespace cli {

class OutputTree {
 public:
  explicit OutputTree(std::string root) : root_(std::move(root)) {}
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;

  /* Opens into directory the directory at relative below the root ("ui",
     "" the root itself), created when missing. */
  Result enter(const std::string& relative, UniqueFd& directory);
  const std::string& root() const { return root_; }

 private:
  const std::string root_;
  std::mutex mutex_;
  bool opened_ = false;
  UniqueFd rootFd_;   /* set once, under the mutex */
  Result rootOpened_; /* why the root could not be opened */
  std::set<std::string> cleaned_;
};

/* One output put in place. */
struct OutputRecord {
  std::string name;   /* below the output directory, "ui/logo.c" */
  uint64_t bytes = 0;
  std::string sha256; /* hex; empty unless asked */
};

class OutputSet {
 public:
  explicit OutputSet(OutputTree& tree) : tree_(tree) {}

  /* Opens the output at name (below the tree's root, "ui/logo.c") and
     sets stream to its stream (null when it fails). */
  Result open(const std::string& name, FILE*& stream);
  /* open(name) with bytes as the whole content. */
  Result writeWhole(const std::string& name, std::span<const uint8_t> bytes);
  /* Flushes, closes and renames every output into place; adds their sizes
     to bytesWritten and, when records is given, appends one per output in
     the order opened (with the SHA-256 of the bytes written when hash). */
  Result commit(uint64_t& bytesWritten, std::vector<OutputRecord>* records = nullptr, bool hash = false);

 private:
  OutputTree& tree_;
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::string> names_;
};

}  // namespace cli
