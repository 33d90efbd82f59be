/* Format catalogue, compression code table and their lookups. */
#include "catalogue.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "conversion_job.h"

namespace {

constexpr CompressionCode kCompressionCodes[] = {
    {"1", kPlainImage},
    {"2", kPlainAlpha},
    {"3", kPlainImage | kPlainAlpha},
    {"11", kRleImage | kSimpleRle},
    {"12", kRleImage | kCount8},
    {"13", kRleImage | kCount16},
    {"14", kRleImage | kCount24},
    {"15", kRleImage | kCount32},
    {"16", kRleImage | kFrle32Count8},
    {"17", kRleImage | kFrle32Count16},
    {"22", kRleAlpha | kCount8},
    {"24", kRleAlpha | kCount24},
    {"32", kRleImage | kPlainAlpha | kCount8},
    {"42", kPlainImage | kRleAlpha | kCount8},
    {"52", kRleImage | kRleAlpha | kCount8},
};
constexpr int kCodeCount = sizeof(kCompressionCodes) / sizeof(kCompressionCodes[0]);
static_assert(kCodeCount <= 16, "acceptedCodes holds one bit per code row");

/* Bit mask of code rows, built from their texts at compile time so that the
   pairing table below reads like the list it is. */
constexpr uint16_t codes(std::initializer_list<std::string_view> texts) {
  uint16_t mask = 0;
  for (std::string_view text : texts) {
    int row = 0;
    while (row < kCodeCount && text != kCompressionCodes[row].text) ++row;
    if (row == kCodeCount) throw "unknown compression code"; /* fails the constant evaluation */
    mask = static_cast<uint16_t>(mask | (1u << row));
  }
  return mask;
}

constexpr uint16_t kPaletteCodes = codes({"1", "11", "12", "13", "14", "15", "16", "17"});
constexpr uint16_t kPlain16Codes = codes({"1", "12", "13"});
constexpr uint16_t kColourOnlyCodes = codes({"2", "22", "24"});

/* Indexed by OutputFormat code. The accepted codes are those whose every
   plane the writers print completely and consistently for the format. */
constexpr FormatInfo kFormats[kFormatCount] = {
    {"-565", kGroup16Bit, false, 0, 0, kPlain16Codes},
    {"-555", kGroup16Bit, false, 0, 0, kPlain16Codes},
    {"-1555", kGroup16Bit, false, 0, 0, kPlain16Codes},
    {"-4444", kGroup16Bit, false, 0, 0, kPlain16Codes},
    {"-8565", kGroup16Bit, true, 0, 0,
     codes({"1", "2", "3", "12", "13", "22", "24", "32", "42", "52"})},
    {"-8", kGroupColourOnly, true, 0, 0, kColourOnlyCodes},
    {"-32PAL256", kGroupPalette, false, 256, 1024, kPaletteCodes},
    {"-32PAL16", kGroupPalette, false, 16, 64, kPaletteCodes},
    {"-32PAL2", kGroupPalette, false, 2, 8, kPaletteCodes},
    {"-888", kGroup32BitUnit, false, 0, 0, codes({"1", "11", "12", "14", "16"})},
    {"-8888", kGroup32BitUnit, false, 0, 0, codes({"1", "11", "13", "15", "17"})},
    {"-422", kGroup32BitUnit, false, 0, 0, codes({"1", "11"})},
    {"-16PAL256", kGroupPalette, false, 256, 512, codes({"1"})},
    {"-5551", kGroup16Bit, false, 0, 0, kPlain16Codes},
    {"-444A4", kGroup16Bit, false, 0, 0, kPlain16Codes},
    {"-666", kGroup32BitUnit, false, 0, 0, codes({"1", "12", "14"})},
    {"-6666", kGroup32BitUnit, false, 0, 0, codes({"1", "12", "14"})},
    {"-888A8", kGroup32BitUnit, false, 0, 0, codes({"1", "13", "15"})},
    {"-888_A", kGroup32BitUnit, true, 0, 0,
     codes({"1", "2", "3", "12", "22", "24", "32", "42", "52"})},
    {"-888_C", kGroupColourOnly, true, 0, 0, kColourOnlyCodes},
    {"-A8", kGroupPacked, false, 0, 0, codes({"1", "2", "3", "22", "24", "42"})},
    {"-A4", kGroupPacked, false, 0, 0, codes({"1"})},
    {"-A1", kGroupPacked, false, 0, 0, codes({"1"})},
};

/* Compression selections of the dialog and their code texts. A row with a
   format option applies to that format only; a null result keeps the
   selection as given. The first row that applies wins. */
struct NormalisationRule {
  const char* selection;
  const char* option;
  const char* result;
};

constexpr NormalisationRule kNormalisation[] = {
    {"0", "-8565", "3"},     {"0", "-888_A", "3"},   {"0", "-8", "2"},
    {"0", "-888_C", "2"},    {"0", nullptr, "1"},    {"SRLE", nullptr, "11"},
    {"RLE_L8", "-A8", "22"}, {"RLE_L8", "-8", "22"}, {"RLE_L8", "-888_C", "22"},
    {"RLE_L8", "-8565", "32"}, {"RLE_L8", "-888_A", "32"}, {"RLE_L8", nullptr, nullptr},
    {"RLE_L16", nullptr, "13"}, {"RLE_L24", "-A8", "24"}, {"RLE_L24", nullptr, "14"},
};

/* Letter case ignored with the C locale's single-byte rules. */
bool equalIgnoringCase(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

}  // namespace

const FormatInfo* formatInfo(int32_t format) {
  if (format < 0 || format >= kFormatCount) return nullptr;
  return &kFormats[format];
}

int32_t findFormatOption(const char* option) {
  for (int32_t code = 0; code < kFormatCount; ++code) {
    if (std::strcmp(option, kFormats[code].option) == 0) return code;
  }
  return -1;
}

const CompressionCode* findCompressionCode(const char* text) {
  for (const CompressionCode& row : kCompressionCodes) {
    if (std::strcmp(text, row.text) == 0) return &row;
  }
  return nullptr;
}

const char* normaliseCompression(const char* selection, const char* option) {
  for (const NormalisationRule& rule : kNormalisation) {
    if (!equalIgnoringCase(selection, rule.selection)) continue;
    if (rule.option != nullptr && !equalIgnoringCase(option, rule.option)) continue;
    return rule.result != nullptr ? rule.result : selection;
  }
  return selection;
}

bool isPairingAccepted(int32_t format, const CompressionCode& code) {
  const FormatInfo* info = formatInfo(format);
  if (info == nullptr) return false;
  const int row = static_cast<int>(&code - kCompressionCodes);
  if (row < 0 || row >= kCodeCount) return false;
  return (info->acceptedCodes >> row) & 1u;
}
