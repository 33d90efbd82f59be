/* The run's vocabulary as data: output format option texts and groups, the
   compression code table with its flags, the normalisation of the dialog's
   compression selections, and the format/code pairings the C and raw outputs
   can write completely. Lookups only; nothing here owns memory or prints. */
#pragma once

#include <cstdint>

#include "format_codes.h"

enum FormatGroup : uint8_t {
  kGroup16Bit,       /* 0, 1, 2, 3, 4, 13, 14 */
  kGroup32BitUnit,   /* 9, 10, 11, 15, 16, 17, 18 */
  kGroupPalette,     /* 6, 7, 8, 12 */
  kGroupPacked,      /* 20, 21, 22 */
  kGroupColourOnly,  /* 5, 19: one colour, no image plane */
};

struct FormatInfo {
  const char* option;        /* first command-line argument, matched case-sensitively */
  FormatGroup group;
  bool alphaBuffer;          /* the converter fills a separate alpha plane (4, 5, 18, 19) */
  int32_t paletteEntries;    /* 256, 16 or 2 for palette formats, else 0 */
  int32_t paletteTableBytes; /* bytes of the table in front of the indices */
  uint16_t acceptedCodes;    /* bit i: row i of kCompressionCodes writes a complete file */
};

struct CompressionCode {
  const char* text;
  uint32_t flags;            /* CompressionFlag bits */
};

/* The format's entry, or null for a code outside 0..22. */
const FormatInfo* formatInfo(int32_t format);
/* Format code of an option text (exact bytes), or -1. */
int32_t findFormatOption(const char* option);
/* Row of the code table (exact match), or null. */
const CompressionCode* findCompressionCode(const char* text);
/* The code text a selection becomes for the format option (letter case
   ignored on both); the selection itself when no rule applies. */
const char* normaliseCompression(const char* selection, const char* option);
/* True when the C source and raw outputs can carry the code for the format. */
bool isPairingAccepted(int32_t format, const CompressionCode& code);
