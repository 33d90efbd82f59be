/* C array bodies for compressed data. printRunRecords32/24/Unit24/16/8 print Vantrel
   streams record by record, sample bytes reordered to the output byte order
   (0 most significant first, 1 least significant first), count bytes as they
   stand, "\n\t" after every 10th record; they return the stream bytes
   consumed. printFlaggedRuns8/16 run-length code 32-bit samples themselves
   (a run of one costs no count) with an end-of-line comment per image line,
   and return the items printed. Pixel buffers hold 32-bit values as two
   little-endian 16-bit halves, upper half first. No state survives a call. */
#pragma once

#include <cstdint>

#include "text_out.h"

uint32_t printRunRecords32(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                           int byteOrder);
uint32_t printRunRecords24(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                           int byteOrder);
/* Samples of a 24-bit unit stored low byte first (printRunRecords24: RGB888
   in a 32-bit unit, bits 24-31 not printed). */
uint32_t printRunRecordsUnit24(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes, int byteOrder);
uint32_t printRunRecords16(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes,
                           int byteOrder);
uint32_t printRunRecords8(const uint8_t* stream, uint32_t length, TextOut& out, int countBytes);

/* lineWidth: samples per line (the caller passes rowUnits, so padded rows
   keep their last run). */
uint32_t printFlaggedRuns8(const uint8_t* pixels, uint32_t length, uint32_t lineWidth,
                           TextOut& out);
uint32_t printFlaggedRuns16(const uint8_t* pixels, uint32_t length, uint32_t lineWidth,
                            TextOut& out);
