/* The input formats: one constexpr row per format in kInputFormats, in the
   order texts list them. A row names the format, the suffixes its files
   carry, how its content begins (a matcher over a file's first bytes), how
   its header gives the pixel size (the size probe, image_probe.h), how it
   decodes into the raster the core converts with the header of its
   true-colour BMP copy (the loader), and
   which front ends take it: the batch command under its INPUT_KIND code with
   the suffix its walk takes (engine/walk.h takesExtension), the dialog (a
   radio button of its template, by the batch code), and pixorant convert.

   Everything that lists, names, identifies or dispatches on an input format
   reads these rows or is checked against them at compile time:
   docs/architecture.md, "Adding an input format", lists the readers.
   Constant data and lookups (image_probe.h reads a file's head and finds
   its row); nothing here prints or returns a result code. */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <cstdio>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "decode_request.h"
#include "image_probe.h"
#include "jpeg_reader.h"
#include "messages.h"
#include "png_reader.h"

/* Decodes an open stream into a fresh raster, with the header of the
   true-colour BMP the batch run writes of it (saveBmpCopy); name is what
   the result's cause is about, as request asks (decode_request.h: the BMP
   and PNG loaders follow it; the JPEG loader has one rule and no palette,
   so it ignores it). Results: the reader's (0;
   1 refused; kResultFileError; kResultBadSizeImage; kResultOutOfMemory). */
using InputLoader = Result (*)(Raster& raster, std::vector<uint8_t>& copyHeader, FILE* stream, const char* name,
                               DecodeRequest request);

inline constexpr size_t kMaxInputSuffixes = 3;
inline constexpr int32_t kNoBatchKind = -1;

struct InputFormat {
  const char* name;  /* "JPEG": the content as texts name it */
  /* Lower case, with the dot; the unused ones null. pixorant convert
     takes a file by its last suffix, in any letter case. */
  std::array<const char*, kMaxInputSuffixes> suffixes;
  /* True when a file's first bytes (kHeadBytes, fewer for a shorter file)
     begin as this format's files do. No two rows' matchers take the same
     bytes. */
  bool (*matches)(std::span<const uint8_t> head);
  SizeProbe probeSize;
  InputLoader decode;
  /* The converters' own form: the BMP reader checks it, a true-colour file
     is read as it is, and its colour table is the palette formats' table.
     Any other format decodes into a true-colour copy and has no palette. */
  bool isBmp;
  int32_t batchKind;          /* the batch command's INPUT_KIND code; kNoBatchKind when it does not take it */
  const char* batchSuffix;    /* with a batch kind: the suffix its walk takes (one of suffixes); else null */
  /* With a batch kind: what replaces the suffix in the name of the
     true-colour copy the batch run leaves beside an input that needs one
     ("logo.png" -> "logo.bmp", "idx.bmp" -> "idx_NP_.bmp"); else null. */
  const char* batchCopySuffix;
  bool dialog;                /* the dialog offers it (a batch kind of one digit) */
  bool convert;               /* pixorant convert lists, identifies and decodes it */
};

namespace input_format {

/* A decoder's raster, and the header bmpHeaderOf gives it. */
template <typename Decode>
Result withCopyHeader(Decode decode, Raster& raster, std::vector<uint8_t>& copyHeader, const char* name) {
  Result result = decode();
  if (!result.ok()) return result;
  result = bmpHeaderOf(raster, copyHeader);
  if (!result.ok()) result.file = name;
  return result;
}

/* The bytes of magic at offset in head. */
constexpr bool hasAt(std::span<const uint8_t> head, size_t offset, std::string_view magic) {
  if (head.size() < offset + magic.size()) return false;
  for (size_t i = 0; i < magic.size(); ++i) {
    if (head[offset + i] != static_cast<uint8_t>(magic[i])) return false;
  }
  return true;
}

}  // namespace input_format

