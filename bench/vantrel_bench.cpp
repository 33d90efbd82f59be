// Throughput of every Vantrel encoder and decoder on image-like data, beside
// memcpy of the same bytes in the same run: Vantrel_Encode and Vantrel_Decode
// for every sample size and count width, and next to them the fixed
// functions (Encode_RLE16_L8, ...) of the ten variants that have one. Rates
// are in MB/s (10^6 bytes) of raw image bytes; the summary after the runs
// gives each rate as a fraction of memcpy's, and each fixed function's as a
// fraction of the explicit one's. Usage: vantrel_bench [Google Benchmark flags]
#include "vantrel.h"
#include "vantrel_variants.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Variant = VantrelVariant;
constexpr const auto& kVariants = kVantrelVariants;

// 1920 * 1080 is 2,073,600 samples per image; kWidth is also the line length given to the
// encoders.
constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

enum class Kind { Runs, Photo };
constexpr Kind kKinds[] = {Kind::Runs, Kind::Photo};
// These words become part of benchmark names and map keys, which main builds and printSummary
// looks up again.
const char* kindName(Kind kind) { return kind == Kind::Runs ? "runs" : "photo"; }

// Flat user-interface art: each row is runs of 8 to 400 pixels from a small
// palette.
Bytes makeRuns(uint32_t sampleSize, std::mt19937& rng) {
  // Drawn as int and then narrowed, because the standard does not define this distribution for
  // 8-bit types.
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Bytes> palette(16, Bytes(sampleSize));
  for (Bytes& colour : palette)
    for (uint8_t& b : colour) b = static_cast<uint8_t>(byte(rng));
  std::uniform_int_distribution<size_t> pick(0, palette.size() - 1);
  std::uniform_int_distribution<uint32_t> runLength(8, 400);
  Bytes image;
  image.reserve(size_t{kWidth} * kHeight * sampleSize);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth;) {
      const Bytes& colour = palette[pick(rng)];
      // A run is cut at the row end. Two picks in a row may give the same colour and join into one
      // longer run.
      for (uint32_t n = runLength(rng); n > 0 && x < kWidth; --n, ++x)
        image.insert(image.end(), colour.begin(), colour.end());
    }
  }
  return image;
}

// A photograph: smooth gradients with sensor noise, so neighbours rarely match.
Bytes makePhoto(uint32_t sampleSize, std::mt19937& rng) {
  std::uniform_int_distribution<int> noise(-3, 3);
  Bytes image;
  image.reserve(size_t{kWidth} * kHeight * sampleSize);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      for (uint32_t c = 0; c < sampleSize; ++c) {
        // Each byte of a sample gets its own slope. For c = 0, x = 160 and y = 80 this is (160 +
        // 240) / 16 = 25; values above 255 start again from 0.
        const int base = static_cast<int>((x * (c + 1) + y * (3 - c % 3)) / 16) & 0xFF;
        // The cast wraps as well: base 0 with noise -3 is stored as 253.
        image.push_back(static_cast<uint8_t>(base + noise(rng)));
      }
    }
  }
  return image;
}

struct Workload {
  Bytes image;
  Bytes stream;  // the image encoded, byte order 0, one line per image row
};

// A std::map keeps its elements in place when others are added, so pointers into both maps stay
// valid while main goes on registering.
std::map<std::string, Workload> gWorkloads;  // by variant name and kind
std::map<std::string, Bytes> gImages;        // by sample size and kind

// Three-byte photo samples give "24bit/photo". Variants with equal sample sizes therefore share
// one image and one memcpy rate.
std::string imageKey(uint32_t sampleSize, Kind kind) {
  return std::to_string(8 * sampleSize) + "bit/" + kindName(kind);
}

const Bytes& imageFor(uint32_t sampleSize, Kind kind) {
  const std::string key = imageKey(sampleSize, kind);
  auto it = gImages.find(key);
  if (it == gImages.end()) {
    // The seed depends only on size and kind, so a given build makes the same image in each run;
    // 2-byte photo samples use 1234 + 14 + 1 = 1249.
    std::mt19937 rng(1234 + sampleSize * 7 + (kind == Kind::Photo ? 1 : 0));
    it = gImages.emplace(key, kind == Kind::Runs ? makeRuns(sampleSize, rng) : makePhoto(sampleSize, rng)).first;
  }
  return it->second;
}

