/* Directory walk: listing, name order, extension test, recursion. */
#include "walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch_text.h"
#include "run_entry.h"
#include "command_line.h"
#include "paths.h"
#include "pipeline.h"
#include "simple_rle.h"

namespace {

constexpr size_t kPatternCapacity = sizeof(WalkPosition::searchPattern);

enum class EntryKind { kFile, kDirectory };

struct Entry {
  std::string name;
  EntryKind kind;
};

/* Where the walk stands: the directory in hand (the job's directory points
   here) and the pattern its subdirectory gets, the depth limit, and the
   first failure a level below depth 0 reported. */
struct WalkState {
  char currentDirectory[1040] = {};
  char childPattern[1040] = {};
  uint32_t nestLimit = 0;
  int firstNestedFailure = kResultOk;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

/* Symbolic links count as files only when they lead to a regular file;
   linked directories are not descended into, so the walk cannot loop.
   Devices, pipes and sockets are left alone. */
bool classify(const std::string& directory, const dirent& entry, EntryKind& kind) {
  if (entry.d_type == DT_DIR) {
    kind = EntryKind::kDirectory;
    return true;
  }
  if (entry.d_type == DT_REG) {
    kind = EntryKind::kFile;
    return true;
  }
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  const std::string path = directory + "/" + entry.d_name;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) {
    kind = EntryKind::kDirectory;
    return true;
  }
  if (S_ISLNK(status.st_mode) && stat(path.c_str(), &status) != 0) return false;
  kind = EntryKind::kFile;
  return S_ISREG(status.st_mode);
}

/* The whole listing, sorted by name ignoring letter case, ties by bytes. */
int listDirectory(const char* directory, std::vector<Entry>& entries) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory));
  if (!dir) {
    printCause(directory, std::strerror(errno));
    return kMsgCannotOpenInput;
  }
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    EntryKind kind;
    if (classify(directory, *entry, kind)) entries.push_back({entry->d_name, kind});
    errno = 0;
  }
  if (errno != 0) {
    printCause(directory, std::strerror(errno));
    return kMsgCannotOpenInput;
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int folded = compareIgnoringCase(a.name.c_str(), b.name.c_str());
    return folded != 0 ? folded < 0 : std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  return kResultOk;
}

int walkDirectory(ConversionJob& job, WalkState& walk, int depth);

/* Walks the subdirectory name of currentDirectory; currentDirectory and
   searchPattern are this level's again when it returns. */
int descend(ConversionJob& job, WalkState& walk, int depth, const std::string& name) {
  char* current = walk.currentDirectory;
  std::string path = current;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  if (path.size() >= sizeof walk.currentDirectory) {
    printCause(path.c_str(), "the directory's path is too long");
    return kResultTextTooLong;
  }
  copyBounded(current, sizeof walk.currentDirectory, path.c_str());
  int result = joinPath(walk.childPattern, sizeof walk.childPattern, current, "*.*");
  if (result != kResultOk) printCause(current, "the directory's path is too long");
  if (result == kResultOk) {
    const std::string pattern = job.position.searchPattern;
    const int nested = walkDirectory(job, walk, depth + 1);
    if (nested != kResultOk && walk.firstNestedFailure == kResultOk) walk.firstNestedFailure = nested;
    copyBounded(job.position.searchPattern, kPatternCapacity, pattern.c_str());
  }
  dropLastComponent(current);
  return result;
}

int handleEntries(ConversionJob& job, WalkState& walk, int depth,
                  const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    if (entry.kind == EntryKind::kDirectory) {
      if (static_cast<uint32_t>(depth) >= walk.nestLimit) continue;
      const int result = descend(job, walk, depth, entry.name);
      if (result != kResultOk) return result;
      continue;
    }
    int32_t baseNameLength = 0;
    if (!takesExtension(lastComponent(entry.name.c_str()), job.options.input->batchSuffix, baseNameLength)) {
      /* A file named on its own that is not of the input kind is no success. */
      if (job.position.searchPattern[0] != '\0') continue;
      const std::string cause = std::string("not a ") + job.options.input->batchSuffix + " file";
      printCause(entry.name.c_str(), cause.c_str());
      return kResultRefused;
    }
    job.position.fileName = entry.name.c_str();
    job.position.baseNameLength = baseNameLength;
    const int result = convertFile(job);
    if (result != kResultOk) return result;
    /* Status lines that cannot be written would hide what the run did. */
    if (std::ferror(stdout)) {
      printCause("standard output", "the status lines cannot be written");
      return kResultFileError;
    }
  }
  return kResultOk;
}

int walkLevel(ConversionJob& job, WalkState& walk, int depth) {
  job.position.srleState = {};

  const bool single = isPlainFile(job.options.inputRoot.c_str());
  int result = kResultOk;
  if (depth == 0) {
    copyBounded(walk.currentDirectory, sizeof walk.currentDirectory, job.options.inputRoot.c_str());
    job.position.searchPattern[0] = '\0';
    if (!single) result = joinPath(job.position.searchPattern, kPatternCapacity, job.options.inputRoot.c_str(), "*.*");
  } else {
    result = copyBounded(job.position.searchPattern, kPatternCapacity, walk.childPattern);
  }
  if (result != kResultOk) {
    printCause(walk.currentDirectory, "the directory's path is too long");
    return result;
  }

  std::vector<Entry> entries;
  if (single) {
    copyBounded(walk.currentDirectory, sizeof walk.currentDirectory, ".");
    entries.push_back({job.options.inputRoot, EntryKind::kFile});
  } else {
    result = listDirectory(walk.currentDirectory, entries);
    if (result != kResultOk) return result;
  }
  return handleEntries(job, walk, depth, entries);
}

/* One level and its result line. */
int walkDirectory(ConversionJob& job, WalkState& walk, int depth) {
  const int result = walkLevel(job, walk, depth);
  printMessage(result);
  return result;
}

}  // namespace

bool takesExtension(const char* name, const char* wanted, int32_t& baseNameLength) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr || compareIgnoringCase(dot, wanted, std::strlen(wanted)) != 0) return false;
  baseNameLength = static_cast<int32_t>(dot - name);
  return true;
}

int walkInput(ConversionJob& job, uint32_t nestLimit) {
  WalkState walk;
  walk.nestLimit = nestLimit;
  job.position.directory = walk.currentDirectory;
  const int result = walkDirectory(job, walk, 0);
  return result != kResultOk ? result : walk.firstNestedFailure;
}
