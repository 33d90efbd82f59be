/* Simple run-length (SRLE) array bodies: literal blocks (count 1..255, then
   the bytes) alternate with repeat blocks (0..255 more copies of the last
   byte). A line break "\r\n\t" follows every 100th item; the count runs on
   from array to array for as long as the caller hands the writer the same
   state (the batch run: across the arrays of one directory). */
#pragma once

#include <cstdint>

#include "text_out.h"

/* Owned by the caller; a fresh state starts a new line count. */
struct SimpleRleState {
  uint8_t arrayItemCounter = 0;  /* items printed since the last line break */
};

/* Prints the coded data; returns the items printed (counts plus literals). */
uint32_t writeSimpleRle(const uint8_t* data, uint32_t length, SimpleRleState& state, TextOut& out);
