/* One input file through the conversion core into its outputs, opened in
   the caller's OutputSet (which the caller commits). Every file is converted
   on its own (nothing carries from one file to the next), so files may be
   converted on any thread in any order and give the same bytes. With more
   than one compression code (auto) each is laid out into a sink that only
   counts, and the smallest arrays are written. The lvgl kinds write the
   planes as an LVGL image (lvgl/lvgl_image.h): its C source or .bin, the
   smallest of LVGL's codings for auto; with --lvgl-version 8 an LVGL 8
   image (lvgl/lvgl8_image.h), a chroma keyed one keyed from the source's
   alpha. With a Verifier the array
   output is decoded again from the bytes written and compared with the
   planes before the file counts as done (a mismatch fails it with result 1;
   an LVGL image is read back as LVGL reads it, then compared);
   a preview is made only when asked. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert.h"
#include "convert_options.h"
#include "input_set.h"
#include "output_checks.h"
#include "output_writer.h"

namespace cli {

/* What convertFile does besides writing; the caller owns the Verifier. */
struct FileChecks {
  Verifier* verifier = nullptr; /* null: the output is not verified */
  bool sizes = false;           /* fill plainBytes (one more layout, counted only) */
  bool preview = false;         /* fill preview */
};

/* The compression a file was written with, as the manifest and the report
   show it. */
struct WrittenCoding {
  std::string code;   /* the row's text of kCompressionRows ("12"); the lvgl kinds: LVGL's method ("0", "1", "2") */
  std::string choice; /* as --compress spells it: "rle --count-bytes 1", "lz4" */
  std::string title;  /* in words: "Vantrel RLE, 1-byte counts", "LZ4 block" */
};

struct ConvertedFile {
  int result = 0;      /* 0, or the core's result code (1 for a verification failure or a C name too long) */
  std::string cause;   /* when result != 0: what went wrong, for the user */
  /* When result is 0: */
  WrittenCoding coding;
  /* Bytes of the image and alpha arrays as written; the lvgl kinds: of the
     data after the image header (compressed data with its 12 bytes of
     method and sizes). */
  uint64_t arrayBytes = 0;
  uint64_t plainBytes = 0; /* ... uncompressed (with FileChecks::sizes; the lvgl kinds always) */
  uint32_t checksum = 0;   /* the record's checksum; 0 for the kinds without a record */
  int32_t width = 0;       /* picture pixels */
  int32_t height = 0;
  std::string notice;      /* a named coding made the arrays larger than plain: both sizes */
  bool alphaDropped = false; /* the source's transparency is lost in the format (no --background) */
  /* Palette formats: the entries the indices use, as the table shows them
     (0xRRGGBB), and where they came from. */
  std::vector<uint32_t> palette;
  core::PaletteOrigin paletteOrigin = core::PaletteOrigin::kNone;
  std::optional<core::Preview> preview;
};

/* A palette's entries as 0xRRGGBB, in their order. */
std::vector<uint32_t> paletteColours(std::span<const RasterColor> entries);

/* The conversion core's options for a run's options. */
core::ConvertOptions coreOptionsOf(const ConvertOptions& options);

/* A file of kind c whose symbol is longer than this fails before it is
   decoded: its record's declaration would not fit the core's line
   (core::longestRecordName). */
size_t longestSymbol();

/* Why the file's C names cannot be written (longer than the record's
   declaration line allows), or empty; convertFile checks it first. */
std::string namingRefusal(const InputFile& file, const ConvertOptions& options);

ConvertedFile convertFile(const InputFile& file, const ConvertOptions& options, const FileChecks& checks,
                          OutputSet& outputs);

}  // namespace cli
