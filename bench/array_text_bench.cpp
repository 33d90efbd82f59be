// Throughput of the C array text writer on one RGB565 plane of 1920x1080
// (ten items of two bytes per line, an end-of-line comment per row), beside
// printing every item through stdio and beside memcpy of as many text bytes,
// all written to /dev/null. Rates are MB/s (10^6 bytes) of generated text.
// Usage: array_text_bench [Google Benchmark flags]
#include "text_out.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kWidth = 1920;
constexpr size_t kHeight = 1080;
constexpr size_t kUnitsPerLine = 10;
constexpr uint8_t kHighByteFirst[2] = {1, 0};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openSink() { return File(std::fopen("/dev/null", "wb")); }

std::vector<uint8_t> makePlane() {
  std::vector<uint8_t> plane(kWidth * kHeight * 2);
  uint32_t state = 12345;
  for (uint8_t& byte : plane) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return plane;
}

/* Bytes of text for the plane, as TextOut prints it. */
size_t textBytes(const std::vector<uint8_t>& plane) {
  File sink(std::tmpfile());
  {
    TextOut out(sink.get());
    const TextOut::UnitLayout layout{2, kHighByteFirst, 2};
    for (size_t row = 0; row < kHeight; ++row) {
      out.units(plane.data() + row * kWidth * 2, kWidth, layout, kUnitsPerLine);
      out.format(" /* end of line:%zu */\n", row + 1);
    }
  }
  return static_cast<size_t>(std::ftell(sink.get()));
}

void BM_TextOut(benchmark::State& state) {
  const std::vector<uint8_t> plane = makePlane();
  File sink = openSink();
  const TextOut::UnitLayout layout{2, kHighByteFirst, 2};
  for (auto _ : state) {
    TextOut out(sink.get());
    for (size_t row = 0; row < kHeight; ++row) {
      out.units(plane.data() + row * kWidth * 2, kWidth, layout, kUnitsPerLine);
      out.format(" /* end of line:%zu */\n", row + 1);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textBytes(plane)));
}

void BM_StdioItems(benchmark::State& state) {
  const std::vector<uint8_t> plane = makePlane();
  File sink = openSink();
  for (auto _ : state) {
    const uint8_t* unit = plane.data();
    for (size_t row = 0; row < kHeight; ++row) {
      for (size_t x = 0; x < kWidth; ++x, unit += 2) {
        std::fprintf(sink.get(), "0x%02x, 0x%02x, ", unit[1], unit[0]);
        if (x + 1 == kWidth) {
          std::fprintf(sink.get(), " /* end of line:%zu */\n", row + 1);
        } else if ((x + 1) % kUnitsPerLine == 0) {
          std::fputc('\n', sink.get());
        }
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textBytes(plane)));
}

void BM_Memcpy(benchmark::State& state) {
  const size_t size = textBytes(makePlane());
  std::vector<char> text(size, 'x');
  std::vector<char> copy(size);
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), size);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_TextOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
