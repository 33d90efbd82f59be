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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "budget.h"
#include "convert_file.h"
#include "convert_options.h"
#include "file_record.h"
#include "input_set.h"
#include "manifest.h"
#include "memory_plan.h"
#include "messages.h"
#include "output_file.h"
#include "output_writer.h"
#include "png_writer.h"
#include "progress_bar.h"
#include "report_page.h"
#include "run_palette.h"
#include "run_paths.h"

namespace cli {
namespace {

constexpr char kProgram[] = "pixorant convert";

/* Estimated bytes of a file past which its worker's verifier lets its
   buffers go. */
constexpr uint64_t kKeptVerifierBytes = uint64_t{64} << 20;

/* Longest side of a report thumbnail; smaller images keep their size. */
constexpr int32_t kThumbnailSide = 256;

/* The image shrunk by a whole factor (each pixel the mean of its block)
   until its longer side is at most kThumbnailSide. */
RgbaImage thumbnailOf(const RgbaImage& image) {
  const int32_t longer = std::max(image.width, image.height);
  // Rounded up so that the longer side fits: 1000 pixels give (1000 + 255) / 256 = 4 and a side of
  // 250, while 256 gives 1 and the image is returned as it is.
  const int32_t factor = (longer + kThumbnailSide - 1) / kThumbnailSide;
  if (factor <= 1) return image;
  RgbaImage small;
  // Rounded up too, so a partial block at the right or bottom edge still gets a pixel: 1001 wide
  // at factor 4 becomes 251.
  small.width = (image.width + factor - 1) / factor;
  small.height = (image.height + factor - 1) / factor;
  small.pixels.resize(size_t(small.width) * size_t(small.height) * 4);
  for (int32_t y = 0; y < small.height; ++y) {
    for (int32_t x = 0; x < small.width; ++x) {
      uint32_t sum[4] = {};
      uint32_t count = 0;
      // The limits stop at the image's edge. The last block always starts inside the image, so
      // count is at least 1 and the division below can't be by zero.
      for (int32_t sy = y * factor; sy < std::min(image.height, (y + 1) * factor); ++sy) {
        for (int32_t sx = x * factor; sx < std::min(image.width, (x + 1) * factor); ++sx, ++count) {
          const uint8_t* pixel = &image.pixels[(size_t(sy) * size_t(image.width) + size_t(sx)) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += pixel[c];
        }
      }
      uint8_t* out = &small.pixels[(size_t(y) * size_t(small.width) + size_t(x)) * 4];
      // Adding half the count rounds the mean to the nearest value instead of down.
      for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return small;
}

/* The preview's PNG in the preview tree, and the report's thumbnails; a
   failure is the encoder's or the preview output's. */
Result keepPreview(const InputFile& file, const ConvertOptions& options, const core::Preview& preview,
                   OutputTree& previews, FileRecord& record) {
  record.maxError = preview.error.maxDifference;
  record.psnr = preview.error.psnr;
  Result result;
  if (!options.previewDirectory.empty()) {
    record.previewName = file.stem + ".png";
    /* A palette format's preview is indexed, its PLTE the image's palette,
       so that viewers show the palette; RGBA should a pixel not be in it. */
    const RgbaImage& display = preview.display;
    std::vector<uint8_t> png;
    const std::vector<uint32_t>& palette = record.converted.palette;
    if (palette.empty() || !encodeIndexedPng(display.pixels, palette, display.width, display.height, png).ok()) {
      result = encodePng(display.pixels, display.width, display.height, png);
    }
    if (!result.ok()) return result;
    OutputSet shown(previews);
    uint64_t bytes = 0;
    result = shown.writeWhole(record.previewName, png);
    if (result.ok()) result = shown.commit(bytes);
    if (!result.ok()) return result;
  }
  if (!options.reportFile.empty()) {
    const RgbaImage source = thumbnailOf(preview.reference);
    const RgbaImage shown = thumbnailOf(preview.display);
    record.thumbnailWidth = source.width;
    record.thumbnailHeight = source.height;
    result = encodePng(source.pixels, source.width, source.height, record.sourcePng);
    if (result.ok()) result = encodePng(shown.pixels, shown.width, shown.height, record.previewPng);
  }
  return result;
}

FileRecord convertAndWrite(const InputFile& file, const ConvertOptions& options, OutputTree& outputTree,
                           OutputTree& previews, Verifier& verifier) {
  FileRecord record;
  record.input = &file;
  if (!file.refusal.empty()) {
    record.failed = !file.skipped;
    record.skipped = file.skipped;
    record.cause = file.refusal;
    return record;
  }
  FileChecks checks;
  checks.verifier = options.verify ? &verifier : nullptr;
  checks.sizes = !options.manifestFile.empty() || !options.reportFile.empty();
  checks.preview = !options.previewDirectory.empty() || !options.reportFile.empty() || !options.manifestFile.empty();
  OutputSet outputs(outputTree);
  record.converted = convertFile(file, options, checks, outputs);
  /* The preview goes first: a file whose preview cannot be written fails
     before any of its outputs is in place. */
  if (record.converted.result != 0) {
    record.failed = true;
    record.cause = record.converted.cause;
  } else {
    Result kept;
    if (record.converted.preview) kept = keepPreview(file, options, *record.converted.preview, previews, record);
    if (kept.ok()) kept = outputs.commit(record.bytesWritten, &record.outputs, !options.manifestFile.empty());
    record.failed = !kept.ok();
    record.cause = kept.cause;
  }
  record.converted.preview.reset();
  return record;
}

/* convertAndWrite, with anything thrown failing this file alone: its
   outputs are discarded as the stack unwinds and the run goes on. */
FileRecord convertGuarded(const InputFile& file, const ConvertOptions& options, OutputTree& outputTree,
                          OutputTree& previews, Verifier& verifier, uint64_t estimate) {
  /* What the file was expected to need, for an allocation that failed. */
  const std::string outOfMemory =
      estimate == 0 ? "out of memory"
                    : "out of memory: converting it takes about " + std::to_string((estimate + (1 << 20) - 1) >> 20) +
                          " MiB; give the run more memory or convert the image alone";
  const auto failed = [&file](std::string cause) {
    FileRecord record;
    record.input = &file;
    record.failed = true;
    record.cause = std::move(cause);
    return record;
  };
  try {
    FileRecord record = convertAndWrite(file, options, outputTree, previews, verifier);
    const int result = record.converted.result;
    if (record.failed && (result == kResultOutOfMemory || result == kMsgAllocationFailed)) record.cause = outOfMemory;
    return record;
  } catch (const std::bad_alloc&) {
    return failed(outOfMemory);
  } catch (const std::exception& error) {
    return failed(std::string("internal error: ") + error.what());
  } catch (...) {
    return failed("internal error");
  }
}

/* The images a run's notice of dropped transparency names. */
constexpr size_t kNamedDroppedAlpha = 3;

/* The file's notices, when it has them and not quiet, then its outcome. */
void countOutcome(const FileRecord& record, bool quiet, RunTotals& totals) {
  const InputFile& file = *record.input;
  if (!quiet && !file.notice.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.path.c_str(), file.notice.c_str());
  }
  if (record.failed) {
    ++totals.failed;
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.path.c_str(), record.cause.c_str());
  } else if (record.skipped) {
    ++totals.skipped;
    if (!quiet) std::fprintf(stderr, "%s: %s: skipped: %s\n", kProgram, file.path.c_str(), record.cause.c_str());
  } else {
    ++totals.converted;
    if (!quiet && !record.converted.notice.empty()) {
      std::fprintf(stderr, "%s: %s: notice: %s\n", kProgram, file.path.c_str(), record.converted.notice.c_str());
    }
    if (record.converted.alphaDropped && totals.alphaDropped++ < kNamedDroppedAlpha) {
      totals.alphaDroppedNames.push_back(file.path);
    }
    totals.bytesWritten += record.bytesWritten;
    totals.arrayBytes += record.converted.arrayBytes;
    totals.plainBytes += record.converted.plainBytes;
  }
}

/* Converts every file on options.jobs threads. Each worker takes the next
   file in input order and holds one image at a time; the calling thread
   prints the outcomes in input order as soon as all before them are in, and
   draws the progress bar between. */
std::vector<FileRecord> convertAll(const std::vector<InputFile>& files, const ConvertOptions& options,
                                   ProgressBar& bar, RunTotals& totals) {
  std::vector<FileRecord> outcomes(files.size());
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<size_t> next{0};
  size_t filesDone = 0;
  uint64_t bytesDone = 0;

  const unsigned threads = static_cast<unsigned>(std::min<size_t>(options.jobs, files.size()));
  MemoryGate memory(options.memoryLimit != 0 ? options.memoryLimit : defaultMemoryLimit(threads));
  OutputTree outputTree(options.outputDirectory);
  OutputTree previews(options.previewDirectory);

  const auto work = [&] {
    /* The verifier keeps its buffers from one file to the next, but not
       past a large one: memory the gate no longer counts. */
    std::optional<Verifier> verifier;
    for (size_t i = next++; i < files.size(); i = next++) {
      const uint64_t estimate = files[i].refusal.empty() ? estimateMemory(files[i], options) : 0;
      FileRecord outcome;
      {
        const MemoryGate::Ticket admitted = memory.admit(estimate);
        if (!verifier) verifier.emplace();
        outcome = convertGuarded(files[i], options, outputTree, previews, *verifier, estimate);
        if (estimate > kKeptVerifierBytes) verifier.reset();
      }
      std::lock_guard lock(mutex);
      outcomes[i] = std::move(outcome);
      outcomes[i].done = true;
      ++filesDone;
      bytesDone += files[i].size;
      changed.notify_one();
    }
  };
  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);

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
      if (outcomes[i].failed || outcomes[i].skipped || !files[i].notice.empty()) bar.clear();
      countOutcome(outcomes[i], options.quiet, totals);
    }
    bar.draw(done, bytes, printed == files.size());
    lock.lock();
  }
  return outcomes;
}

