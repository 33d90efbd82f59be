/* Reads the arrays of a generated C source back into bytes: the body of
   each named array ("<name>[] <attribute> = { ... };") as the items it
   lists. An item is
   a hexadecimal literal; its width is the width of the literal (0x12: one
   byte, 0x1234: two, 0x123456: three, 0x12345678: four), a wider literal's
   bytes laid out in the output byte order, so that the bytes equal what the
   raw data file holds. Comments, string literals and the rest of the text
   are skipped; an array that is defined twice, never closed or lists
   anything but such literals is malformed. The text may come whole or in
   pieces split anywhere (as a writer hands it to its file): the result is
   the same. A malformed text fails (1) about the array, with a cause that
   names it and, for an item, the byte of the whole text. Nothing is
   printed; the caller owns the buffers. */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages.h"
#include "scratch_buffer.h"

struct CArrayRequest {
  std::string_view name;  /* the array's C name, e.g. "image_logo" */
  ScratchBuffer* bytes;   /* receives the items */
  size_t size = 0;        /* bytes received */
  bool found = false;     /* the array was defined and closed */
};

/* One pass over C text given piece by piece. byteOrder: 0 most significant
   byte first, 1 least significant first. The requests are reset and then
   filled as their arrays go by; they must outlive the reader. */
class CArrayReader {
 public:
  CArrayReader(std::span<CArrayRequest> requests, int32_t byteOrder);

  /* The next piece of the text; false once the text is malformed (finish()
     tells why). */
  bool take(std::string_view piece);
  /* The end of the text; fails when it is malformed or an array is not
     closed. */
  Result finish();

 private:
  class Cursor;
  enum class Step { kDone, kMore, kMalformed };

  /* Reads complete tokens of text (at byte offset_ of the whole text);
     returns the bytes consumed: an unfinished token at the end is left
     unless last. */
  size_t parse(std::string_view text, bool last);
  Step outsideStep(Cursor& in);
  Step bodyStep(Cursor& in);
  void malformed(const Cursor& in);

  std::span<CArrayRequest> requests_;
  int32_t byteOrder_;
  CArrayRequest* body_ = nullptr; /* the array whose items are being read */
  uint8_t* out_ = nullptr;        /* body_'s buffer */
  bool expectItem_ = true;
  std::string carry_;             /* an unfinished token and what follows it */
  uint64_t offset_ = 0;           /* of the first byte not yet consumed */
  std::string_view malformedName_; /* the array the text is malformed in */
  std::string cause_;
  bool failed_ = false;
};

/* The whole text at once: fills every request found in source; fails as
   finish() does. */
Result readCArrays(std::string_view source, std::span<CArrayRequest> requests, int32_t byteOrder);
