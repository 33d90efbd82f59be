/* The normalisation of the dialog's compression selections into code texts.
   The formats, the compression code table and their lookups are the format
   rows (format_table.h). Lookups only; nothing here owns memory or prints. */
#pragma once

#include "format_table.h"

/* The code text a selection becomes for the format option (letter case
   ignored on both); the selection itself when no rule applies. */
const char* normaliseCompression(const char* selection, const char* option);
