/* The manifest as JSON. */
#include "manifest.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "compression_choice.h"
#include "format_table.h"
#include "name_text.h"

namespace cli {
namespace {

using nlohmann::ordered_json;

/* PSNR in dB; null for identical images (infinite). */
ordered_json psnrValue(double psnr) { return std::isinf(psnr) ? ordered_json(nullptr) : ordered_json(psnr); }

/* Plain bytes per written byte; null when nothing was written. */
ordered_json ratioValue(uint64_t plain, uint64_t written) {
  // Casting before the division keeps the fraction: 1000 plain bytes written as 400 give 2.5, not
  // 2. The zero test keeps out an infinity or NaN, which JSON has no number for.
  return written == 0 ? ordered_json(nullptr) : ordered_json(double(plain) / double(written));
}

/* A name (bytes) at key: its readable UTF-8 text, and when the name is not
   UTF-8 its raw bytes in hex at key + "Hex"; null for an empty name when
   nullable. */
void putName(ordered_json& object, const std::string& key, const std::string& name, bool nullable = false) {
  if (nullable && name.empty()) {
    object[key] = nullptr;
    return;
  }
  // The JSON library's dump() throws on a string that is not valid UTF-8, so a name's raw bytes
  // must never enter the document without passing through readableName.
  object[key] = readableName(name);
  // The bytes 61 FF at key "input" give "a\xff" there and "61ff" at "inputHex". The hex key also
  // tells such a name apart from one that really contains the characters \xff, which gets no hex
  // key.
  if (!isUtf8(name)) object[key + "Hex"] = hexBytes(name);
}

const char* resultName(const FileRecord& record) {
  // A failure outranks a skip, so a record with both flags set is listed as "failed".
  return record.failed ? "failed" : record.skipped ? "skipped" : "converted";
}

/* A palette format's palette: where it came from and its entries as
   "#RRGGBB"; null for the other formats. */
ordered_json paletteValue(const FileRecord& record, const ConvertOptions& options) {
  const PaletteSourceName& source = paletteSourceOf(record.converted, options);
  if (source.source == PaletteSource::kNone) return nullptr;
  ordered_json entries = ordered_json::array();
  for (const uint32_t colour : record.converted.palette) {
    // Room for '#', six digits and the terminating null. The mask below drops the top byte, so the
    // number cannot need more than six digits: 0xFF102030 becomes "#102030".
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    entries.push_back(text);
  }
  // Each inner pair starts with a string, so the library turns the braces into an object with two
  // keys, not into a nested array.
  return {{"origin", source.key}, {"entries", std::move(entries)}};
}

ordered_json fileEntry(const FileRecord& record, const ConvertOptions& options) {
  ordered_json entry;
  putName(entry, "input", record.input->path);
  putName(entry, "relative", record.input->relative);
  entry["result"] = resultName(record);
  // The cause is made readable like a name but gets no hex companion, so bytes that are not UTF-8
  // survive here only in escaped form.
  entry["cause"] = record.cause.empty() ? ordered_json(nullptr) : ordered_json(readableName(record.cause));
  // An input that was not converted ends here: the keys below are absent, not null, so a reader of
  // the manifest has to look at "result" before using them.
  if (record.failed || record.skipped) return entry;
  const ConvertedFile& converted = record.converted;
  entry["width"] = converted.width;
  entry["height"] = converted.height;
  entry["compression"] = {{"code", converted.coding.code}, {"choice", converted.coding.choice}};
  entry["plainBytes"] = converted.plainBytes;
  entry["writtenBytes"] = converted.arrayBytes;
  entry["ratio"] = ratioValue(converted.plainBytes, converted.arrayBytes);
  entry["checksum"] = converted.checksum;
  ordered_json outputs = ordered_json::array();
  for (const OutputRecord& output : record.outputs) {
    ordered_json item;
    putName(item, "path", output.name);
    item["bytes"] = output.bytes;
    item["sha256"] = output.sha256;
    outputs.push_back(std::move(item));
  }
  entry["outputs"] = std::move(outputs);
  putName(entry, "preview", record.previewName, true);
  entry["maxError"] = record.maxError;
  entry["psnr"] = psnrValue(record.psnr);
  entry["budget"] = {{"limit", record.budgetLimit == 0 ? ordered_json(nullptr) : ordered_json(record.budgetLimit)},
                     {"over", record.overBudget}};
  entry["palette"] = paletteValue(record, options);
  return entry;
}

}  // namespace

std::string manifestText(const ConvertOptions& options, const std::vector<FileRecord>& records,
                         const RunTotals& totals) {
  ordered_json manifest;
  manifest["manifestVersion"] = 1;
  manifest["pixorantVersion"] = PIXORANT_VERSION;
  manifest["format"] = formatName(options);
  manifest["kind"] = kindName(options.kind);
  manifest["byteOrder"] = options.bigEndian ? "big" : "little";
  manifest["verified"] = options.verify;
  putName(manifest, "outputDirectory", options.outputDirectory);
  putName(manifest, "previewDirectory", options.previewDirectory, true);
  // The ratio is taken from the summed bytes, so large files weigh more: 100 to 50 and 900 to 100
  // bytes give 1000 / 150, about 6.67, where the mean of the two ratios would be 5.5.
  manifest["totals"] = {
      {"converted", totals.converted},
      {"failed", totals.failed},
      {"skipped", totals.skipped},
      {"plainBytes", totals.plainBytes},
      {"writtenBytes", totals.arrayBytes},
      {"ratio", ratioValue(totals.plainBytes, totals.arrayBytes)},
      {"budget", {{"limit", totals.totalLimit == 0 ? ordered_json(nullptr) : ordered_json(totals.totalLimit)},
                  {"over", totals.totalOver()},
                  {"imagesOver", totals.overBudget}}}};
  ordered_json files = ordered_json::array();
  for (const FileRecord& record : records) files.push_back(fileEntry(record, options));
  manifest["files"] = std::move(files);
  // ordered_json keeps keys as they were inserted, so the order of the statements above is the
  // order in the file; moving one changes the text.
  return manifest.dump(2) + "\n";
}

}  // namespace cli
