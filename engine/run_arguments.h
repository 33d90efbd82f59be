/* Reading one run's arguments into its RunOptions, once: banner, usage
   text, positional checks, compression normalisation, format and colour,
   input kind, dithering, the five switches, the input root and the byte
   order. Prints what the
   refusals print; allocates nothing. A "-8" or "-888_C" run stores its
   colour in runColour as soon as the format is known, refused or not. */
#pragma once

#include <cstdint>

#include "conversion_job.h"

/* 0 when the options are ready for the walk; otherwise the run's result (1, kMsgIllegalFormatOption
   printed as its message, kResultTextTooLong, kResultFileError). A refusal that prints no message on
   stdout names its argument and the cause on stderr. */
int readRunArguments(int count, char** vector, uint32_t& runColour, RunOptions& options);
