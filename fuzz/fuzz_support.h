/* Shared by the fuzz targets: a scratch directory for inputs that the code
   under test reads by name, a reader that splits the fuzz input into small
   parameters and a payload, and the result the last input gave (the replay
   main compares it with the code a regression file must give). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

/* The principal result code of the last input (e.g. readBmpImage's). */
extern int fuzzResult;

/* A directory private to this process, removed at exit: on /dev/shm when it
   exists, so that writing an input per execution stays cheap. */
const std::string& scratchDirectory();

/* Writes bytes to scratchDirectory()/name and returns the path. */
std::string writeScratchFile(const char* name, const uint8_t* data, size_t size);

/* Consumes the fuzz input from the front; past its end every value is 0. */
struct FuzzInput {
  const uint8_t* data;
  size_t size;

  uint8_t byte();
  uint16_t le16();
  uint32_t le32();
};

/* Stops the process with a message on stderr: a broken invariant is a finding
   just like a sanitizer report. */
[[noreturn]] void fuzzFail(const char* what, long long got, long long expected);

#define FUZZ_CHECK_EQ(got, expected)                                                       \
  do {                                                                                     \
    const long long fuzzGot_ = static_cast<long long>(got);                                \
    const long long fuzzWant_ = static_cast<long long>(expected);                          \
    if (fuzzGot_ != fuzzWant_) fuzzFail(#got " == " #expected, fuzzGot_, fuzzWant_);       \
  } while (0)

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) fuzzFail(#condition, 0, 1);                                          \
  } while (0)
