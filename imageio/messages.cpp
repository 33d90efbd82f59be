/* The message table and its printer. */
#include "messages.h"

#include <cstdio>

namespace {

constexpr int kFirstMessage = kMsgNoError;
constexpr const char* kMessageTexts[] = {
    "No error",
    "General error",
    "Unsupported image format",
    "Illegal option selected: converted format",
    "Couldn't open input file or directory",
    "Couldn't create output file",
    "Fail to allocate memory",
    "Unsupport color format",
    "Not supported convert format",
    "Couldn't create alpha channel file",
    "Couldn't create image output file",
    "Couldn't create list file",
    "Couldn't set endianness mode",
    "Cannot read file stream",
    "Cannot support compressed image",
    "BITMAPFILEHEADER::bfSize is small",
    "YUV must even X and Width",
    "Input image width is too big",
};
constexpr int kMessageCount = sizeof(kMessageTexts) / sizeof(kMessageTexts[0]);

}  // namespace

void printMessage(int code) {
  if (code >= kFirstMessage && code < kFirstMessage + kMessageCount) {
    std::printf("Error: %s\n", kMessageTexts[code - kFirstMessage]);
  } else {
    std::printf("Error: %d\n", code);
  }
}

void reportCause(const char* file, const char* cause) {
  std::fflush(stdout);
  std::fprintf(stderr, "pixorant: %s: %s\n", file ? file : "(unknown)", cause ? cause : "unknown error");
}
