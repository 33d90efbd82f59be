/* The C text writers one by one, for callers that compose a source file
   themselves (writeCSource in convert.h runs them in its order). Each prints
   into the TextOut (in binary mode only the array bytes), adds what it
   printed to the facts and returns 0, 1 (a plane the planes cannot supply, a
   size over 32 bits, an empty coded plane, a code the format does not
   accept or that does not code that plane; its cause in job.told), kMsgAllocationFailed, or for
   the record kResultTextTooLong/kResultNotFound when its batch declaration would exceed 255 bytes.
   A code is a row of kCompressionRows (format/compression_table.h). */
#pragma once

#include <cstdint>

#include "convert.h"

namespace core {

/* What one layout call reads and fills; all four belong to the caller.
   told collects the notices and the cause of a failure the writers find. */
struct Layout {
  const Planes& planes;
  const LayoutOptions& options;
  LayoutFacts& facts;
  Result& told;
};

/* The include line and the comment lines naming the input and its size. */
void writeSourcePreamble(const Layout& job, TextOut& out);
/* The image array, uncompressed; adds the printed bytes to imageDataSize. */
int writePlainImage(Layout& job, TextOut& out);
/* The image array coded as the format writes the code (writtenCodeRow),
   by its coding's encoder; sets imageDataSize, countBytes and (Vantrel
   streams other than RGB888+A8) compressionRatio. */
int writeCompressedImage(Layout& job, const CompressionRow& code, TextOut& out);
/* The alpha array, uncompressed: the alpha plane, or for "-A8" the packed
   rows of the image plane; adds to alphaDataSize. */
int writePlainAlpha(Layout& job, TextOut& out);
/* The alpha array coded by the code's encoder (an RLE8 stream); sets
   alphaDataSize and countBytes. */
int writeCompressedAlpha(Layout& job, const CompressionRow& code, TextOut& out);
/* The T_IMAGE_INF record: the arrays the code writes, on one line when it
   codes a plane. */
int writeInfoRecord(Layout& job, const CompressionRow& code, TextOut& out);

}  // namespace core
