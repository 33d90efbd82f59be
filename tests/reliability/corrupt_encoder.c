/* A test seam outside the program: preloaded into a run, it stands in front
   of Vantrel's encoder (the program calls Vantrel_Encode for every stream),
   lets the real one code the plane and then, for 16-bit samples, flips one
   bit of the stream's first sample, as a faulty encoder would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>

typedef uint32_t (*Encoder)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t,
                            int32_t);

uint32_t Vantrel_Encode(const uint8_t* source, uint32_t sourceLength, uint32_t lineWidth, uint8_t* destination,
                        uint32_t capacity, uint32_t sampleBytes, uint32_t countBytes, int32_t byteOrder) {
  const Encoder real = (Encoder)dlsym(RTLD_NEXT, "Vantrel_Encode");
  const uint32_t written =
      real(source, sourceLength, lineWidth, destination, capacity, sampleBytes, countBytes, byteOrder);
  if (written > 0 && sampleBytes == 2) destination[0] ^= 0x01; /* records start with their sample */
  return written;
}
