/* Starting pixorant-dialog in the program's place. */
#include "dialog_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

int startDialogProgram(const char* programName) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The link names the running binary itself, so the dialog is found relative to it whatever
  // argv[0], PATH or the current directory say.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "pixorant: cannot start the dialog: /proc/self/exe: %s\n", error.message().c_str());
    return 1;
  }
  const std::string dialog = (self.parent_path() / PIXORANT_DIALOG_PATH).lexically_normal().string();
  // The argument array must end in a null pointer; execv takes non-const strings, hence the cast.
  char* arguments[] = {const_cast<char*>(programName != nullptr ? programName : "pixorant"), nullptr};
  // A successful execv never returns, so everything below is the failure path.
  execv(dialog.c_str(), arguments);
  // Saved at once, because the calls that build the message may change errno.
  const int failure = errno;
  std::fprintf(stderr, "pixorant: cannot start the dialog program %s: %s%s\n", dialog.c_str(), std::strerror(failure),
               failure == ENOENT ? "; it comes with the package pixorant-dialog, and pixorant convert converts "
                                 "from the command line (pixorant --help)"
                               : "");
  return 1;
}
