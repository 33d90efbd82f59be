/* Internal to the verify module: which arrays a format and compression code
   write and how each is coded, as docs/formats.md lays them out, and the
   record's countBytes that follows from them. */
#pragma once

#include <cstdint>
#include <string>


struct VantrelVariant;

enum class ArrayCoding : uint8_t {
  kAbsent,
  kPlain,     /* the plane as listed */
  kVantrel,   /* a Vantrel stream of listed units */
  kSimpleRle, /* SRLE of the converted plane as stored */
  kFlagged8,  /* flagged runs of 32-bit values, 8-bit counts */
  kFlagged16, /* flagged runs of 32-bit values, 16-bit counts */
};

struct ArrayPlan {
  ArrayCoding coding = ArrayCoding::kAbsent;
  const VantrelVariant* variant = nullptr; /* kVantrel: the codec's variant (S, L) */
  uint32_t lostBits = 0;                   /* bits of each 32-bit value V the coding does not carry */
};

struct OutputPlan {
  ArrayPlan image;
  ArrayPlan alpha;      /* for "-A8" the image plane again */
  int32_t countBytes = 0; /* the record's countBytes */
};

/* false with cause for an unknown format, flags that are no code of
   kCompressionCodes, or a code the format does not accept. */
bool planOutput(int32_t format, uint32_t flags, OutputPlan& plan, std::string& cause);
