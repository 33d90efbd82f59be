/* Normalisation of the dialog's compression selections. */
#include "catalogue.h"

#include <string_view>

#include "command_line.h"

namespace {

/* Compression selections of the dialog and their code texts. A row with a
   format option applies to that format only; a null result keeps the
   selection as given (the run then refuses it as no code). The first row
   that applies wins; a rule without a format may name a code that some
   formats refuse, as the run always has. */
struct NormalisationRule {
  const char* selection;
  const char* option;
  const char* result;
};

constexpr NormalisationRule kNormalisation[] = {
    {"0", "-8565", "3"},        {"0", "-888_A", "3"},       {"0", "-8", "2"},
    {"0", "-888_C", "2"},       {"0", nullptr, "1"},        {"SRLE", nullptr, "11"},
    {"RLE_L8", "-A8", "22"},    {"RLE_L8", "-8", "22"},     {"RLE_L8", "-888_C", "22"},
    {"RLE_L8", "-8565", "32"},  {"RLE_L8", "-888_A", "32"}, {"RLE_L8", nullptr, nullptr},
    {"RLE_L16", nullptr, "13"}, {"RLE_L24", "-A8", "24"},   {"RLE_L24", nullptr, "14"},
};

/* What a selection says of the code it stands for: "0" every plane plain,
   "SRLE" simple runs, "RLE_L<bits>" Vantrel streams with counts of that
   many bits. */
constexpr bool selectionFitsCode(std::string_view selection, const CompressionRow& code) {
  const std::string_view coding = code.coding;
  if (selection == "0") return !codesAPlane(code);
  if (selection == "SRLE") return coding == "srle";
  constexpr std::string_view kRle = "RLE_L";
  if (!selection.starts_with(kRle)) return false;
  int bits = 0;
  for (const char digit : selection.substr(kRle.size())) bits = bits * 10 + (digit - '0');
  return coding == "rle" && bits == 8 * code.countBytes;
}

/* Each rule names a code of the table that its selection describes, and a
   known format, which accepts the code. */
constexpr bool rulesNameKnownFormatsAndCodes() {
  for (const NormalisationRule& rule : kNormalisation) {
    if (rule.result == nullptr) continue;
    const int codeRow = compressionCodeRow(rule.result);
    if (codeRow < 0 || !selectionFitsCode(rule.selection, kCompressionRows[codeRow])) return false;
    if (rule.option == nullptr) continue;
    const int32_t format = findFormatOption(rule.option);
    if (format < 0 || !acceptsCode(kFormatRows[format], codeRow)) return false;
  }
  return true;
}
static_assert(rulesNameKnownFormatsAndCodes());

bool equalIgnoringCase(const char* a, const char* b) { return compareIgnoringCase(a, b) == 0; }

}  // namespace

const char* normaliseCompression(const char* selection, const char* option) {
  for (const NormalisationRule& rule : kNormalisation) {
    if (!equalIgnoringCase(selection, rule.selection)) continue;
    if (rule.option != nullptr && !equalIgnoringCase(option, rule.option)) continue;
    return rule.result != nullptr ? rule.result : selection;
  }
  return selection;
}
