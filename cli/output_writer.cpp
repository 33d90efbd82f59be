/* Output files of one input: directories, temporary files, renames. */
#include "output_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sha256.h"

namespace cli {

FILE* OutputSet::open(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path target = fs::path(directory_) / name;
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) {
    cause_ = target.parent_path().string() + ": " + error.message();
    return nullptr;
  }
  // The name is stored right beside the file, before the open can fail, so that files_ and names_
  // keep matching indexes for commit.
  auto& file = files_.emplace_back(std::make_unique<OutputFile>());
  names_.push_back(name);
  if (!file->open(target.string())) {
    cause_ = target.string() + ": " + file->cause();
    return nullptr;
  }
  return file->stream();
}

// Works in two passes: every file is flushed, measured and, if asked, hashed before the first one
// is renamed. A write error in the second output thus also keeps the first from being put in
// place.
bool OutputSet::commit(uint64_t& bytesWritten, std::vector<OutputRecord>* records, bool hash) {
  uint64_t bytes = 0;
  std::vector<OutputRecord> made;
  for (size_t i = 0; i < files_.size(); ++i) {
    OutputFile& file = *files_[i];
    // Cleared so that an error left by an earlier call is not reported as the cause of this one.
    errno = 0;
    const long size = std::fflush(file.stream()) == 0 ? std::ftell(file.stream()) : -1;
    if (size < 0) {
      cause_ = file.target() + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
      return false;
    }
    bytes += static_cast<uint64_t>(size);
    OutputRecord& record = made.emplace_back(OutputRecord{names_[i], static_cast<uint64_t>(size), {}});
    if (hash) {
      // Reading back must come after the flush, or bytes still in the stream's buffer would be
      // missing from the hash.
      const WrittenBytes written(file);
      if (!written.ok()) {
        cause_ = file.target() + ": cannot be read back";
        return false;
      }
      record.sha256 = sha256Hex(written.bytes());
    }
  }
  for (auto& file : files_) {
    if (!file->commit()) {
      cause_ = file->target() + ": " + file->cause();
      return false;
    }
  }
  // The caller's count and records change only after every rename has succeeded, so a failed set
  // adds nothing to them.
  bytesWritten += bytes;
  if (records != nullptr) records->insert(records->end(), made.begin(), made.end());
  return true;
}

}  // namespace cli
