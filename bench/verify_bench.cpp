// Verification cost beside the run it checks. For a 1920x1080 32-bit picture
// (flat interface art with alpha, and a photograph), each format and code is
// converted by the batch run in this process (runBatch: read the input, a BMP
// or a PNG, convert, write the C source or the raw data file), the written
// file is read back, and the verifier checks it against the planes. The
// summary gives the check, and the check with the reading back, as a
// percentage of each run. Usage: verify_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "convert.h"
#include "format_table.h"
#include "output_plan.h"
#include "png_writer.h"
#include "run_entry.h"
#include "verifier.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// With 4 bytes per pixel, each picture comes to 1920 * 1080 * 4 = 8294400 bytes before conversion.
// The BMP header, both pixel loops and the photograph's gradients depend on these two sizes.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Mixes the coordinates with wrapping unsigned arithmetic and no state, so a pixel gets the same
// value at each call. writePictures relies on that: it asks for each colour twice, once for the
// BMP and once for the PNG, and both must show the same picture.
uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t v = x * 2654435761u ^ y * 40503u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  return v ^ (v >> 12);
}

// Panels of flat colour with soft-edged translucent badges.
uint32_t interfaceArt(int x, int y) {
  static const uint32_t kColours[] = {0xFF202830, 0xFFE0E4E8, 0xFF3070C0, 0xFFF0A020, 0xFF40A060};
  // Panels are 240 by 180 pixels. A step to the next panel right or down raises the sum by one, so
  // panels that share an edge differ in colour: (500, 200) gives 2 + 1 = 3, the entry 0xFFF0A020.
  const uint32_t panel = kColours[(x / 240 + y / 180) % 5];
  // One badge sits in each 120 by 90 cell, centred at (60, 45) of the cell. d2 is the squared
  // distance to that centre, so the 900 below is a radius of 30 pixels.
  const int dx = x % 120 - 60, dy = y % 90 - 45, d2 = dx * dx + dy * dy;
  if (d2 > 900) return panel;
  // Between d2 700 and 900 the alpha falls from 255 to 55; 800 gives 155. The early return above
  // caps d2 at 900, which keeps the subtraction from wrapping below zero.
  const uint32_t alpha = d2 < 700 ? 0xFF : 0xFF - static_cast<uint32_t>(d2 - 700);
  return alpha << 24 | 0xC04030;
}

// Gradients with sensor noise, opaque.
uint32_t photograph(int x, int y) {
  // The noise is 0 to 6, so the XORs below change at most the low three bits of a channel. A
  // channel value of 0 to 255 therefore stays in its byte and cannot spill into its neighbour when
  // the channels are packed.
  const uint32_t n = hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 7;
  const uint32_t r = static_cast<uint32_t>(x * 255 / kWidth) ^ n;
  const uint32_t g = static_cast<uint32_t>(y * 255 / kHeight) ^ n;
  const uint32_t b = static_cast<uint32_t>((x + y) % 256) ^ n;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

bool writePictures(const std::string& bmpPath, const std::string& pngPath, uint32_t (*colourAt)(int, int)) {
  DibImage dib;
  dib.stride = kWidth * 4;
  // The height is positive, which in a BMP header means that the bottom row is stored first; the
  // row address in the loop below follows from it.
  dib.header = BitmapInfoHeader{40, kWidth, kHeight, 1, 32, 0, static_cast<uint32_t>(dib.stride * kHeight), 0, 0, 0, 0};
  dib.pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(dib.stride) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    // Picture row 0 is the last in memory: it starts at 1079 * 7680 = 8286720 bytes, and row 1079
    // starts at 0.
    uint8_t* row = dib.pixels.get() + static_cast<size_t>(kHeight - 1 - y) * static_cast<size_t>(dib.stride);
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t c = colourAt(x, y);
      uint8_t* p = row + x * 4;
      // Colours are held as 0xAARRGGBB, and a 32-bit DIB stores blue, green, red, alpha, so the
      // bytes go out lowest first.
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      p[3] = static_cast<uint8_t>(c >> 24);
    }
  }
  Bytes rgba;
  rgba.reserve(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t c = colourAt(x, y);
      // PNG wants red, green, blue, alpha with the top row first, so both the byte order and the
      // row order differ from the loop above.
      rgba.insert(rgba.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                               static_cast<uint8_t>(c >> 24)});
    }
  }
  return saveBmpFile(dib, bmpPath.c_str()).ok() && writePngFile(pngPath, rgba, kWidth, kHeight).ok();
}

// The fields are text because they go unchanged into the argument list of the batch run.
// convertPlanes also looks up option and code in the tables, and code must have an entry there,
// since its flags are read straight from the result.
struct Case {
  const char* option;
  const char* code;
  const char* outputKind; // "0" C source, "2" raw data
};

