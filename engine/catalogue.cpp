/* Normalisation of the dialog's compression selections. */
#include "catalogue.h"

#include <string_view>

#include "command_line.h"

namespace {

/* Compression selections of the dialog and their code texts. A row with a
   format option applies to that format only; a null result keeps the
   selection as given. The first row that applies wins. */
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

constexpr bool rulesNameKnownFormatsAndCodes() {
  for (const NormalisationRule& rule : kNormalisation) {
    if (rule.result != nullptr && compressionCodeRow(rule.result) < 0) return false;
    if (rule.option != nullptr && findFormatOption(rule.option) < 0) return false;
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
