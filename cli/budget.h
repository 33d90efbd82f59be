/* Size budgets of a convert run (--budget FILE, docs/budget.md): a limit on
   the array bytes of all images together ("total N") and limits on each
   image whose input path matches a glob (the quoted glob, then N). readBudget
   parses the file before anything is converted; applyBudget marks the
   records over their limits once the run is done. Nothing prints. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_record.h"

namespace cli {

struct Budget {
  struct Limit {
    std::string glob;   /* fnmatch pattern over the input's relative path; "*" crosses "/" */
    uint64_t bytes = 0;
  };
  uint64_t total = 0;   /* 0: no total limit */
  std::vector<Limit> limits;
};

/* A budget is a short text; a longer file is refused unread. */
constexpr size_t kMaxBudgetBytes = size_t{1} << 20;

/* false with cause naming the path for anything but a regular file of at
   most kMaxBudgetBytes (a directory, FIFO or device is refused without
   blocking on it) or a read error, and naming the line for a line that is
   not a limit. */
bool readBudget(const std::string& path, Budget& budget, std::string& cause);

/* Each converted record gets the tightest limit whose glob matches it and
   whether its arrays exceed it; totals gets the total limit and the count
   of images over. */
void applyBudget(const Budget& budget, std::vector<FileRecord>& records, RunTotals& totals);

}  // namespace cli
