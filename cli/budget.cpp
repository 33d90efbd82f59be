/* The budget file and its limits. */
#include "budget.h"

#include <fnmatch.h>

#include <charconv>
#include <sstream>

#include "output_file.h"

namespace cli {
namespace {

/* A byte count: decimal digits only, more than 0. */
bool parseBytes(std::string_view text, uint64_t& bytes) {
  // from_chars takes no leading blank or sign for an unsigned type and reports a value too large
  // for 64 bits. Comparing end with the end of the text refuses "64k", where parsing stops at the
  // k.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  return error == std::errc() && end == text.data() + text.size() && bytes > 0;
}

/* One line: `total N` or `"GLOB" N`, each maybe followed by a "#" comment,
   or a blank or comment line. */
bool parseLine(const std::string& line, Budget& budget, std::string& cause) {
  // Counting "\r" as blank lets a file with CRLF line ends pass, empty lines included.
  const size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string::npos || line[start] == '#') return true;
  std::string glob;
  size_t after = 0;
  if (line.compare(start, 5, "total") == 0) {
    after = start + 5;
  } else if (line[start] == '"') {
    // The glob runs to the next quote, with no escape. An empty one is refused here because an
    // empty glob marks a total line further down.
    const size_t close = line.find('"', start + 1);
    if (close == std::string::npos || close == start + 1) {
      cause = "a glob is a non-empty text in double quotes";
      return false;
    }
    glob = line.substr(start + 1, close - start - 1);
    after = close + 1;
  } else {
    cause = "a limit is `total BYTES` or `\"GLOB\" BYTES`";
    return false;
  }
  std::istringstream words(line.substr(after));
  std::string count;
  std::string extra;
  uint64_t bytes = 0;
  // Only the first word after the count is looked at: "4096 # icons" passes and "4096 KB" is
  // refused.
  if (!(words >> count) || !parseBytes(count, bytes) || ((words >> extra) && !extra.starts_with('#'))) {
    cause = "the limit must be one byte count over 0";
    return false;
  }
  // A second total line replaces the first, while glob limits add up in the list.
  if (glob.empty()) {
    budget.total = bytes;
  } else {
    budget.limits.push_back({glob, bytes});
  }
  return true;
}

/* A failure about path, its cause led by path and where. */
Result budgetFailure(int code, const std::string& path, const std::string& where, const std::string& cause) {
  return failure(code, path, path + where + ": " + cause);
}

}  // namespace

Result readBudget(const std::string& path, Budget& budget) {
  std::string text;
  const Result read = readSmallFile(path, kMaxBudgetBytes, text);
  if (!read.ok()) return budgetFailure(read.code, path, "", read.cause);
  std::istringstream in(text);
  std::string line;
  std::string cause;
  // Blank and comment lines count too, so the number in the message is the line's place in the
  // file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!parseLine(line, budget, cause)) {
      return budgetFailure(kResultRefused, path, ":" + std::to_string(number), cause);
    }
  }
  return {};
}

void applyBudget(const Budget& budget, std::vector<FileRecord>& records, RunTotals& totals) {
  totals.totalLimit = budget.total;
  for (FileRecord& record : records) {
    if (record.failed || record.skipped) continue;
    for (const Budget::Limit& limit : budget.limits) {
      // Limits of 5000 and 3000 that both match leave 3000, whichever comes first in the file.
      if (fnmatch(limit.glob.c_str(), record.input->relative.c_str(), 0) == 0 &&
          (record.budgetLimit == 0 || limit.bytes < record.budgetLimit)) {
        record.budgetLimit = limit.bytes;
      }
    }
    // An image exactly at its limit passes: with a limit of 3000, 3001 bytes is the first size
    // over.
    record.overBudget = record.budgetLimit != 0 && record.converted.arrayBytes > record.budgetLimit;
    if (record.overBudget) ++totals.overBudget;
  }
}

}  // namespace cli
