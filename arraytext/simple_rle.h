/* Simple run-length (SRLE) array bodies: literal blocks (count 1..255, then
   the bytes) alternate with repeat blocks (0..255 more copies of the last
   byte). arrayItemCounter counts items since the last "\r\n\t" line break and
   carries across the arrays of one directory; the walk resets it. Each
   thread has its own (the convert command resets it for every file). */
#pragma once

#include <cstdint>

#include "text_out.h"

/* The SRLE writer's state, one per thread. */
struct SimpleRleState {
  uint8_t arrayItemCounter;
};
extern thread_local SimpleRleState simpleRleState;

void resetArrayItemCounter();

/* Prints the coded data; returns the items printed (counts plus literals). */
uint32_t writeSimpleRle(const uint8_t* data, uint32_t length, TextOut& out);
