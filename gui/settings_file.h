/* The dialog's persistent choices and their file "para_config.dat" in the
   current directory: twelve CRLF lines, eight "[KEY] = value" lines read in a
   fixed order. Plain C++ (no Qt). Only a regular file is read (a FIFO or
   device is refused at once). Writes replace the file whole, a symbolic link
   included, never what it points to; a directory, FIFO or device of that name
   and a file its user may not write stay untouched, and the failure is named
   on stderr. Every value lives in dialogSettings. */
#pragma once

#include <cstdint>

struct DialogSettings {
  int32_t outputFormatIndex;
  int32_t inputKind;           /* 0 BMP, 1 PNG */
  int32_t dithering;           /* 0 off, 1 on */
  int32_t endianness;          /* 0 big, 1 little */
  uint32_t nestLimit;          /* subdirectory levels each run walks */
  char compressionVisibility[256];  /* exactly "invisible" hides the controls */
  char ditheringVisibility[256];
};

/* Zero and empty until loaded; numbers change as the user works the dialog,
   the two texts only by editing the file. */
extern DialogSettings dialogSettings;

inline constexpr char kSettingsFileName[] = "para_config.dat";

/* Owner of the three settings operations; holds no state of its own. */
class SettingsFile {
public:
  /* 1 when all eight key lines were read; 0 after the defaults were written
     (or could not be: then nothing is reset, as in a read-only directory). */
  int loadSettings();
  /* 1 when the file was replaced with the current values; 0 otherwise. */
  int saveSettings();
  void writeDefaultSettings();
};

/* Decimal reading of a settings number: leading blanks, one sign, digits up
   to the first other byte; no digits give 0; clamped to 32 bits. */
int32_t parseSettingNumber(const char* text);
