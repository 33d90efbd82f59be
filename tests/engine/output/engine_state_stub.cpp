/* The engine's process-wide values, for the writer tests until they link
   the whole engine. */
#include "engine_state.h"

EngineState engineState{};
