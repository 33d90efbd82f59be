/* What a convert run checks and shows of one converted file, on the verify
   library: the array output as written, decoded again and compared with the
   planes it was made from (watchWritten, verifyWritten), and the planes as the display
   shows them with their error against the source (previewOf, the core's with
   the run's options). The caller
   owns the Verifier (one per thread: it keeps its buffers) and every image;
   both checks return a Result (messages.h); nothing here prints. */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "c_arrays.h"
#include "conversion_preview.h"
#include "convert.h"
#include "convert_options.h"
#include "lvgl8_image.h"
#include "lvgl_image.h"
#include "preview.h"
#include "scratch_buffer.h"
#include "verifier.h"

namespace cli {

/* The verifier's tee for the array output (a C source for kind c, a raw
   data file for kind bin): the output's TextOut hands it what it writes. */
TextTee& watchWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                      const ConvertOptions& options);
/* Once that output is written: its arrays hold the planes. A failure is
   the verifier's (1, about the array, at the first differing byte), its
   cause led by "verification failed: ". */
Result verifyWritten(Verifier& verifier, const core::Planes& planes, const core::LayoutOptions& layout,
                     const core::LayoutFacts& facts, const ConvertOptions& options);

/* An LVGL output (kind lvgl or lvgl-bin) read as it is written, the tee of
   its TextOut: a .bin file whole; a C source's array symbol + "_map" as its
   items (c_arrays.h), its start (includes and LVGL 8's depth guard) and its
   end, which holds the descriptor. Then check() reads it as LVGL does
   (lvgl/lvgl_reader.h): the header or descriptor must say what was meant
   (expected), the data is decompressed by LVGL's layout and split by the
   stride into the plain arrays of the format's row, which the verifier
   compares with the planes; check8() reads an LVGL 8 image so
   (lvgl/lvgl8_reader.h), its guard the format's depth and its data_size
   its array's. A failure (1) has its cause led by "verification failed: ".
   One per output. */
class LvglReadBack final : public TextTee {
 public:
  LvglReadBack(OutputKind kind, std::string symbol);
  /* The request points into it. */
  LvglReadBack(const LvglReadBack&) = delete;
  LvglReadBack& operator=(const LvglReadBack&) = delete;
  void take(std::string_view piece) override;
  Result check(Verifier& verifier, const core::Planes& planes, const lvgl::Header& expected,
               const ConvertOptions& options);
  Result check8(Verifier& verifier, const core::Planes& planes, const lvgl::v8::Header& expected,
                const ConvertOptions& options);

 private:
  OutputKind kind_;
  std::string symbol_;
  std::string mapName_;
  std::vector<uint8_t> bin_;  /* kind lvgl-bin: the file */
  ScratchBuffer map_;         /* kind lvgl: the array's items */
  CArrayRequest request_;
  std::optional<CArrayReader> reader_;
  std::string head_;          /* kind lvgl: the text's first bytes */
  std::string tail_;          /* kind lvgl: the text's last bytes */

  /* The array's bytes as read, once the text has ended. */
  Result finishMap(std::span<const uint8_t>& payload);
  /* payload, as the format's row's plain arrays, against the planes. */
  Result compare(Verifier& verifier, const core::Planes& planes, const ConvertOptions& options,
                 std::span<const uint8_t> plain);
};

/* The preview of planes converted from image with the layout's compression
   (flagged runs drop their bit here too), through core::previewOf; a
   failure is its, the cause led by "preview: ". */
Result previewOf(const core::Image& image, const core::Planes& planes, const core::LayoutOptions& layout,
                 const ConvertOptions& options, core::Preview& result);

}  // namespace cli
