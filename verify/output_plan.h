/* Internal to the verify module: which arrays a format and compression code
   write and how each is coded, as the compression table and the format rows
   give them (the format's row it writes the code as, and the decoder of its
   coding), and the record's countBytes that follows from them. */
#pragma once

#include <cstdint>

#include "compression_table.h"
#include "messages.h"

struct ArrayDecoder;

struct ArrayPlan {
  PlaneWrite write = PlaneWrite::kAbsent;
  const ArrayDecoder* decoder = nullptr; /* kCoded: the decoder of the code's coding */
  uint32_t sampleBytes = 0;              /* kCoded: bytes of a unit as the plain array lists it */
  int32_t countBytes = 0;                /* kCoded: the code's count width */
  uint32_t lostBits = 0;                 /* bits of each 32-bit value V the coding does not carry */
};

struct OutputPlan {
  ArrayPlan image;
  ArrayPlan alpha;        /* for "-A8" the image plane again */
  int32_t countBytes = 0; /* the record's countBytes */
};

/* Fails (1, about no file) for an unknown format, flags that are no row's
   of kCompressionRows, or a code the format does not accept. */
Result planOutput(int32_t format, uint32_t flags, OutputPlan& plan);
