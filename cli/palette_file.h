/* The colours of a palette file that --palette names, in the file's order:
     a PNG with a palette  its PLTE entries (alphas from tRNS);
     a GIMP palette        "GIMP Palette" on the first line, then one
                           "R G B [name]" line per colour (decimal 0-255);
                           "Name:" and "Columns:" lines and "#" comments;
     a list of hex colours RRGGBB, #RRGGBB or 0xRRGGBB, separated by blanks,
                           commas or line breaks; a line that begins with
                           "#" and no colour, or with "//" or ";", is a
                           comment.
   Between 1 and 256 colours. Results: 0; kResultFileError when the file
   cannot be read; 1 for anything else, the cause naming the line or what is
   wrong. Prints nothing. */
#pragma once

#include <string>
#include <vector>

#include "messages.h"
#include "raster_image.h"

namespace cli {

Result readPaletteFile(const std::string& path, std::vector<RasterColor>& colours);

}  // namespace cli