inline constexpr InputFormat kInputFormats[] = {
    {.name = "BMP",
     .suffixes = {".bmp"},
     .matches = [](std::span<const uint8_t> head) { return input_format::hasAt(head, 0, "BM"); },
     .probeSize = probeBmpSize,
     .decode = [](Raster& raster, std::vector<uint8_t>& copyHeader, FILE* stream, const char* name,
                  DecodeRequest request) { return decodeIndexedTrueColour(raster, copyHeader, stream, name, request); },
     .isBmp = true,
     .batchKind = 0,
     .batchSuffix = ".bmp",
     .batchCopySuffix = "_NP_",
     .dialog = true,
     .convert = true},
    {.name = "PNG",
     .suffixes = {".png"},
     .matches = [](std::span<const uint8_t> head) { return input_format::hasAt(head, 0, "\x89PNG\r\n\x1A\n"); },
     .probeSize = probePngSize,
     .decode =
         [](Raster& raster, std::vector<uint8_t>& copyHeader, FILE* stream, const char* name, DecodeRequest request) {
           return input_format::withCopyHeader([&] { return decodePngTrueColour(raster, stream, name, request); },
                                               raster, copyHeader, name);
         },
     .isBmp = false,
     .batchKind = 1,
     .batchSuffix = ".png",
     .batchCopySuffix = ".bmp",
     .dialog = true,
     .convert = true},
    {.name = "JPEG",
     .suffixes = {".jpg", ".jpeg"},
     .matches = [](std::span<const uint8_t> head) { return input_format::hasAt(head, 0, "\xFF\xD8"); },
     .probeSize = probeJpegSize,
     .decode =
         [](Raster& raster, std::vector<uint8_t>& copyHeader, FILE* stream, const char* name, DecodeRequest) {
           return input_format::withCopyHeader([&] { return decodeJpegTrueColour(raster, stream, name); }, raster,
                                               copyHeader, name);
         },
     .isBmp = false,
     .batchKind = 2,
     .batchSuffix = ".jpg",
     .batchCopySuffix = ".bmp",
     .dialog = false,
     .convert = true},
};

/* The row named name ("PNG"), or null. */
constexpr const InputFormat* findInputFormat(std::string_view name) {
  for (const InputFormat& row : kInputFormats) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

/* The row of a batch INPUT_KIND code, or null. */
constexpr const InputFormat* findBatchInput(int32_t kind) {
  for (const InputFormat& row : kInputFormats) {
    if (row.batchKind != kNoBatchKind && row.batchKind == kind) return &row;
  }
  return nullptr;
}

/* The row pixorant convert reads a file of this suffix (lower case, with
   the dot) with, or null. */
constexpr const InputFormat* findConvertInput(std::string_view suffix) {
  for (const InputFormat& row : kInputFormats) {
    for (const char* each : row.suffixes) {
      if (row.convert && each != nullptr && each == suffix) return &row;
    }
  }
  return nullptr;
}

/* The row whose matcher takes a file's first bytes, or null. */
constexpr const InputFormat* findInputByContent(std::span<const uint8_t> head) {
  for (const InputFormat& row : kInputFormats) {
    if (row.matches(head)) return &row;
  }
  return nullptr;
}

namespace input_format {

constexpr bool isSuffix(std::string_view text) {
  if (text.size() < 2 || text[0] != '.') return false;
  for (char c : text.substr(1)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

/* Names, suffixes and batch codes distinct; suffixes lower case, packed at
   the front; a batch kind and its suffix set together. (A function's
   address is no constant under -fsanitize=null, so
   tests/imageio/input_format_test.cpp checks that every row has its
   functions.) */
constexpr bool rowsAreWellFormed() {
  for (size_t i = 0; i < std::size(kInputFormats); ++i) {
    const InputFormat& row = kInputFormats[i];
    if (row.name == nullptr || row.suffixes[0] == nullptr) return false;
    for (size_t s = 0; s < kMaxInputSuffixes; ++s) {
      if (row.suffixes[s] == nullptr) {
        if (s + 1 < kMaxInputSuffixes && row.suffixes[s + 1] != nullptr) return false;
        continue;
      }
      const std::string_view suffix = row.suffixes[s];
      if (!isSuffix(suffix)) return false;
      for (size_t j = 0; j < std::size(kInputFormats); ++j) {
        for (size_t t = 0; t < kMaxInputSuffixes; ++t) {
          const char* other = kInputFormats[j].suffixes[t];
          if ((j != i || t != s) && other != nullptr && other == suffix) return false;
        }
      }
    }
    for (size_t j = 0; j < i; ++j) {
      if (std::string_view(kInputFormats[j].name) == row.name) return false;
    }
    const bool batch = row.batchKind != kNoBatchKind;
    if (batch != (row.batchSuffix != nullptr) || batch != (row.batchCopySuffix != nullptr)) return false;
    if (batch && (row.batchKind < 0 || findBatchInput(row.batchKind) != &row)) return false;
    if (batch) {
      bool listed = false;
      for (const char* suffix : row.suffixes) {
        listed = listed || (suffix != nullptr && std::string_view(suffix) == row.batchSuffix);
      }
      if (!listed) return false;
    }
    if (row.dialog && !(batch && row.batchKind <= 9)) return false;
  }
  return true;
}
static_assert(rowsAreWellFormed(), "input rows: distinct names, suffixes and batch codes; batch kind and suffix together");

}  // namespace input_format
