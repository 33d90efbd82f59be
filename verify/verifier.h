/* Verification of written outputs: every array of a raw data file or of a
   generated C source is decoded again from the bytes actually produced and
   compared with the converted planes it was made from. An output is read
   as it is written (watch(): the pieces a TextOut hands to the file, while
   they are still in the cache) or whole. Plain arrays are read
   back in their byte order, coded arrays by the decoder of their coding
   (verify/array_decoders.h: Vantrel streams with the codec's own decoder,
   SRLE and flagged runs with the readers of docs/formats.md); a coding that
   does not carry every bit (flagged runs) is compared with the plane as it
   defines it (the bits it does not carry left out). The record's
   countBytes is checked against the arrays. A Verifier keeps its decode
   buffers from one check to the next (one Verifier per thread); a check
   decodes in the coding's byte order and touches no process-wide value, so
   threads check at once. Nothing is printed: a check
   returns a Result (imageio/messages.h): ok, or a failure (code 1) whose
   cause names the array and, for a difference, the first differing byte of
   the converted plane; its file is the array's name (empty when the cause
   is the output's as a whole) and its offset that byte. */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "c_arrays.h"
#include "converted_image.h"
#include "messages.h"
#include "scratch_buffer.h"
#include "text_out.h"

struct DecodedArray;

struct OutputCoding {
  uint32_t flags = 0;     /* the code's flags (kCompressionRows[row].flags) */
  int32_t byteOrder = 0;  /* 0 big-endian, 1 little-endian */
  int32_t countBytes = 0; /* the record's countBytes field as written */
};

/* The C names of the two arrays; they also name the arrays of a raw data
   file in causes. */
struct ArrayNames {
  std::string image; /* e.g. "image_logo" */
  std::string alpha; /* e.g. "alpha_logo" */
};

/* The batch run's names: "image_" and "alpha_" + the C name stem. */
ArrayNames arrayNamesOf(std::string_view identifier);

enum class OutputForm { kRawData, kCSource };

/* Bytes of the image and alpha arrays. */
struct ArraySizes {
  size_t image = 0;
  size_t alpha = 0;
};

class Verifier {
 public:
  Verifier() = default;
  /* Its tee and reader point into it. */
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  /* image: the planes as the converter produced them (PlaneLayout::kConverted). */

  /* Starts reading an output of the given form as it is written: the
     returned tee takes every piece of it, in order, until checkWritten()
     compares what it read with image; coding.byteOrder must be byteOrder.
     The tee belongs to the Verifier; watching again starts afresh.
     expected, when known, is what the arrays are expected to hold (their
     plain layout's sizes): the buffers that keep them are made that large
     at once, so that reading a large output does not grow them by doubling
     (up to twice its size, the old buffer beside the new). */
  TextTee& watch(OutputForm form, const ArrayNames& names, int32_t byteOrder, const ArraySizes& expected = {});
  Result checkWritten(const ConvertedImage& image, const OutputCoding& coding);

  /* raw: the whole raw data file, the image array and then the alpha array. */
  Result checkRaw(const ConvertedImage& image, const OutputCoding& coding,
                        std::span<const uint8_t> raw, const ArrayNames& names);
  /* source: the whole generated C text; its two arrays are read back by
     name (c_arrays.h) and checked like those of a raw file. The same as
     watching it written in one piece. */
  Result checkSource(const ConvertedImage& image, const OutputCoding& coding,
                           std::string_view source, const ArrayNames& names);

 private:
  struct Expected;
  Result prepare(const ConvertedImage& image, const OutputCoding& coding, const ArrayNames& names,
                       Expected& expected);
  Result checkImage(const Expected& expected, std::span<const uint8_t> written);
  Result checkAlpha(const Expected& expected, std::span<const uint8_t> written);
  /* A coded array by its plan's decoder into up to `capacity` bytes of
     buffer; a failure names the array when the data is malformed. */
  Result decodeArray(const Expected& expected, bool alpha, std::span<const uint8_t> written,
                           ScratchBuffer& buffer, size_t capacity, DecodedArray& decoded);

  /* What watch() reads: a raw file's bytes, or a C source's arrays. */
  class Watch final : public TextTee {
   public:
    explicit Watch(Verifier& verifier) : verifier_(verifier) {}
    void take(std::string_view piece) override;

   private:
    Verifier& verifier_;
  };
  Watch watch_{*this};
  OutputForm watched_ = OutputForm::kRawData;
  ArrayNames watchedNames_;
  size_t rawSize_ = 0;
  CArrayRequest requests_[2];
  std::optional<CArrayReader> reader_;

  ScratchBuffer raw_;        /* the raw data file */
  ScratchBuffer imageText_;  /* the C source's image array */
  ScratchBuffer alphaText_;  /* the C source's alpha array */
  ScratchBuffer listed_;     /* a decoded stream, as listed */
  ScratchBuffer converted_;  /* an array back in the converted layout */
};
