/* The run's palette: read from a file, or quantised over every input. */
#include "run_palette.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "convert.h"
#include "convert_file.h"
#include "format_table.h"
#include "memory_plan.h"
#include "palette_file.h"

namespace cli {
namespace {

// Prepares one palette for a whole run and leaves it in options.palette, which is not touched when
// neither a file nor a shared palette is asked for. A file's colours are read, checked against the
// size of the format's table and fitted to its precision. A shared palette is quantised from a
// histogram that worker threads fill together. Both ways start from the same target, in which a
// background of -1 stands for none.
PaletteTarget targetOf(const ConvertOptions& options) {
  const FormatRow& row = kFormatRows[options.format];
  return {row.paletteEntries, palettePrecisionOf(row),
          options.background ? static_cast<int32_t>(*options.background) : -1};
}

/* Every input that decodes, counted into one histogram by the run's
   workers, one image each at a time within the memory limit. */
Result sharedPalette(const ConvertOptions& options, const InputSet& inputs, Palette& palette) {
  const std::vector<InputFile>& files = inputs.files;
  const core::ConvertOptions convert = coreOptionsOf(options);
  ColourHistogram histogram(targetOf(options));
  std::mutex counted;
  std::atomic<size_t> next{0};
  // Eight jobs for three files start three threads; with no files one still starts and finds
  // nothing to do.
  const unsigned threads = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(options.jobs, files.size())));
  MemoryGate memory(options.memoryLimit != 0 ? options.memoryLimit : defaultMemoryLimit(threads));
  const auto work = [&] {
    // The atomic counter hands each index to one worker only.
    for (size_t i = next++; i < files.size(); i = next++) {
      const InputFile& file = files[i];
      if (!file.refusal.empty()) continue;
      // Held to the end of this pass and declared before image, so it outlasts the decoded pixels.
      const MemoryGate::Ticket admitted = memory.admit(estimateMemory(file, options));
      core::Image image;
      if (!core::decodeFile(file.path.c_str(), *file.format, convert, image).ok()) continue;
      // Taken after decoding, so workers wait for each other only while they count.
      std::lock_guard lock(counted);
      histogram.add(image.raster);
    }
  };
  {
    // Leaving this block joins the threads; the histogram must not be read before that.
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  }
  return quantisePalette(histogram, palette);
}

}  // namespace

Result loadGivenPalette(ConvertOptions& options) {
  if (options.paletteFile.empty()) return {};
  std::vector<RasterColor> colours;
  const Result read = readPaletteFile(options.paletteFile, colours);
  if (!read.ok()) return read;
  const PaletteTarget target = targetOf(options);
  // Too many colours are refused, not cut: 17 do not fit a format of 16.
  if (colours.size() > static_cast<size_t>(target.colours)) {
    return failure(kResultRefused, options.paletteFile,
                   options.paletteFile + ": " + std::to_string(colours.size()) + " colours; format " +
                       kFormatRows[options.format].name + " holds " + std::to_string(target.colours));
  }
  auto palette = std::make_shared<Palette>();
  const Result made = paletteOf(colours, target, *palette);
  if (!made.ok()) return made;
  options.palette = std::move(palette);
  return {};
}

Result preparePalette(ConvertOptions& options, const InputSet& inputs) {
  Result result = loadGivenPalette(options);
  if (!result.ok() || !options.sharedPalette) return result;
  auto palette = std::make_shared<Palette>();
  result = sharedPalette(options, inputs, *palette);
  if (!result.ok()) return result;
  // An empty result leaves options.palette as it was; otherwise the shared palette replaces one
  // read from a file.
  if (!palette->entries.empty()) options.palette = std::move(palette);
  return {};
}

}  // namespace cli