// Raw images reach at most 1920 * 1080 * 4 = 8,294,400 bytes, far inside 32 bits.
uint32_t size32(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

void benchMemcpy(benchmark::State& state, const Bytes* image) {
  // Allocated before the loop, so only the copying is timed.
  Bytes copy(image->size());
  for (auto _ : state) {
    std::memcpy(copy.data(), image->data(), image->size());
    // This and ClobberMemory make the copy count as used; otherwise the compiler could remove it.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image->size()));
}

/* fixed: the variant's flag-reading function (the flag is 0), else Vantrel_Encode. */
void benchEncode(benchmark::State& state, const Variant* v, const Workload* w, bool fixed) {
  Bytes stream(w->image.size() / v->sampleBytes * v->recordBytes());
  for (auto _ : state) {
    const uint32_t n = fixed ? v->fixedEncode(w->image.data(), size32(w->image), kWidth, stream.data(), size32(stream))
                             : v->encode(w->image.data(), size32(w->image), kWidth, stream.data(), size32(stream), 0);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w->image.size()));
}

void benchDecode(benchmark::State& state, const Variant* v, const Workload* w, bool fixed) {
  Bytes image(w->image.size());
  for (auto _ : state) {
    const uint32_t n = fixed ? v->fixedDecode(w->stream.data(), size32(w->stream), image.data(), size32(image))
                             : v->decode(w->stream.data(), size32(w->stream), image.data(), size32(image), 0);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w->image.size()));
}

// The console output as usual, and each run's rate kept for the summary.
class RateKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // The library derives this counter from SetBytesProcessed.
      const auto rate = run.counters.find("bytes_per_second");
      if (!run.error_occurred && rate != run.counters.end())
        megabytesPerSecond[run.run_name.function_name] = rate->second.value / 1e6;
    }
  }
  // Returns 0.0 for a name without a recorded run, which printSummary uses to leave out rows.
  double rate(const std::string& name) const {
    const auto it = megabytesPerSecond.find(name);
    return it == megabytesPerSecond.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> megabytesPerSecond;
};

void printSummary(const RateKeeper& rates) {
  std::printf("\nVantrel throughput, %ux%u samples per image, MB/s of raw image bytes\n", kWidth, kHeight);
  std::printf("%-6s %-10s %9s %10s %8s %10s %8s %9s %10s %10s\n", "data", "variant", "memcpy", "encode", "/memcpy",
              "decode", "/memcpy", "stream", "fixed enc", "fixed dec");
  for (const Kind kind : kKinds) {
    for (const Variant& v : kVariants) {
      const std::string suffix = std::string("/") + v.name + "/" + kindName(kind);
      const double copy = rates.rate("memcpy/" + imageKey(v.sampleBytes, kind));
      const double encode = rates.rate("encode" + suffix);
      const double decode = rates.rate("decode" + suffix);
      if (copy == 0.0 || encode == 0.0 || decode == 0.0) continue;  // filtered out
      const Workload& w = gWorkloads.at(v.name + std::string("/") + kindName(kind));
      std::printf("%-6s %-10s %9.0f %10.0f %8.3f %10.0f %8.3f %8.1f%%", kindName(kind), v.name, copy, encode,
                  encode / copy, decode, decode / copy,
                  100.0 * static_cast<double>(w.stream.size()) / static_cast<double>(w.image.size()));
      const double fixedEncode = rates.rate("fixed-encode" + suffix);
      const double fixedDecode = rates.rate("fixed-decode" + suffix);
      if (fixedEncode != 0.0 && fixedDecode != 0.0) {
        std::printf(" %10.3f %10.3f", fixedEncode / encode, fixedDecode / decode);
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (SetEndianness(0) != 0) return 1;

  constexpr double kMinSeconds = 0.2;  // CPU seconds; a whole run takes about a minute on an idle machine
  for (const Kind kind : kKinds) {
    for (const uint32_t sampleSize : {1u, 2u, 3u, 4u}) {
      benchmark::RegisterBenchmark(("memcpy/" + imageKey(sampleSize, kind)).c_str(), benchMemcpy,
                                   &imageFor(sampleSize, kind))
          ->MinTime(kMinSeconds)
          ->Unit(benchmark::kMillisecond);
    }
    for (const Variant& v : kVariants) {
      const std::string suffix = std::string("/") + v.name + "/" + kindName(kind);
      Workload& w = gWorkloads[v.name + std::string("/") + kindName(kind)];
      w.image = imageFor(v.sampleBytes, kind);
      w.stream.resize(w.image.size() / v.sampleBytes * v.recordBytes());
      w.stream.resize(v.encode(w.image.data(), size32(w.image), kWidth, w.stream.data(), size32(w.stream), 0));
      Bytes back(w.image.size());
      if (w.stream.empty() ||
          v.decode(w.stream.data(), size32(w.stream), back.data(), size32(back), 0) != back.size() ||
          back != w.image) {
        std::fprintf(stderr, "%s does not round-trip the %s image\n", v.name, kindName(kind));
        return 1;
      }
      for (const bool fixed : {false, true}) {
        if (fixed && v.fixedEncode == nullptr) continue;
        const std::string prefix = fixed ? "fixed-" : "";
        benchmark::RegisterBenchmark((prefix + "encode" + suffix).c_str(), benchEncode, &v, &w, fixed)
            ->MinTime(kMinSeconds)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "decode" + suffix).c_str(), benchDecode, &v, &w, fixed)
            ->MinTime(kMinSeconds)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }

  RateKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
