/* The per-file pipeline: normalises one input to a true-colour BMP on disk,
   reads it whole, converts its pixels into buffers held by the job, writes
   the outputs into the current directory through temporary files, renames
   them into place when all are complete and prints "<file> is done" only
   then, keeping the file's input path as the job's lastDone. A file whose
   output names or C names an earlier file of the run took is refused
   before anything is written. Every buffer, stream and image of
   the file is released before it returns, on every path. */
#pragma once

#include "conversion_job.h"

/* 0, or the file's result code: 1 refusal, 7 bit count, the message codes 514-529, kResultFileError write
   or close failure, kResultOutOfMemory, kResultTextTooLong/kResultNotFound. The walk has set directory, fileName and
   baseNameLength; an empty searchPattern means single-file mode (fileName
   is then the path as given). */
int convertFile(ConversionJob& job);
