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
#include "messages.h"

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

/* Fails about path, its cause led by the path ("budget.txt: ..."), for a
   file that cannot be opened or read (kResultFileError), anything but a
   regular file (1: a directory, FIFO or device is refused without blocking
   on it) or one over kMaxBudgetBytes (1), and led by the path and the line
   ("budget.txt:3: ...") for a line that is not a limit (1). */
Result readBudget(const std::string& path, Budget& budget);

/* Each converted record gets the tightest limit whose glob matches it and
   whether its arrays exceed it; totals gets the total limit and the count
   of images over. */
void applyBudget(const Budget& budget, std::vector<FileRecord>& records, RunTotals& totals);

}  // namespace cli
