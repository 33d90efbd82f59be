/* The engine's process-wide state for tests that run the dialog without the
   engine (the dialog reads and writes nestLimit there). */
#include "engine_state.h"

EngineState engineState{};
