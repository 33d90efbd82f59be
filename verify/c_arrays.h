/* Reads the arrays of a generated C source back into bytes: the body of
   each named array ("<name>[] <attribute> = { ... };") as the items it
   lists. An item is
   a hexadecimal literal; its width is the width of the literal (0x12: one
   byte, 0x1234: two, 0x123456: three, 0x12345678: four), a wider literal's
   bytes laid out in the output byte order, so that the bytes equal what the
   raw data file holds. Comments, string literals and the rest of the text
   are skipped; an array that is defined twice, never closed or lists
   anything but such literals is malformed. Nothing is printed; the caller
   owns the buffers. */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scratch_buffer.h"

struct CArrayRequest {
  std::string_view name;  /* the array's C name, e.g. "image_logo" */
  ScratchBuffer* bytes;   /* receives the items */
  size_t size = 0;        /* bytes received */
  bool found = false;
};

/* Fills every request found in source; false with cause when an array is
   malformed (the cause names it and the byte of the source). byteOrder: 0
   most significant byte first, 1 least significant first. */
bool readCArrays(std::string_view source, std::span<CArrayRequest> requests, int32_t byteOrder,
                 std::string& cause);
