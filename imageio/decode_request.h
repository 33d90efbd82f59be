/* What a caller asks of an input decoder (the loaders of input_format.h's
   rows and the readers behind them): which files decode, and whether a
   source stored with a palette hands back its palette and indices
   (raster.h SourcePalette) beside the expanded raster.

     kBatchRule       the batch command's rule, which it and the dialog keep:
                      PNG 8-bit RGB or RGBA without a PLTE chunk; BMP
                      uncompressed, bottom-up, with a 40- or 12-byte header.
     kEveryValidFile  pixorant convert's: every valid PNG (any colour type and
                      depth, widened to 8-bit BGR or BGRA) and every BMP of
                      bmp_rle.h's, bmp_bitfields.h's and the readers' lists
                      (RLE8 and RLE4 pixel data, top-down rows, information
                      headers of 40 bytes and more, 16- and 32-bit bit
                      fields and 16-bit BI_RGB).

   Constant data only. */
#pragma once

enum class InputAccept { kBatchRule, kEveryValidFile };

struct DecodeRequest {
  InputAccept accept = InputAccept::kBatchRule;
  /* A palette PNG or an indexed BMP also fills Raster::sourcePalette; other
     sources leave it empty. The indices are allocated only when asked. */
  bool keepIndices = false;
};
