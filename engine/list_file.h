/* The batch run's list of compression ratios: one "<file>,<ratio>%" line
   per file whose image was written as a Vantrel stream, in
   rle_compress.lst of the output directory. Results: 0; kMsgCannotCreateListFile when the list
   cannot be read or created (printed here); kResultFileError when writing it fails. */
#pragma once

#include "conversion_job.h"

/* "%s,%.1f%%\n" with fileName and compressionRatio to
   outputDirectory/rle_compress.lst; the first list of a run is emptied. */
int appendListLine(ConversionJob& job, float compressionRatio, const char* outputDirectory);
