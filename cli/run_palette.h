/* The palette a convert run remaps every image to, made before any file
   converts: --palette's colours (palette_file.h) held as the format's table
   holds them, or with --shared-palette one palette quantised for every
   input together (each decoded once more, on the run's workers; the
   histogram is the same whatever order they finish in, so is the palette).
   Results: 0 (options.palette set, or left null without either option);
   kUsageError-worthy failures with their cause (the file cannot be read,
   holds more colours than the format's table). An input that cannot be
   decoded counts nothing here; it fails with its cause when it converts.
   Nothing prints. */
#pragma once

#include "convert_options.h"
#include "input_set.h"
#include "messages.h"

namespace cli {

/* --palette alone (a dry run reads the file, decodes nothing). */
Result loadGivenPalette(ConvertOptions& options);
/* loadGivenPalette, then --shared-palette's palette from the files. */
Result preparePalette(ConvertOptions& options, const InputSet& inputs);

}  // namespace cli
