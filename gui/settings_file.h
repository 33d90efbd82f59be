/* The dialog's persistent choices and their file "para_config.dat" in the
   current directory: twelve CRLF lines, eight "[KEY] = value" lines read in a
   fixed order. Plain C++ over POSIX file calls (no Qt), so the loader can be
   driven by any byte stream. The nesting field is the engine's own
   engineState.nestLimit; everything else lives in dialogSettings. */
#pragma once

#include <cstdint>

struct DialogSettings {
  int32_t outputFormatIndex;
  int32_t inputKind;           /* 0 BMP, 1 PNG */
  int32_t dithering;           /* 0 off, 1 on */
  int32_t endianness;          /* 0 big, 1 little */
  char compressionVisibility[256];  /* exactly "invisible" hides the controls */
  char ditheringVisibility[256];
};

/* Zero and empty until loaded; numbers change as the user works the dialog,
   the two texts only by editing the file. */
extern DialogSettings dialogSettings;

inline constexpr char kSettingsFileName[] = "para_config.dat";

/* Owner of the three settings operations; holds no state of its own. */
class DIRSET {
public:
  /* 1 when all eight key lines were read; 0 after the defaults were written
     (or could not be: a read-only directory resets nothing). */
  int loadSettings();
  /* 1 when the file was written, truncated and closed; 0 otherwise. */
  int saveSettings();
  void writeDefaultSettings();
};

/* Decimal reading of a settings number: leading blanks, one sign, digits up
   to the first other byte; no digits give 0; clamped to 32 bits. */
int32_t parseSettingNumber(const char* text);
