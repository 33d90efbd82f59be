/* Stand-ins for the engine's process-wide values and the image release,
   for the writer tests until the engine and image modules are linked. The
   jobs of these tests never hold a RasterImage. */
#include "engine_state.h"
#include "raster_image.h"

EngineState engineState{};

void freeRasterImage(RasterImage*) {}
