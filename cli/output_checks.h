/* What a convert run checks and shows of one converted file, on the verify
   library: the array output as written, decoded again and compared with the
   planes it was made from (watchWritten, verifyWritten), and the planes as the display
   shows them with their error against the source (previewOf, the core's with
   the run's options). The caller
   owns the Verifier (one per thread: it keeps its buffers) and every image;
   both checks return a Result (messages.h); nothing here prints. */
#pragma once

#include <cstdint>
#include <span>

#include "conversion_preview.h"
#include "convert.h"
#include "convert_options.h"
#include "preview.h"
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

/* The preview of planes converted from image with the layout's compression
   (flagged runs drop their bit here too), through core::previewOf; a
   failure is its, the cause led by "preview: ". */
Result previewOf(const core::Image& image, const core::Planes& planes, const core::LayoutOptions& layout,
                 const ConvertOptions& options, core::Preview& result);

}  // namespace cli
