/* What became of one input of a convert run, as the summary line, the
   manifest, the report page and the budget check read it, and the names
   the manifest and the report give where its palette came from. A worker
   fills it; the main thread reads it once it is done. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "convert_file.h"
#include "input_set.h"
#include "output_writer.h"

namespace cli {

struct FileRecord {
  const InputFile* input = nullptr;
  bool done = false;
  bool failed = false;
  bool skipped = false;
  std::string cause;                  /* failed or skipped: why */
  uint64_t bytesWritten = 0;          /* every output file's bytes */
  ConvertedFile converted;            /* converted: code, sizes, checksum (its preview released) */
  std::vector<OutputRecord> outputs;  /* converted: each output put in place */
  int32_t maxError = 0;               /* the preview's error against the source (preview.h) */
  double psnr = 0.0;                  /* dB; +infinity for an exact preview */
  std::string previewName;            /* --preview: the PNG below the preview directory */
  std::vector<uint8_t> sourcePng;     /* --report: the source, thumbnailed, as PNG */
  std::vector<uint8_t> previewPng;    /* --report: the preview alike */
  int32_t thumbnailWidth = 0;         /* pixels of both thumbnails */
  int32_t thumbnailHeight = 0;
  uint64_t budgetLimit = 0;           /* --budget: the tightest limit that applies; 0 none */
  bool overBudget = false;            /* arrayBytes over budgetLimit */
};

/* Where a converted image's palette came from, as the manifest ("origin")
   and the report (words) name it: the core's origin, with the run's one
   palette (PaletteOrigin::kGiven) told apart by --shared-palette. */
enum class PaletteSource { kNone, kOwn, kQuantised, kShared, kGiven };
struct PaletteSourceName {
  PaletteSource source;
  const char* key;
  const char* words;
};
inline constexpr PaletteSourceName kPaletteSourceNames[] = {
    {PaletteSource::kNone, "", ""},
    {PaletteSource::kOwn, "source", "own palette kept"},
    {PaletteSource::kQuantised, "quantised", "quantised"},
    {PaletteSource::kShared, "shared", "shared by the run"},
    {PaletteSource::kGiven, "given", "given"},
};
static_assert([] {
  for (size_t i = 0; i < std::size(kPaletteSourceNames); ++i) {
    if (static_cast<size_t>(kPaletteSourceNames[i].source) != i) return false;
  }
  return std::size(kPaletteSourceNames) == static_cast<size_t>(PaletteSource::kGiven) + 1;
}());

inline const PaletteSourceName& paletteSourceOf(const ConvertedFile& converted, const ConvertOptions& options) {
  PaletteSource source = PaletteSource::kNone;
  switch (converted.paletteOrigin) {
    case core::PaletteOrigin::kNone: source = PaletteSource::kNone; break;
    case core::PaletteOrigin::kSource: source = PaletteSource::kOwn; break;
    case core::PaletteOrigin::kQuantised: source = PaletteSource::kQuantised; break;
    case core::PaletteOrigin::kGiven: source = options.sharedPalette ? PaletteSource::kShared : PaletteSource::kGiven;
  }
  return kPaletteSourceNames[static_cast<size_t>(source)];
}

struct RunTotals {
  size_t converted = 0;
  size_t failed = 0;
  size_t skipped = 0;
  uint64_t bytesWritten = 0;
  uint64_t arrayBytes = 0;  /* arrays of every converted image */
  uint64_t plainBytes = 0;  /* ... uncompressed */
  uint64_t totalLimit = 0;  /* --budget "total"; 0 none */
  size_t overBudget = 0;    /* images over their limit */
  size_t alphaDropped = 0;  /* images whose transparency the format dropped */
  std::vector<std::string> alphaDroppedNames; /* the first few of them, in input order */
  bool totalOver() const { return totalLimit != 0 && arrayBytes > totalLimit; }
};

}  // namespace cli
