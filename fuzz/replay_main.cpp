/* Replays inputs through a fuzz target when libFuzzer is not linked: every
   regular file of the directories and files given, in name order, once each.
     <target> [--expect CODE] [--max-cpu-seconds S] [--max-memory-mb M] PATH...
   With --expect, every input must leave fuzzResult at CODE (the result code a
   regression file must give); with --max-cpu-seconds, no input may take more
   processor time than that (a hang is a finding too); with --max-memory-mb,
   the address space is limited to M MiB, so that an input which makes the
   code allocate gigabytes fails (under AddressSanitizer, which needs a large
   address space, ASAN_OPTIONS=max_allocation_size_mb does that job). Exit
   status 0 when all inputs ran and met these. */
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const fs::path& path) {
  std::vector<fs::path> inputs;
  if (fs::is_directory(path)) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
  } else {
    inputs.push_back(path);
  }
  return inputs;
}

const char* currentInput = "";

/* A hang ends the replay at the limit instead of running on. */
void overTime(int) {
  const char prefix[] = "replay: processor-time limit reached on ";
  (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!write(STDERR_FILENO, currentInput, std::strlen(currentInput));
  (void)!write(STDERR_FILENO, "\n", 1);
  _exit(3);
}

void armTimer(double seconds) {
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - double(timer.it_value.tv_sec)) * 1e6);
  setitimer(ITIMER_PROF, &timer, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void limitAddressSpace(unsigned long megabytes) {
  if (kAddressSanitizer) return;
  const rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

bool readWhole(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  bool expecting = false;
  int expected = 0;
  double maxSeconds = 0;
  std::signal(SIGPROF, overTime);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--expect" && i + 1 < argc) {
      expecting = true;
      expected = std::atoi(argv[++i]);
      continue;
    }
    if (argument == "--max-memory-mb" && i + 1 < argc) {
      limitAddressSpace(std::strtoul(argv[++i], nullptr, 10));
      continue;
    }
    if (argument == "--max-cpu-seconds" && i + 1 < argc) {
      maxSeconds = std::atof(argv[++i]);
      continue;
    }
    if (!fs::exists(argument)) {
      std::fprintf(stderr, "replay: %s does not exist\n", argument.c_str());
      return 2;
    }
    /* Absolute, since a target may change the working directory. */
    for (fs::path& input : inputsOf(fs::absolute(argument))) inputs.push_back(std::move(input));
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s [--expect CODE] [--max-cpu-seconds S] [--max-memory-mb M] PATH...\n", argv[0]);
    return 2;
  }

  int mismatches = 0;
  for (const fs::path& input : inputs) {
    std::vector<uint8_t> bytes;
    if (!readWhole(input, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
      return 2;
    }
    /* A copy of exactly the input's size, so that a read past its end is
       caught by the sanitizers as it is under libFuzzer. */
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    fuzzResult = 0;
    currentInput = input.c_str();
    if (maxSeconds > 0) armTimer(maxSeconds);
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    if (maxSeconds > 0) armTimer(0);
    if (expecting && fuzzResult != expected) {
      std::fflush(stdout);
      std::fprintf(stderr, "replay: %s gave %d, expected %d\n", input.c_str(), fuzzResult, expected);
      ++mismatches;
    }
  }
  std::fflush(stdout);
  std::fprintf(stderr, "replay: %zu input(s), %d mismatch(es)\n", inputs.size(), mismatches);
  return mismatches == 0 ? 0 : 1;
}
