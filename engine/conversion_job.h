/* One batch run, in three parts: its options (RunOptions, read once from
   the arguments and switches by readRunArguments and not changed after),
   where its walk stands (WalkPosition, moved by the walk) and what it has
   done so far that later files depend on (RunLedger). The run entry owns
   all of them on its stack, and they go when the run returns (what outlives
   a run is the front end's BatchSession, run_entry.h). Each file's images,
   planes and outputs belong to the pipeline for the time it handles that
   file. */
#pragma once

#include <cstdint>

#include <map>
#include <string>

#include "convert.h"
#include "format_table.h"
#include "source_header.h"
#include "verifier.h"

struct RunOptions {
  RowGeometry geometry = {};        /* format, forcedWidth, strideAlign */
  std::string inputRoot;            /* argument 2: one file, or the directory walked */
  int32_t byteOrder = 0;            /* argument 8: 0 big-endian ("0"), 1 little-endian */
  bool dithering = false;           /* argument 7 other than "0" */
  uint32_t recordColour = 0;        /* the session's colour, written into every record */
  int32_t outputKind = 0;           /* 0 C source, 1 converted bitmap, 2 raw + info */
  const CompressionRow* compression = nullptr; /* the code's row of kCompressionRows */
  const InputFormat* input = nullptr; /* argument 5's row of kInputFormats: the walk takes its batchSuffix */
  bool premultiply = false;         /* /PremultipliedAlpha:yes exactly */
  bool premultipliedAttribute = false; /* any value but "no": attribute bit 2 of the record */
  bool longRecord = false;          /* /HeaderType:T_IMAGE_INF: the 40-byte record */
  bool littleBitOrder = false;      /* /BitFieldEndian:little, any case: packed planes */
};

struct WalkPosition {
  const char* fileName = nullptr;   /* entry name; in single-file mode the path given */
  const char* directory = nullptr;  /* the walk's current directory ("." in single-file mode) */
  char searchPattern[520] = {};     /* the directory joined with "*.*"; empty in single-file mode */
  int32_t baseNameLength = 0;       /* characters of fileName before its first "." */
  SimpleRleState srleState;         /* SRLE line count of the C arrays; fresh in each directory */
};

struct RunLedger {
  bool listFileStarted = false;     /* this run has emptied the list file: later lines append */
  /* Which input of this run made each output name and C identifier: a later
     input that would take one of them again is refused. */
  std::map<std::string, std::string> outputOwners;
  std::map<std::string, std::string> identifierOwners;
  /* The input path of this run's latest "<file> is done"; empty until one. */
  std::string lastDone;
};

struct ConversionJob {
  explicit ConversionJob(const RunOptions& runOptions) : options(runOptions) {}

  const RunOptions& options;
  WalkPosition position;
  RunLedger ledger;
  /* Checks every written array against the planes; keeps its buffers from
     one file to the next. */
  Verifier verifier;
};
