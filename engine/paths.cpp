/* Path texts and the output directory beside an input directory. */
#include "paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"
#include "messages.h"

int joinPath(char* buffer, size_t capacity, const char* directory, const char* name) {
  const size_t length = std::strlen(directory);
  // An empty directory still gets the separator, so "" and "a" give "/a", while "in/" and "a" give
  // "in/a".
  const char* separator = length > 0 && directory[length - 1] == '/' ? "" : "/";
  return formatBounded(buffer, capacity, "%s%s%s", directory, separator, name);
}

const char* lastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void dropLastComponent(char* path) {
  // "/in/sub" becomes "/in". After descend appended "sub" to "in/", the result is "in" without its
  // slash, and the next descend puts one back.
  for (size_t i = std::strlen(path); i > 1; --i) {
    const char cleared = path[i - 1];
    path[i - 1] = '\0';
    if (cleared == '/') return;
  }
}

bool isPlainFile(const char* path) {
  struct stat status;
  // stat follows links, so a link to a directory gives false and a dangling link fails the call.
  return stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

int makeOutputDirectory(char* pattern, size_t capacity) {
  std::string directory = pattern;
  const size_t lastSlash = directory.rfind('/');
  if (lastSlash == std::string::npos) return -1; /* no listing pattern: single-file mode */
  directory.erase(lastSlash);
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();

  std::string name = lastComponent(directory.c_str());
  if (name == "." || name == ".." || directory.empty()) {
    char resolved[PATH_MAX];
    if (realpath(directory.empty() ? "/" : directory.c_str(), resolved) == nullptr) return -1;
    directory = resolved;
    name = lastComponent(resolved);
  }
  if (name.empty()) return -1; /* the file-system root */

  // The parent keeps its closing slash: "/data/in" gives "/data/" and then "/data/converted_in",
  // while a bare "in" gives "converted_in".
  const std::string parent = directory.substr(0, directory.size() - name.size());
  const std::string output = parent + "converted_" + name;
  // The equal case is refused too, because the terminating null needs a byte. Testing before mkdir
  // means a path that does not fit creates nothing.
  if (output.size() >= capacity) return -1;
  mkdir(output.c_str(), 0777);
  copyBounded(pattern, capacity, output.c_str());
  return 0;
}
