/* Writes the malformed-input corpus into a directory, with its MANIFEST.
     pixorant_bad_corpus DIRECTORY */
#include <cstdio>

#include "bad_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  writeBadCorpus(argv[1]);
  return 0;
}
