/* The arrays of a format and code, from the format row and the code's row. */
#include "output_plan.h"

#include "array_decoders.h"
#include "format_table.h"
#include "plane_shape.h"

namespace {

Result refuse(const std::string& cause) { return failure(kResultRefused, {}, cause); }

// Only a kCoded plane gets a decoder, unit size and count width; another write mode keeps these at
// null and zero, so its lostBits is 0 too. A kCoded row must have a decoder, as it is dereferenced
// unchecked.
ArrayPlan arrayPlan(const CompressionRow& code, PlaneWrite write, uint32_t sampleBytes) {
  if (write != PlaneWrite::kCoded) return {write, nullptr, 0, 0, 0};
  const ArrayDecoder* decoder = decoderOf(code);
  return {write, decoder, sampleBytes, code.countBytes, decoder->lostBits(code.countBytes)};
}

}  // namespace

// Resets and fills plan only after the three checks have passed, so a refused call leaves the
// caller's plan as it was.
Result planOutput(int32_t format, uint32_t flags, OutputPlan& plan) {
  const FormatRow* row = formatInfo(format);
  if (row == nullptr) return refuse("unknown format code " + std::to_string(format));
  const int codeRow = compressionRowOfFlags(flags);
  if (codeRow < 0) return refuse("the compression flags are no compression code");
  if (!acceptsCode(*row, codeRow)) {
    return refuse(std::string(row->name) + " does not take compression code " + kCompressionRows[codeRow].text);
  }

  // A format may write a code as another row, so both planes follow that row, not the requested
  // one.
  const CompressionRow& written = kCompressionRows[writtenCodeRow(*row, codeRow)];
  plan = {};
  if (hasImagePlane(*row)) plan.image = arrayPlan(written, written.image, unitLayoutOf(row->printUnit).listedBytes);
  if (hasAlphaPlane(*row)) plan.alpha = arrayPlan(written, written.alpha, 1);
  plan.countBytes = codesAPlane(written) ? written.recordCountBytes : 0;
  return {};
}