/* --dry-run: what each file would write, and the refusals; nothing is
   decoded or written. */
RunTotals listPlan(const std::vector<InputFile>& files, const ConvertOptions& options) {
  RunTotals totals;
  for (const InputFile& file : files) {
    FileRecord outcome;
    outcome.input = &file;
    outcome.cause = file.refusal.empty() ? namingRefusal(file, options) : file.refusal;
    outcome.failed = !outcome.cause.empty() && !file.skipped;
    outcome.skipped = file.skipped;
    countOutcome(outcome, options.quiet, totals);
    if (!outcome.cause.empty()) continue;
    std::string line = file.path + " ->";
    for (const std::string& name : outputNames(file.stem, options.kind)) {
      line += " " + (std::filesystem::path(options.outputDirectory) / name).string();
    }
    std::printf("%s\n", line.c_str());
  }
  return totals;
}

/* One notice for the run's images whose transparency the format drops:
   how many, the first names, and what keeps it. */
void noticeDroppedAlpha(const ConvertOptions& options, const RunTotals& totals) {
  if (options.quiet || totals.alphaDropped == 0) return;
  const FormatRow& format = kFormatRows[options.format];
  std::string names;
  for (const std::string& name : totals.alphaDroppedNames) names += (names.empty() ? "" : ", ") + name;
  if (totals.alphaDropped > totals.alphaDroppedNames.size()) {
    names += " and " + std::to_string(totals.alphaDropped - totals.alphaDroppedNames.size()) + " more";
  }
  std::string keeping;
  const auto keeps = [&format](const FormatRow& other) { return other.group == format.group && !dropsAlpha(other); };
  if (options.lvgl8Format != nullptr) {
    /* Those of the same depth that keep alpha or key it. */
    for (const lvgl::v8::Format& other : lvgl::v8::kFormats) {
      if (other.depth == options.lvgl8Format->depth && (!dropsAlpha(*lvgl::v8::rowOf(other)) || other.chromaKeyed)) {
        keeping += (keeping.empty() ? "" : ", ") + std::string(other.name);
      }
    }
  } else if (options.lvglFormat != nullptr) {
    for (const lvgl::Format& other : lvgl::kFormats) {
      if (keeps(*lvgl::rowOf(other))) keeping += (keeping.empty() ? "" : ", ") + std::string(other.name);
    }
  } else {
    for (const FormatRow& other : kFormatRows) {
      if (keeps(other)) keeping += std::string(keeping.empty() ? "" : ", ") + other.name;
    }
  }
  std::fprintf(stderr,
               "%s: notice: %zu image%s with transparency converted to %s, which keeps no alpha (%s): the colours "
               "under transparent pixels show; --background RRGGBB flattens them onto a colour%s%s\n",
               kProgram, totals.alphaDropped, totals.alphaDropped == 1 ? "" : "s", formatName(options).c_str(), names.c_str(),
               keeping.empty() ? "" : ", or convert to a format with alpha: ", keeping.c_str());
}

