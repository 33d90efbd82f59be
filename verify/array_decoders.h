/* Internal to the verify module: one decoder per coding of the compression
   table (format/compression_table.h), each written from the layout
   docs/formats.md gives (Vantrel through the codec's own decoder). A decoder
   reads the bytes of one coded array into a buffer the caller owns and says
   how much the data gives and where it stops making sense; it keeps no
   state and touches no process-wide value. verify/array_decoders.cpp checks
   at compile time that every coded plane of every pairing the format rows
   accept has a decoder that takes it. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "compression_table.h"
#include "plane_shape.h"

/* One coded array to decode. */
struct DecodeTask {
  std::span<const uint8_t> written; /* the array's bytes */
  uint8_t* out;                     /* capacity bytes */
  size_t capacity;
  int32_t byteOrder;    /* 0 big-endian, 1 little-endian */
  int32_t countBytes;   /* the code's count width */
  uint32_t sampleBytes; /* bytes of a unit as the plain array lists it */
  UnitShifts stored;    /* the unit as converted, for decoders that rebuild values */
};

/* What a decoder gave: bytes written (at most the capacity), the bytes the
   data gives in all, and why the data is malformed (empty when it is not),
   as the end of a sentence that names the array ("breaks off in the record
   at byte 12"). */
struct DecodedArray {
  size_t written = 0;
  uint64_t total = 0;
  std::string problem;
};

using ArrayDecode = DecodedArray (*)(const DecodeTask& task);
/* The bytes at the front of task.written whose records give `until` bytes:
   where the array ends when another follows it. */
using ArrayDelimit = size_t (*)(const DecodeTask& task, uint64_t until);

struct ArrayDecoder {
  const char* coding; /* a coding of kCompressionRows */
  /* Decodes planes of that print unit (kByte: an alpha plane) with counts of
     that width. */
  bool (*takes)(PrintUnit unit, int32_t countBytes);
  ArrayDecode decode;
  /* true: decode gives the units as the plain array lists them (in the
     byte order); false: the plane as converted. */
  bool listsUnits;
  /* None: the array ends only where its data does, so no array may follow it. */
  std::optional<ArrayDelimit> delimit;
  /* Bits of each 32-bit value V the coding does not carry, by count width. */
  uint32_t (*lostBits)(int32_t countBytes);
};

/* The decoder of the code's coding; null for a code that codes no plane. */
const ArrayDecoder* decoderOf(const CompressionRow& code);
