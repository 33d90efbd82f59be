/* The arrays of a format and code, from the format row and the code's flags. */
#include "output_plan.h"

#include "format_table.h"
#include "plane_shape.h"
#include "vantrel_variants.h"

namespace {

/* Only the last array of an output may be coded so that its end shows only
   when the data does (SRLE, flagged runs): an array followed by another must
   be plain or a Vantrel stream, whose records tell where it ends. */
constexpr bool onlyLastArraysSelfEnding() {
  for (const CompressionCode& code : kCompressionCodes) {
    const bool selfEnding = (code.flags & (kSimpleRle | kFrle32Count8 | kFrle32Count16)) != 0;
    if (selfEnding && (code.flags & (kPlainAlpha | kRleAlpha)) != 0) return false;
  }
  for (const FormatRow& row : kFormatRows) {
    if (row.group == kGroupPalette && row.alphaBuffer) return false;
  }
  return true;
}
static_assert(onlyLastArraysSelfEnding());

int32_t countBytesOf(uint32_t flags) {
  if ((flags & kCount8) != 0) return 1;
  if ((flags & kCount16) != 0) return 2;
  if ((flags & kCount24) != 0) return 3;
  if ((flags & kCount32) != 0) return 4;
  return 0;
}

const VantrelVariant* variantOf(uint32_t sampleBytes, int32_t countBytes) {
  for (const VantrelVariant& variant : kVantrelVariants) {
    if (variant.sampleBytes == sampleBytes && static_cast<int32_t>(variant.countBytes) == countBytes) {
      return &variant;
    }
  }
  return nullptr;
}

bool refuse(std::string& cause, std::string text) {
  cause = std::move(text);
  return false;
}

}  // namespace

bool planOutput(int32_t format, uint32_t flags, OutputPlan& plan, std::string& cause) {
  const FormatRow* row = formatInfo(format);
  if (row == nullptr) return refuse(cause, "unknown format code " + std::to_string(format));
  const CompressionCode* code = nullptr;
  for (const CompressionCode& candidate : kCompressionCodes) {
    if (candidate.flags == flags) code = &candidate;
  }
  if (code == nullptr) return refuse(cause, "the compression flags are no compression code");
  if (!isPairingAccepted(format, *code)) {
    return refuse(cause, std::string(row->name) + " does not take compression code " + code->text);
  }

  plan = {};
  const int32_t countBytes = countBytesOf(flags);
  if (row->printUnit != PrintUnit::kNone) {
    if ((flags & kPlainImage) != 0) {
      plan.image.coding = ArrayCoding::kPlain;
    } else if ((flags & kRleImage) != 0) {
      /* The 32-bit palette formats code every compression as SRLE. */
      if ((flags & kSimpleRle) != 0 || row->printUnit == PrintUnit::kPaletteEntry32) {
        plan.image.coding = ArrayCoding::kSimpleRle;
      } else if ((flags & kFrle32Count8) != 0) {
        plan.image = {ArrayCoding::kFlagged8, nullptr, 0x00010000u};
      } else if ((flags & kFrle32Count16) != 0) {
        plan.image = {ArrayCoding::kFlagged16, nullptr, 0x01000000u};
        plan.countBytes = 2;
      } else {
        plan.image.coding = ArrayCoding::kVantrel;
        plan.image.variant = variantOf(unitLayoutOf(row->printUnit).listedBytes, countBytes);
        plan.countBytes = countBytes;
      }
    }
  }
  if (row->alphaBuffer || format == kFormatA8) {
    if ((flags & kPlainAlpha) != 0) {
      plan.alpha.coding = ArrayCoding::kPlain;
    } else if ((flags & kRleAlpha) != 0) {
      plan.alpha = {ArrayCoding::kVantrel, variantOf(1, countBytes), 0};
      plan.countBytes = countBytes;
    }
  }
  if ((plan.image.coding == ArrayCoding::kVantrel && plan.image.variant == nullptr) ||
      (plan.alpha.coding == ArrayCoding::kVantrel && plan.alpha.variant == nullptr)) {
    return refuse(cause, std::string("no Vantrel variant for ") + row->name + " with code " + code->text);
  }
  return true;
}