// Each case is prepared for both pictures: 10 cases make 20 workloads, and with four benchmarks
// apiece 80 registrations.
constexpr Case kCases[] = {
    {"-565", "1", "0"},    {"-565", "12", "0"},   {"-565", "13", "2"},   {"-8888", "1", "0"},
    {"-8888", "15", "0"},  {"-8888", "17", "0"},  {"-888", "11", "0"},   {"-888_A", "32", "0"},
    {"-8565", "52", "0"},  {"-8565", "52", "2"},
};

// One picture converted for one case: its directory, the planes the
// pipeline holds, and what the verifier is told.
struct Workload {
  std::string directory;     // the BMP input and the outputs the verifier reads
  std::string pngDirectory;  // the PNG input and its outputs
  std::vector<std::string> arguments;
  std::vector<std::string> pngArguments;
  std::string output;
  Bytes written;             // the output, read back once
  core::Planes planes;
  // Filled by convertPlanes with the addresses and sizes of the buffers in planes, so the two must
  // be replaced together.
  ConvertedImage view;
  OutputCoding coding;
  bool raw = false;
};

// Registered benchmarks hold pointers to these elements while main is still adding more. A
// std::map leaves its elements in place on insertion; a vector could move them and leave the
// pointers dangling.
std::map<std::string, Workload> gWorkloads;

// stdout of the runs goes nowhere while they are timed.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    // Text already buffered belongs to the real stdout, so it is flushed before the descriptor is
    // switched.
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    // Replacing the descriptor itself silences anything in the process that writes to stdout. The
    // duplicate keeps /dev/null open after the close below.
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    // What the runs left in the buffer must go out while the descriptor still points to /dev/null;
    // flushed after the restore, it would land in the benchmark's table.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

int runOnce(const std::string& directory, std::vector<std::string>& arguments) {
  // The arguments name the picture without a directory, so the run depends on the working
  // directory, which stays changed after the return. main saves the starting one and goes back to
  // it at the end.
  fs::current_path(directory);
  std::vector<char*> argv;
  // The pointers lead into the caller's strings, which therefore have to stay alive and unchanged
  // in size during runBatch.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  BatchSession session;
  return runBatch(session, static_cast<int>(argv.size()), argv.data());
}

// The whole file into bytes, whose storage is kept from one read to the next.
void readWhole(const std::string& path, Bytes& bytes) {
  bytes.resize(fs::file_size(path));
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes.clear();
  // Trims the buffer to what was really read, should the file give fewer bytes than its reported
  // size.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
}

// The planes as the core converts the BMP.
bool convertPlanes(const std::string& bmpPath, const Case& c, Workload& w) {
  core::ConvertOptions options;
  options.format = findFormatOption(c.option);
  core::Image image;
  if (!core::decodeFile(bmpPath.c_str(), *findInputFormat("BMP"), options, image).ok() ||
      !core::convertImage(image, options, w.planes).ok()) {
    return false;
  }
  w.view = {};
  w.view.format = options.format;
  w.view.width = w.planes.width;
  w.view.height = w.planes.height;
  w.view.rowUnits = w.planes.geometry.rowUnits;
  w.view.rowBytes = w.planes.geometry.rowBytes;
  w.view.image = {w.planes.image.get(), static_cast<size_t>(w.planes.imageSize)};
  // A format without an alpha plane leaves this part of the view as the reset above made it.
  if (w.planes.alpha) w.view.alpha = {w.planes.alpha.get(), static_cast<size_t>(w.planes.alphaSize)};
  const uint32_t flags = findCompressionCode(c.code)->flags;
  OutputPlan plan;
  if (!planOutput(options.format, flags, plan).ok()) return false;
  w.coding = {flags, 1, plan.countBytes};
  return true;
}

void benchRun(benchmark::State& state, Workload* w, bool png) {
  // Built before the loop, so switching stdout is not part of the measured time.
  QuietStdout quiet;
  for (auto _ : state) {
    if (runOnce(png ? w->pngDirectory : w->directory, png ? w->pngArguments : w->arguments) != 0) {
      // The failed benchmark gets no entry in TimeKeeper, and main then leaves the whole row out
      // of the summary.
      state.SkipWithError("the run failed");
    }
  }
}

void benchReadBack(benchmark::State& state, Workload* w) {
  // Declared outside the loop so that later iterations reuse its storage and measure the reading
  // more than the allocation.
  Bytes written;
  for (auto _ : state) {
    readWhole(w->output, written);
    benchmark::DoNotOptimize(written.data());
  }
}

void benchVerify(benchmark::State& state, Workload* w) {
  const ArrayNames names = arrayNamesOf("picture");
  // One verifier serves all iterations, as one serves successive files in a convert worker, so
  // buffers it keeps are not paid for each time.
  Verifier verifier;
  for (auto _ : state) {
    const Result result =
        w->raw ? verifier.checkRaw(w->view, w->coding, w->written, names)
               : verifier.checkSource(
                     w->view, w->coding,
                     std::string_view(reinterpret_cast<const char*>(w->written.data()), w->written.size()), names);
    if (!result.ok()) state.SkipWithError(result.cause.c_str());
  }
}

class TimeKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The base class still prints the usual console lines; the override only adds the collecting.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // The key is the registered name, such as "verify/photo/565/1/c", which main rebuilds for
      // its lookup. The time is in milliseconds because each registration sets that unit.
      if (!run.error_occurred) seconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The process id keeps two benchmarks running at once out of each other's files.
  const fs::path root = fs::temp_directory_path() / ("pixorant_verify_bench_" + std::to_string(getpid()));
  const fs::path start = fs::current_path();
  struct Pictures {
    const char* name;
    uint32_t (*colourAt)(int, int);
  };
  const Pictures pictures[] = {{"interface", interfaceArt}, {"photo", photograph}};
  std::vector<std::string> names;
  for (const Pictures& picture : pictures) {
    for (const Case& c : kCases) {
      // Skipping the first character drops the dash of the option: "-565" with code "13" and raw
      // output becomes "interface/565/13/raw".
      const std::string name =
          std::string(picture.name) + "/" + (c.option + 1) + "/" + c.code + (c.outputKind[0] == '2' ? "/raw" : "/c");
      Workload& w = gWorkloads[name];
      // names grows by one per finished workload, so its size numbers the directories 0, 1, 2 and
      // so on without a clash.
      w.directory = (root / std::to_string(names.size()) / "bmp").string();
      w.pngDirectory = (root / std::to_string(names.size()) / "png").string();
      fs::create_directories(w.directory);
      fs::create_directories(w.pngDirectory);
      const std::string bmp = w.directory + "/picture.bmp";
      if (!writePictures(bmp, w.pngDirectory + "/picture.png", picture.colourAt) || !convertPlanes(bmp, c, w)) {
        std::fprintf(stderr, "cannot prepare %s\n", name.c_str());
        return 1;
      }
      w.raw = c.outputKind[0] == '2';
      w.arguments = {"pixorant", c.option, "picture.bmp", c.outputKind, c.code, "0", "0", "0", "1"};
      w.pngArguments = {"pixorant", c.option, "picture.png", c.outputKind, c.code, "1", "0", "0", "1"};
      w.output = w.directory + (w.raw ? "/picture.bmp.raw.bin" : "/picture.bmp.c");
      {
        QuietStdout quiet;
        // This untimed run makes the output files. The read and verify benchmarks need them even
        // when a filter leaves out the timed runs.
        if (runOnce(w.directory, w.arguments) != 0 || runOnce(w.pngDirectory, w.pngArguments) != 0) return 1;
      }
      readWhole(w.output, w.written);
      names.push_back(name);
      benchmark::RegisterBenchmark(("run/bmp/" + name).c_str(), benchRun, &w, false)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("run/png/" + name).c_str(), benchRun, &w, true)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("read/" + name).c_str(), benchReadBack, &w)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("verify/" + name).c_str(), benchVerify, &w)->Unit(benchmark::kMillisecond);
    }
  }

  TimeKeeper keeper;
  benchmark::RunSpecifiedBenchmarks(&keeper);
  std::printf("\nVerification beside its run, %dx%d pixels, CPU milliseconds; check: the verifier with the\n"
              "output in memory, +read: with reading the file back; shares of the run from a BMP and a PNG input\n",
              kWidth, kHeight);
  std::printf("%-28s %8s %8s %8s %8s %8s %8s %8s %8s\n", "picture/format/code/output", "run bmp", "run png", "check",
              "+read", "chk/bmp", "+rd/bmp", "chk/png", "+rd/png");
  for (const std::string& name : names) {
    const auto time = [&](const std::string& kind) {
      const auto it = keeper.seconds.find(kind + name);
      return it == keeper.seconds.end() ? 0.0 : it->second;
    };
    const double bmp = time("run/bmp/"), png = time("run/png/"), check = time("verify/"), read = time("read/");
    if (bmp == 0.0 || png == 0.0 || check == 0.0 || read == 0.0) continue;  // filtered out
    // The "+read" shares add the two times first: with a run of 200 ms, a check of 10 ms and a
    // read of 2 ms they show 5.0% and 6.0%.
    std::printf("%-28s %8.2f %8.2f %8.2f %8.2f %7.1f%% %7.1f%% %7.1f%% %7.1f%%\n", name.c_str(), bmp, png, check,
                check + read, 100 * check / bmp, 100 * (check + read) / bmp, 100 * check / png,
                100 * (check + read) / png);
  }
  benchmark::Shutdown();
  // The last run left the process inside the temporary tree, so it steps out before the tree is
  // deleted.
  fs::current_path(start);
  fs::remove_all(root);
  return 0;
}
