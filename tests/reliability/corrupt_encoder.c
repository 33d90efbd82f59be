/* A test seam outside the program: preloaded into a run, it stands in front
   of Vantrel's 16-bit encoders, lets the real one code the plane and then
   flips one bit of the stream's first sample, as a faulty encoder would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>

typedef uint32_t (*Encoder)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t);

static uint32_t corrupted(const char* name, const uint8_t* in, uint32_t length, uint32_t width,
                          uint8_t* out, uint32_t capacity) {
  const Encoder real = (Encoder)dlsym(RTLD_NEXT, name);
  const uint32_t written = real(in, length, width, out, capacity);
  if (written > 0) out[0] ^= 0x01; /* records start with their sample */
  return written;
}

uint32_t Encode_RLE16_L8(const uint8_t* in, uint32_t length, uint32_t width, uint8_t* out,
                         uint32_t capacity) {
  return corrupted("Encode_RLE16_L8", in, length, width, out, capacity);
}

uint32_t Encode_RLE16_L16(const uint8_t* in, uint32_t length, uint32_t width, uint8_t* out,
                          uint32_t capacity) {
  return corrupted("Encode_RLE16_L16", in, length, width, out, capacity);
}
