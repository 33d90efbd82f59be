/* Output trees and the output files of one input. */
#include "output_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sha256.h"

namespace cli {

UniqueFd OutputTree::enter(const std::string& relative, std::string& cause) {
  {
    const std::lock_guard lock(mutex_);
    if (!opened_) {
      rootFd_ = openOutputRoot(root_, rootCause_);
      opened_ = true;
    }
  }
  if (!rootFd_) {
    cause = rootCause_;
    return UniqueFd();
  }
  UniqueFd directory = enterDirectory(rootFd_, root_, relative, cause);
  if (!directory) return directory;
  bool first;
  {
    const std::lock_guard lock(mutex_);
    first = cleaned_.insert(relative).second;
  }
  /* Outside the lock: the run's own temporaries there carry its process id
     and are passed over, so other workers need not wait. */
  if (first) removeStaleTemporaries(directory);
  return directory;
}

FILE* OutputSet::open(const std::string& name) {
  const std::filesystem::path relative(name);
  auto& file = files_.emplace_back(std::make_unique<OutputFile>());
  names_.push_back(name);
  const UniqueFd directory = tree_.enter(relative.parent_path().string(), cause_);
  if (!directory) return nullptr;
  if (!file->open(directory, relative.filename().string(), (std::filesystem::path(tree_.root()) / name).string())) {
    cause_ = file->target() + ": " + file->cause();
    return nullptr;
  }
  return file->stream();
}

bool OutputSet::writeWhole(const std::string& name, std::span<const uint8_t> bytes) {
  FILE* stream = open(name);
  if (stream == nullptr) return false;
  errno = 0;
  if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()) return true;
  cause_ = files_.back()->target() + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
  return false;
}

bool OutputSet::commit(uint64_t& bytesWritten, std::vector<OutputRecord>* records, bool hash) {
  uint64_t bytes = 0;
  std::vector<OutputRecord> made;
  for (size_t i = 0; i < files_.size(); ++i) {
    OutputFile& file = *files_[i];
    errno = 0;
    const long size = std::fflush(file.stream()) == 0 ? std::ftell(file.stream()) : -1;
    if (size < 0) {
      cause_ = file.target() + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
      return false;
    }
    bytes += static_cast<uint64_t>(size);
    OutputRecord& record = made.emplace_back(OutputRecord{names_[i], static_cast<uint64_t>(size), {}});
    if (hash) {
      const WrittenBytes written(file);
      if (!written.ok()) {
        cause_ = file.target() + ": cannot be read back: " + written.cause();
        return false;
      }
      record.sha256 = sha256Hex(written.bytes());
    }
  }
  std::vector<OutputFile*> order;
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) order.push_back(file->get());
  if (const OutputFile* failed = commitTogether(order)) {
    cause_ = failed->target() + ": " + failed->cause();
    return false;
  }
  bytesWritten += bytes;
  if (records != nullptr) records->insert(records->end(), made.begin(), made.end());
  return true;
}

}  // namespace cli
