/* The modern interface's first arguments and the program's help. */
#include "program_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert_command.h"
#include "lvgl_command.h"

namespace cli {
namespace {

// Maps the program's first argument to the function that serves it, and prints the program's own
// help and version. Both public functions look the word up in the same table, so a word is
// accepted exactly when there is something to run for it. The two printers are declared ahead of
// the table because it holds their addresses. Their text goes through one helper, which turns a
// failed write into exit status 1.
int printHelp(int, char**);
int printVersion(int, char**);

struct Entry {
  const char* first;
  int (*run)(int argc, char** argv);
};
constexpr Entry kEntries[] = {
    {"convert", runConvertCommand},
    {"lvgl", runLvglCommand},
    {"--help", printHelp},
    {"-h", printHelp},
    {"--version", printVersion},
};

constexpr const char* kHelp =
    "Pixorant converts images into the pixel formats display controllers read,\n"
    "as C source, raw data or preview bitmaps.\n"
    "\n"
    "Usage:\n"
    "  pixorant convert [OPTIONS] INPUT...  Convert images and directories of them;\n"
    "                                       pixorant convert --help lists the options\n"
    "  pixorant lvgl [OPTIONS] INPUT...     LVGL images as LVGL's converter LVGLImage.py\n"
    "                                       writes them, with its options; pixorant lvgl\n"
    "                                       --help lists them\n"
    "  pixorant                             Open the dialog\n"
    "  pixorant FORMAT DIR ...              The 8-argument batch command; pixorant\n"
    "                                       with a wrong argument count prints its usage\n"
    "  pixorant -h, --help                  Print this help\n"
    "  pixorant --version                   Print the version\n"
    "\n"
    "The manual page pixorant(1) describes every option and output.\n";

/* 0 once text is on stdout; 1 after a line on stderr when it cannot be written. */
int printed(const std::string& text) {
  // Cleared so that a value found after a failure comes from this write and not from an earlier
  // call.
  errno = 0;
  // fputs may only fill the buffer; a full disk or closed pipe can show up as late as the flush,
  // so both are tested.
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "pixorant: standard output: %s\n", errno != 0 ? std::strerror(errno) : "write error");
  return 1;
}

int printHelp(int, char**) { return printed(kHelp); }
int printVersion(int, char**) { return printed(std::string("pixorant ") + PIXORANT_VERSION + "\n"); }

// The whole word must match, case included: "Convert" finds nothing. The pointer leads into the
// constant table and stays valid.
const Entry* entryOf(const char* first) {
  for (const Entry& entry : kEntries) {
    if (std::strcmp(first, entry.first) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace
}  // namespace cli

bool selectsModernInterface(const char* first) { return cli::entryOf(first) != nullptr; }

// argv starts at the selecting word, not at the program's name, and is passed on unchanged, so a
// command finds its own name in argv[0]. A word outside the table gives 2.
int runModernInterface(int argc, char** argv) {
  const cli::Entry* entry = cli::entryOf(argv[0]);
  return entry != nullptr ? entry->run(argc, argv) : 2;
}