/* Each image over its limit, and the total over its own, on stderr. */
void reportBudget(const std::vector<FileRecord>& records, const RunTotals& totals) {
  for (const FileRecord& record : records) {
    if (!record.overBudget) continue;
    std::fprintf(stderr, "%s: %s: over budget: %llu bytes, limit %llu\n", kProgram, record.input->path.c_str(),
                 static_cast<unsigned long long>(record.converted.arrayBytes),
                 static_cast<unsigned long long>(record.budgetLimit));
  }
  // Separate from the limits per image: the total can be over while every image is within its own.
  if (totals.totalOver()) {
    std::fprintf(stderr, "%s: over budget: %llu bytes in total, limit %llu\n", kProgram,
                 static_cast<unsigned long long>(totals.arrayBytes), static_cast<unsigned long long>(totals.totalLimit));
  }
}

/* The manifest and the report page, when asked; false after printing why
   one cannot be written. */
bool writeRunFiles(const ConvertOptions& options, const std::vector<FileRecord>& records, const RunTotals& totals) {
  const auto write = [](const std::string& path, const std::string& text) {
    const Result written = writeWholeFile(path, text.data(), text.size(), WhenUnchanged::kKeep);
    if (written.ok()) return true;
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), written.cause.c_str());
    return false;
  };
  bool written = true;
  if (!options.manifestFile.empty()) written = write(options.manifestFile, manifestText(options, records, totals));
  if (!options.reportFile.empty()) written = write(options.reportFile, reportPage(options, records, totals)) && written;
  return written;
}

