/* Test fixture: the true-colour BMP copy the batch run writes beside a PNG,
   a JPEG or an indexed BMP, made as the run makes it (the reader, the
   copy's header, saveBmpCopy) at a path the test chooses. */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "jpeg_reader.h"
#include "png_reader.h"

/* read: readPngImage or readJpegImage. Returns the first failing result's
   code; its cause goes to stderr, as the batch run prints it. */
inline int shownCode(const Result& result) {
  if (!result.cause.empty()) std::fprintf(stderr, "pixorant: %s: %s\n", result.file.c_str(), result.cause.c_str());
  return result.code;
}

inline int writeDecodedCopy(Result (*read)(Raster&, const char*), const std::string& input,
                            const std::string& output) {
  Raster raster;
  Result result = read(raster, input.c_str());
  std::vector<uint8_t> header;
  if (result.ok()) result = bmpHeaderOf(raster, header);
  if (result.ok()) result = saveBmpCopy(output.c_str(), header, raster);
  return shownCode(result);
}

inline int writeIndexedCopy(const std::string& input, const std::string& output) {
  FilePtr stream(std::fopen(input.c_str(), "rb"));
  if (!stream) return 1027;
  Raster raster;
  std::vector<uint8_t> header;
  Result result = decodeIndexedTrueColour(raster, header, stream.get(), input.c_str(), {});
  if (result.ok()) result = saveBmpCopy(output.c_str(), header, raster);
  return shownCode(result);
}
