/* The lvgl run: options, the input list, the worker threads and what the
   user sees. */
#include "lvgl_command.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input_set.h"
#include "lvgl_file.h"
#include "lvgl_options.h"
#include "memory_plan.h"
#include "output_writer.h"
#include "run_paths.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "pixorant lvgl";

/* The file through convertLvglFile and its outputs put in place, with
   anything thrown failing this file alone. */
LvglFileResult convertGuarded(const InputFile& file, const LvglOptions& options, OutputTree& tree, Verifier& verifier) {
  LvglFileResult failed;
  failed.failed = true;
  try {
    OutputSet outputs(tree);
    LvglFileResult converted = convertLvglFile(file, options, verifier, outputs);
    if (converted.failed) return converted;
    uint64_t bytes = 0;
    const Result committed = outputs.commit(bytes);
    if (committed.ok()) return converted;
    failed.cause = committed.cause;
  } catch (const std::bad_alloc&) {
    failed.cause = "out of memory";
  } catch (const std::exception& error) {
    failed.cause = std::string("internal error: ") + error.what();
  } catch (...) {
    failed.cause = "internal error";
  }
  return failed;
}

struct Totals {
  size_t converted = 0;
  size_t failed = 0;
};

std::string fileName(const InputFile& file) { return fs::path(file.path).filename().string(); }

/* What the converter prints of a file as it converts it: a failure (its
   own texts are Python's tracebacks; ours names the file and the cause),
   with -v its information line, and its warning of a palette the table
   pads (not under AUTO, which picks a table the palette fits). */
void reportFile(const InputFile& file, const LvglFileResult& result, const LvglOptions& options, Totals& totals) {
  if (result.failed) {
    ++totals.failed;
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.path.c_str(), result.cause.c_str());
    return;
  }
  ++totals.converted;
  if (options.verbose) {
    std::fprintf(stderr, "INFO:root:from png: %s, cf: %.*s\n", file.path.c_str(),
                 static_cast<int>(result.format->name.size()), result.format->name.data());
  }
  const size_t table = static_cast<size_t>(lvgl::rowOf(*result.format)->paletteEntries);
  if (options.rules.format != nullptr && table != 0 && result.paletteEntries < table) {
    std::fprintf(stderr, "WARNING:root:%s palette: %zu, extended to: %zu\n", fileName(file).c_str(),
                 result.paletteEntries, table);
  }
}

/* Converts every file on options.run.jobs threads. Each worker takes the
   next file in input order; the calling thread reports the outcomes in
   input order as soon as all before them are in. */
std::vector<LvglFileResult> convertAll(const std::vector<InputFile>& files, const LvglOptions& options,
                                       Totals& totals) {
  std::vector<LvglFileResult> outcomes(files.size());
  std::vector<bool> done(files.size(), false);
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<size_t> next{0};
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(options.run.jobs, files.size()));
  MemoryGate memory(defaultMemoryLimit(threads));
  OutputTree tree(options.run.outputDirectory);
  const auto work = [&] {
    Verifier verifier;
    for (size_t i = next++; i < files.size(); i = next++) {
      LvglFileResult outcome;
      {
        const uint64_t estimate = files[i].refusal.empty() ? estimateMemory(files[i], options.run) : 0;
        const MemoryGate::Ticket admitted = memory.admit(estimate);
        outcome = convertGuarded(files[i], options, tree, verifier);
      }
      std::lock_guard lock(mutex);
      outcomes[i] = std::move(outcome);
      done[i] = true;
      changed.notify_one();
    }
  };
  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  std::unique_lock lock(mutex);
  for (size_t printed = 0; printed < files.size();) {
    changed.wait(lock, [&] { return done[printed]; });
    const size_t first = printed;
    while (printed < files.size() && done[printed]) ++printed;
    lock.unlock();
    for (size_t i = first; i < printed; ++i) reportFile(files[i], outcomes[i], options, totals);
    lock.lock();
  }
  return outcomes;
}

/* --name names the C output of one input file, as the converter takes it;
   its refusal, or empty. */
std::string checkName(const LvglOptions& options) {
  if (!options.name) return {};
  std::error_code error;
  if (options.run.inputs.size() == 1 && fs::is_directory(options.run.inputs[0], error)) {
    return "invalid input: cannot specify --name when input is a directory";
  }
  if (options.run.inputs.size() > 1) return "--name: names the output of one input file, not of several";
  return {};
}

}  // namespace
}  // namespace cli

int runLvglCommand(int argc, char** argv) {
  using namespace cli;
  ParsedLvgl parsed = parseLvglOptions(argc, argv);
  std::fputs(parsed.out.c_str(), stdout);
  std::fputs(parsed.err.c_str(), stderr);
  if (!parsed.run) return parsed.exitStatus;
  LvglOptions& options = parsed.options;
  const std::string nameRefusal = checkName(options);
  if (!nameRefusal.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, nameRefusal.c_str());
    return 1;
  }
  /* The memory estimate reads the format's row: under AUTO the largest palette's. */
  options.run.format =
      lvgl::rowOf(options.rules.format != nullptr ? *options.rules.format : lvgl::script::paletteFormatFor(256))->code;
  InputSet inputs = gatherInputs(options.run);
  const std::string pathError = checkRunPaths(options.run, inputs);
  if (!pathError.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, pathError.c_str());
    return kUsageError;
  }
  if (options.name && options.run.kind == OutputKind::kLvgl && inputs.files.size() == 1) {
    InputFile& file = inputs.files.front();
    const fs::path stem(file.stem);
    file.stem = (stem.parent_path() / *options.name).generic_string();
    file.symbol = *options.name;
  }
  Totals totals;
  const std::vector<LvglFileResult> results = convertAll(inputs.files, options, totals);
  if (options.verbose) {
    for (size_t i = 0; i < results.size(); ++i) {
      if (results[i].failed) continue;
      std::fprintf(stderr, "INFO:root:len: %llu for %s \n", static_cast<unsigned long long>(results[i].dataBytes),
                   fileName(inputs.files[i]).c_str());
    }
  }
  if (totals.failed > 0) {
    std::fprintf(stderr, "%s: %zu converted, %zu failed\n", kProgram, totals.converted, totals.failed);
    return 1;
  }
  std::printf("done %zu files\n", totals.converted);
  return 0;
}