bool showProgress(const ConvertOptions& options) {
  switch (options.progress) {
    case ProgressMode::kAlways: return true;
    case ProgressMode::kNever: return false;
    // stderr is the stream tested because the bar is drawn there; with stdout sent to a file the
    // bar still shows.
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
  ConvertOptions& options = parsed.options;

  const InputSet inputs = gatherInputs(options);
  const std::string pathError = checkRunPaths(options, inputs);
  if (!pathError.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, pathError.c_str());
    return kUsageError;
  }
  Budget budget;
  if (!options.budgetFile.empty()) {
    const Result read = readBudget(options.budgetFile, budget);
    if (!read.ok()) {
      std::fprintf(stderr, "%s: --budget: %s\n", kProgram, read.cause.c_str());
      return kUsageError;
    }
  }
  const Result palette = options.dryRun ? loadGivenPalette(options) : preparePalette(options, inputs);
  if (!palette.ok()) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.sharedPalette ? "--shared-palette" : "--palette",
                 palette.cause.c_str());
    return kUsageError;
  }
  RunTotals totals;
  std::vector<FileRecord> records;
  if (options.dryRun) {
    totals = listPlan(inputs.files, options);
  } else {
    uint64_t totalBytes = 0;
    for (const InputFile& file : inputs.files) totalBytes += file.size;
    ProgressBar bar(stderr, showProgress(options), inputs.files.size(), totalBytes);
    records = convertAll(inputs.files, options, bar, totals);
    bar.clear();
    noticeDroppedAlpha(options, totals);
    applyBudget(budget, records, totals);
    reportBudget(records, totals);
    if (!writeRunFiles(options, records, totals)) ++totals.failed;
  }
  if (!options.quiet) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: %zu %s, %zu failed, %zu skipped, %llu bytes written, %.2f s\n", kProgram,
                 totals.converted, options.dryRun ? "to convert" : "converted", totals.failed, totals.skipped,
                 static_cast<unsigned long long>(totals.bytesWritten), seconds);
  }
  /* A failed file outranks a budget: its sizes are missing from the totals. */
  if (totals.failed > 0) return 1;
  return totals.overBudget > 0 || totals.totalOver() ? kOverBudget : 0;
}
