/* BitPacker: packs values 8, 4 or 1 bits wide into bytes, the first value of
   a byte in its most significant bits (big order) or its least significant
   bits (little order). Each row is a window of bytes that the packer never
   writes past: a value or partial byte that would land there gives 1041.
   Bytes are stored, not OR-ed, so a second pass overwrites the first. */
#pragma once

#include <cstdint>

#include "messages.h"

/* 1041, the code the system uses for anything that did not fit its buffer. */
inline constexpr int kResultRowPastWindow = kResultTextTooLong;

enum class BitOrder : uint8_t { kBig, kLittle };

struct BitPacker {
  int32_t position;       /* bit (0 = least significant) of the next value */
  int32_t startPosition;  /* bit of the first value in a byte */
  int32_t step;           /* change of position after each value */
  int32_t lastPosition;   /* bit of the last value that fits into a byte */
  int32_t sourceBits;     /* width of the values handed in */
  int32_t targetBits;     /* width of the packed values: 8, 4 or 1 */
  uint8_t accumulator;    /* the byte being built */
  uint8_t* out;           /* where the next completed byte goes */
  uint8_t* windowEnd;     /* first byte the current row may not write */
};

/* targetBits must be 1, 2, 4 or 8. out and windowEnd start empty, so values
   put before the first startRow give 1041. */
void startPacking(BitPacker& packer, int32_t sourceBits, int32_t targetBits, BitOrder order);

/* Stores a partly built byte at out (1041 when out is at windowEnd), then
   begins a new byte at rowStart with the given window. Returns 0 or 1041. */
int startRow(BitPacker& packer, uint8_t* rowStart, uint8_t* windowEnd);

/* Narrows value from sourceBits to targetBits and adds it; a completed byte
   is stored (1041 when out is at windowEnd). Returns 0 or 1041. */
int putValue(BitPacker& packer, uint32_t value);

/* Stores a partly built byte when code is 0 (code becomes 1041 when out is at
   windowEnd); returns code. */
int finishPacking(BitPacker& packer, int code);
