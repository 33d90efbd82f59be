/* Process-wide values of the engine, gathered in one place. runColour keeps
   its value between runs of one process; nestLimit is 999 in batch mode and
   the dialog's choice otherwise. */
#pragma once

#include <cstdint>

struct EngineState {
  char inputRoot[260];
  char currentDirectory[1040];
  char childPattern[1040];
  char wantedExtension[5];
  uint32_t runColour;
  uint8_t ditheringOn;
  uint32_t nestLimit;
  uint8_t listFileStarted;
};

extern EngineState engineState;
