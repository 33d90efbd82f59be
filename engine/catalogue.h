/* The normalisation of the dialog's compression selections ("0", "SRLE",
   "RLE_L8", "RLE_L16", "RLE_L24") into code texts, checked at compile time
   against the compression table and the format rows (format_table.h),
   where every other fact of a code lives. Lookups only; nothing here owns
   memory or prints. */
#pragma once

#include "format_table.h"

/* The code text a selection becomes for the format option (letter case
   ignored on both); the selection itself when no rule applies. */
const char* normaliseCompression(const char* selection, const char* option);
