/* The outputs of one input, put in place together below the output
   directory: open() creates the directories an output needs and an
   OutputFile for it (a temporary file in its directory) and hands out its
   stream; commit() renames every one into place once all are written, so an
   interrupted or failed file leaves no output that looks finished. What is
   not committed is removed when the set goes. Failures are false with the
   cause; nothing here prints. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output_file.h"

namespace cli {

/* One output put in place. */
struct OutputRecord {
  std::string name;   /* below the output directory, "ui/logo.c" */
  uint64_t bytes = 0;
  std::string sha256; /* hex; empty unless asked */
};

class OutputSet {
 public:
  explicit OutputSet(std::string outputDirectory) : directory_(std::move(outputDirectory)) {}

  /* The stream of the output at name (below the output directory, "ui/logo.c"),
     or null with cause(). */
  FILE* open(const std::string& name);
  /* Flushes, closes and renames every output into place; adds their sizes
     to bytesWritten and, when records is given, appends one per output (with
     the SHA-256 of the bytes written when hash). */
  bool commit(uint64_t& bytesWritten, std::vector<OutputRecord>* records = nullptr, bool hash = false);
  const std::string& cause() const { return cause_; }

 private:
  std::string directory_;
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::string> names_;
  std::string cause_;
};

}  // namespace cli
