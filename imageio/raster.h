/* Raster: decoded pixels as every converter, preview and check reads them.
   Rows run top-down: row(y) is the first byte of picture row y, stride the
   step from a row to the one below it (negative for rows stored bottom-up,
   as a BMP file stores them, which a raster views in place). Pixels are
   8-bit channels, blue, green, red (24 bits: opaque) and alpha (32 bits),
   or one 8-bit value per pixel (8 bits: the alpha of a white pixel, as a
   BMP without a colour table is read). The stored rows lie in the span of
   `size` bytes from `lowest`; storage owns them when the raster does (a
   decoder's rows), else the caller keeps them alive (a BMP file's bytes).
   A source stored with a palette carries it beside the rows when its decode
   request asks (decode_request.h keepIndices).
   Header-only; allocates nothing itself. */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bytes.h"
#include "file_util.h"
#include "raster_image.h"

/* A palette PNG's or an indexed BMP's own palette: its entries as the file
   counts them (1 to 256; red, green, blue and alpha: a PNG's tRNS alphas,
   255 for every other entry and for a BMP's colour table) and one index per
   pixel, width x height, rows top-down, each below the entry count. Both
   empty when the request did not ask or the source has no palette. */
struct SourcePalette {
  std::vector<RasterColor> entries;
  std::vector<uint8_t> indices;

  bool empty() const { return entries.empty(); }
};

struct Raster {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;        /* 32, 24 or 8 */
  int64_t stride = 0;              /* bytes from a row to the next one down */
  const uint8_t* top = nullptr;    /* row 0; null: no pixels */
  const uint8_t* lowest = nullptr; /* the stored row at the lowest address */
  size_t size = 0;                 /* bytes from lowest that hold rows */
  ByteBuffer storage;              /* the rows, when the raster owns them */
  SourcePalette sourcePalette;     /* kept on request, else empty */

  const uint8_t* row(int32_t y) const { return top + static_cast<int64_t>(y) * stride; }
  int32_t bytesPerPixel() const { return bitsPerPixel / 8; }
  /* The rows, each read for its first rowReadBytes bytes (with wholeRows,
     every row's whole stride), lie inside the stored span. */
  bool holdsRows(int64_t rowReadBytes, bool wholeRows) const {
    if (top == nullptr) return false;
    if (height <= 0 || rowReadBytes <= 0) return true;
    const int64_t step = stride < 0 ? -stride : stride;
    const int64_t lastRowStart = bytes::checkedProduct(height - 1, step);
    const int64_t area = bytes::checkedProduct(height, step);
    if (lastRowStart < 0 || area < 0) return false;
    const int64_t span = std::max(lastRowStart + rowReadBytes, wholeRows ? area : 0);
    return static_cast<uint64_t>(span) <= size;
  }
};

/* Views height rows of rowStride bytes stored bottom-up from `stored` (the
   last picture row first, as in a BMP file) of which `available` bytes
   exist: top is the last stored row. A view whose rows pass the available
   bytes keeps no top (holdsRows is false). */
inline void viewBottomUp(Raster& raster, const uint8_t* stored, size_t available, int32_t width, int32_t height,
                         int32_t bitsPerPixel, int64_t rowStride) {
  raster.width = width;
  raster.height = height;
  raster.bitsPerPixel = bitsPerPixel;
  raster.stride = -rowStride;
  raster.lowest = stored;
  raster.size = available;
  const int64_t lastRow = height > 0 ? static_cast<int64_t>(height - 1) * rowStride : 0;
  raster.top = rowStride >= 0 && lastRow >= 0 && static_cast<uint64_t>(lastRow) <= available ? stored + lastRow
                                                                                            : nullptr;
}

/* Takes height rows of rowStride bytes stored top-down in storage. */
inline void ownRows(Raster& raster, ByteBuffer storage, int32_t width, int32_t height, int32_t bitsPerPixel,
                    int64_t rowStride) {
  raster.width = width;
  raster.height = height;
  raster.bitsPerPixel = bitsPerPixel;
  raster.stride = rowStride;
  raster.storage = std::move(storage);
  raster.top = raster.storage.get();
  raster.lowest = raster.top;
  raster.size = static_cast<size_t>(height) * static_cast<size_t>(rowStride);
}
