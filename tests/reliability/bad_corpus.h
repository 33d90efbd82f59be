/* The malformed-input corpus: BMP files with every header field out of range,
   cut short at every header boundary and inside the rows, compressed, bit
   fields, top-down; PNG and JPEG files cut short and bit-flipped; empty
   files; a directory named like an image; an unreadable file; and a few valid
   files as controls. Each entry says which result codes the program may give
   for it in single-file mode and whether stdout alone names the cause. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BadInput {
  enum class Kind { kFile, kDirectory, kUnreadable };

  std::string name;        /* file name in the working directory */
  Kind kind;
  std::vector<uint8_t> bytes;
  const char* inputKind;   /* "0" BMP, "1" PNG, "2" JPEG */
  std::vector<int> results;  /* acceptable result codes; most entries have one */
  bool causeOnStdout;      /* a message of its own names the cause; else stderr must */
  const char* why;
};

std::vector<BadInput> makeBadCorpus();

/* Writes every entry into directory (created) and a MANIFEST of
   "<name> <input kind> <codes,...> <why>" lines; the unreadable entry gets
   mode 000. */
void writeBadCorpus(const std::string& directory);
