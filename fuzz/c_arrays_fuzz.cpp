/* The C array reader over arbitrary text, whole and in pieces. The input is
   a piece size (1 to 256), a byte order and the text; the arrays "image_a"
   and "alpha_a" are read from the whole text and again from the text cut
   into pieces of that size, and both readings must agree in every respect:
   result, cause, which arrays were found and their bytes. fuzzResult: 0 when
   the text reads, 1 when it is malformed. */
#include <cstring>
#include <string>
#include <string_view>

#include "c_arrays.h"
#include "fuzz_support.h"

namespace {

struct Reading {
  bool ok = false;
  std::string cause;
  ScratchBuffer buffers[2];
  CArrayRequest requests[2] = {{"image_a", &buffers[0]}, {"alpha_a", &buffers[1]}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const size_t pieceSize = size_t{input.byte()} + 1;
  const int32_t byteOrder = input.byte() & 1;
  const std::string_view text(reinterpret_cast<const char*>(input.data), input.size);

  Reading whole;
  const Result wholeRead = readCArrays(text, whole.requests, byteOrder);
  whole.ok = wholeRead.ok();
  whole.cause = wholeRead.cause;

  Reading pieces;
  CArrayReader reader(pieces.requests, byteOrder);
  for (size_t at = 0; at < text.size() && reader.take(text.substr(at, pieceSize)); at += pieceSize) {
  }
  const Result piecesRead = reader.finish();
  pieces.ok = piecesRead.ok();
  pieces.cause = piecesRead.cause;

  FUZZ_CHECK_EQ(pieces.ok, whole.ok);
  if (pieces.cause != whole.cause) fuzzFail("cause differs in pieces", 0, 1);
  for (size_t i = 0; i < 2; ++i) {
    const CArrayRequest& a = whole.requests[i];
    const CArrayRequest& b = pieces.requests[i];
    FUZZ_CHECK_EQ(b.found, a.found);
    if (!whole.ok || !a.found) continue;
    FUZZ_CHECK_EQ(b.size, a.size);
    if (a.size != 0 && std::memcmp(a.bytes->data(), b.bytes->data(), a.size) != 0) {
      fuzzFail("array bytes differ in pieces", 0, 1);
    }
  }
  fuzzResult = whole.ok ? 0 : 1;
  return 0;
}
