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

/* read: readPngImage or readJpegImage. Returns the first failing result. */
inline int writeDecodedCopy(int (*read)(Raster&, const char*), const std::string& input, const std::string& output) {
  Raster raster;
  int code = read(raster, input.c_str());
  std::vector<uint8_t> header;
  std::string cause;
  if (code == 0) code = bmpHeaderOf(raster, header, cause);
  if (code == 0) code = saveBmpCopy(output.c_str(), header, raster);
  return code;
}

inline int writeIndexedCopy(const std::string& input, const std::string& output) {
  FilePtr stream(std::fopen(input.c_str(), "rb"));
  if (!stream) return 1027;
  Raster raster;
  std::vector<uint8_t> header;
  int code = decodeIndexedTrueColour(raster, header, stream.get(), input.c_str());
  if (code == 0) code = saveBmpCopy(output.c_str(), header, raster);
  return code;
}
