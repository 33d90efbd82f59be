/* What the display shows of a conversion and how far it is from the
   source, for every front end that previews (convert's --preview, --report
   and --manifest; the dialog's preview window): the planes decoded again
   by verify/ (makePreview), the source as it is, and for the alpha-only
   formats the source's coverage drawn as the preview draws it, which is
   what they are measured against. The caller keeps the image and planes;
   the preview owns its pixels. Nothing prints. */
#pragma once

#include <cstdint>

#include "convert.h"
#include "preview.h"

namespace core {

struct PreviewRequest {
  bool littleBitOrder = false;    /* the run's packed-plane bit order */
  uint32_t recordColour = 0;      /* the record's colour: RGB565 for "-8", 0xRRGGBB for "-888_C" */
  uint32_t drawColour = 0;        /* 0xRRGGBB the alpha-only formats are drawn in, over white */
  uint32_t compressionFlags = 0;  /* the code's flags: what flagged runs leave out is left out here */
  Coverage coverage = Coverage::kAlphaElseLuminance; /* the run's rule for the packed planes */
  int32_t background = -1;        /* the run's 0xRRGGBB under the alpha of formats that drop it; -1 none */
};

struct Preview {
  RgbaImage display;    /* what the display shows */
  RgbaImage source;     /* the decoded input as it is */
  /* What display is measured against, the best the format can show: the
     source; for the alpha-only formats its coverage drawn alike; for the
     formats that drop alpha (dropsAlpha) the source opaque, flattened onto
     the background or with its alpha ignored as the conversion does. */
  RgbaImage reference;
  PreviewError error{};
};

/* The preview of planes converted from image (whose raster is still held);
   fails (1, about the image's name) when the planes cannot be shown, the
   source holds no 24- or 32-bit pixels or the sizes differ. */
Result previewOf(const Image& image, const Planes& planes, const PreviewRequest& request, Preview& preview);

}  // namespace core
