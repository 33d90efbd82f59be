/* The engine's process-wide values: zero at start, runColour 0 until a run sets it. */
#include "engine_state.h"

EngineState engineState = {};
