/* The convert run: options, the input list, the worker threads and what the
   user sees. */
#include "convert_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert_file.h"
#include "convert_options.h"
#include "input_set.h"
#include "output_writer.h"
#include "progress_bar.h"
#include "vantrel.h"

namespace cli {
namespace {

constexpr char kProgram[] = "pixorant convert";

/* What became of one input; filled by a worker, printed by the main thread
   in input order. */
struct Outcome {
  bool done = false;
  bool failed = false;
  bool skipped = false;
  std::string cause;
  uint64_t bytesWritten = 0;
};

struct Totals {
  size_t converted = 0;
  size_t failed = 0;
  size_t skipped = 0;
  uint64_t bytesWritten = 0;
};

Outcome convertAndWrite(const InputFile& file, const ConvertOptions& options) {
  Outcome outcome;
  if (!file.refusal.empty()) {
    outcome.failed = !file.skipped;
    outcome.skipped = file.skipped;
    outcome.cause = file.refusal;
    return outcome;
  }
  OutputSet outputs(options.outputDirectory);
  const ConvertedFile converted = convertFile(file, options, outputs);
  if (converted.result != 0) {
    outcome.failed = true;
    outcome.cause = converted.cause;
  } else if (!outputs.commit(outcome.bytesWritten)) {
    outcome.failed = true;
    outcome.cause = outputs.cause();
  }
  return outcome;
}

void countOutcome(const InputFile& file, const Outcome& outcome, bool quiet, Totals& totals) {
  if (outcome.failed) {
    ++totals.failed;
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.path.c_str(), outcome.cause.c_str());
  } else if (outcome.skipped) {
    ++totals.skipped;
    if (!quiet) std::fprintf(stderr, "%s: %s: skipped: %s\n", kProgram, file.path.c_str(), outcome.cause.c_str());
  } else {
    ++totals.converted;
    totals.bytesWritten += outcome.bytesWritten;
  }
}

/* Converts every file on options.jobs threads. Each worker takes the next
   file in input order and holds one image at a time; the calling thread
   prints the outcomes in input order as soon as all before them are in, and
   draws the progress bar between. */
Totals convertAll(const std::vector<InputFile>& files, const ConvertOptions& options, ProgressBar& bar) {
  std::vector<Outcome> outcomes(files.size());
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<size_t> next{0};
  size_t filesDone = 0;
  uint64_t bytesDone = 0;

  const auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      Outcome outcome = convertAndWrite(files[i], options);
      std::lock_guard lock(mutex);
      outcomes[i] = std::move(outcome);
      outcomes[i].done = true;
      ++filesDone;
      bytesDone += files[i].size;
      changed.notify_one();
    }
  };
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(options.jobs, files.size()));
  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);

  Totals totals;
  size_t printed = 0;
  bar.draw(0, 0, true);
  std::unique_lock lock(mutex);
  while (printed < files.size()) {
    changed.wait_for(lock, std::chrono::milliseconds(100));
    const size_t firstToPrint = printed;
    while (printed < files.size() && outcomes[printed].done) ++printed;
    const size_t done = filesDone;
    const uint64_t bytes = bytesDone;
    lock.unlock();
    for (size_t i = firstToPrint; i < printed; ++i) {
      if (outcomes[i].failed || outcomes[i].skipped) bar.clear();
      countOutcome(files[i], outcomes[i], options.quiet, totals);
      outcomes[i].cause.clear();
      outcomes[i].cause.shrink_to_fit();
    }
    bar.draw(done, bytes, printed == files.size());
    lock.lock();
  }
  return totals;
}

/* --dry-run: what each file would write, and the refusals; nothing is
   decoded or written. */
Totals listPlan(const std::vector<InputFile>& files, const ConvertOptions& options) {
  Totals totals;
  for (const InputFile& file : files) {
    Outcome outcome;
    outcome.failed = !file.refusal.empty() && !file.skipped;
    outcome.skipped = file.skipped;
    outcome.cause = file.refusal;
    countOutcome(file, outcome, options.quiet, totals);
    if (!file.refusal.empty()) continue;
    std::string line = file.path + " ->";
    for (const std::string& name : outputNames(file.stem, options.kind)) {
      line += " " + (std::filesystem::path(options.outputDirectory) / name).string();
    }
    std::printf("%s\n", line.c_str());
  }
  return totals;
}

bool showProgress(const ConvertOptions& options) {
  switch (options.progress) {
    case ProgressMode::kAlways: return true;
    case ProgressMode::kNever: return false;
    case ProgressMode::kAuto: return !options.quiet && isatty(STDERR_FILENO) != 0;
  }
  return false;
}

}  // namespace
}  // namespace cli

int runConvertCommand(int argc, char** argv) {
  using namespace cli;
  const auto start = std::chrono::steady_clock::now();
  ParsedCommand parsed = parseConvertOptions(argc, argv);
  std::fputs(parsed.out.c_str(), stdout);
  std::fputs(parsed.err.c_str(), stderr);
  if (!parsed.run) return parsed.exitStatus;
  const ConvertOptions& options = parsed.options;

  const InputSet inputs = gatherInputs(options);
  if (!inputs.usageError.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, inputs.usageError.c_str());
    return kUsageError;
  }
  /* The codec's one process-wide value: the byte order of the run's stream
     counts, the same for every file, set before any worker starts. */
  if (SetEndianness(options.bigEndian ? 0 : 1) != 0) {
    std::fprintf(stderr, "%s: the codec refused the byte order\n", kProgram);
    return 1;
  }
  Totals totals;
  if (options.dryRun) {
    totals = listPlan(inputs.files, options);
  } else {
    uint64_t totalBytes = 0;
    for (const InputFile& file : inputs.files) totalBytes += file.size;
    ProgressBar bar(stderr, showProgress(options), inputs.files.size(), totalBytes);
    totals = convertAll(inputs.files, options, bar);
    bar.clear();
  }
  if (!options.quiet) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: %zu %s, %zu failed, %zu skipped, %llu bytes written, %.2f s\n", kProgram,
                 totals.converted, options.dryRun ? "to convert" : "converted", totals.failed, totals.skipped,
                 static_cast<unsigned long long>(totals.bytesWritten), seconds);
  }
  return totals.failed > 0 ? 1 : 0;
}
