/* Output trees and the output files of one input. */
#include "output_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sha256.h"

namespace cli {
namespace {

/* An OutputFile's failure with its cause led by the output's path. */
Result named(Result result) {
  // An OutputFile's cause does not begin with the path, so it is added here. Results from enter()
  // are passed on without this step.
  result.cause = result.file + ": " + result.cause;
  return result;
}

/* A failed write or flush of output, as errno tells it. */
Result writeFailure(const OutputFile& output) {
  // The C library does not clear errno on success, so callers set it to 0 before the write or
  // flush; otherwise an old error could be named as the cause.
  return failure(kResultFileError, output.target(),
                 output.target() + ": " + (errno != 0 ? std::strerror(errno) : "write failed"));
}

}  // namespace

Result OutputTree::enter(const std::string& relative, UniqueFd& directory) {
  // The caller's handle is emptied first, so a failure cannot leave it on a directory from an
  // earlier call.
  directory = UniqueFd();
  {
    const std::lock_guard lock(mutex_);
    if (!opened_) {
      rootOpened_ = openOutputRoot(root_, rootFd_);
      // This is set even when opening failed: the root is tried once per run, and every later call
      // returns the same rootOpened_.
      opened_ = true;
    }
  }
  if (!rootFd_) return rootOpened_;
  Result result = enterDirectory(rootFd_, root_, relative, directory);
  if (!result.ok()) return result;
  bool first;
  {
    const std::lock_guard lock(mutex_);
    // insert() reports true to just one caller per directory, so only one worker does the cleaning
    // below.
    first = cleaned_.insert(relative).second;
  }
  /* Outside the lock: the run's own temporaries there carry its process id
     and are passed over, so other workers need not wait. */
  if (first) removeStaleTemporaries(directory);
  return result;
}

Result OutputSet::open(const std::string& name, FILE*& stream) {
  stream = nullptr;
  const std::filesystem::path relative(name);
  // The file and its name are added together before anything can fail, so files_[i] and names_[i]
  // stay a pair. A failed open() leaves its entry behind, and commit() walks every entry, so the
  // set should then be dropped.
  auto& file = files_.emplace_back(std::make_unique<OutputFile>());
  names_.push_back(name);
  UniqueFd directory;
  // "ui/logo.c" enters "ui" and creates "logo.c" there; a bare "logo.c" has an empty parent, which
  // is the root.
  Result result = tree_.enter(relative.parent_path().string(), directory);
  if (!result.ok()) return result;
  result = file->open(directory, relative.filename().string(), (std::filesystem::path(tree_.root()) / name).string());
  if (!result.ok()) return named(result);
  file->keepWhenUnchanged();
  stream = file->stream();
  return result;
}

Result OutputSet::writeWhole(const std::string& name, std::span<const uint8_t> bytes) {
  FILE* stream = nullptr;
  const Result result = open(name, stream);
  if (!result.ok()) return result;
  errno = 0;
  // Empty content skips fwrite and still leaves an empty output. The stream buffers, so a write
  // error may show only at the flush in commit().
  if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()) return result;
  return writeFailure(*files_.back());
}

Result OutputSet::commit(uint64_t& bytesWritten, std::vector<OutputRecord>* records, bool hash) {
  uint64_t bytes = 0;
  std::vector<OutputRecord> made;
  for (size_t i = 0; i < files_.size(); ++i) {
    OutputFile& file = *files_[i];
    errno = 0;
    const long size = std::fflush(file.stream()) == 0 ? std::ftell(file.stream()) : -1;
    if (size < 0) return writeFailure(file);
    bytes += static_cast<uint64_t>(size);
    OutputRecord& record = made.emplace_back(OutputRecord{names_[i], static_cast<uint64_t>(size), {}});
    // Hashing follows the flush, since it reads the file back, and precedes the renames, so a
    // failure here puts no output in place.
    if (hash) {
      WrittenBytes written;
      const Result mapped = written.map(file);
      if (!mapped.ok()) {
        return failure(mapped.code, file.target(), file.target() + ": cannot be read back: " + mapped.cause);
      }
      record.sha256 = sha256Hex(written.bytes());
    }
  }
  std::vector<OutputFile*> order;
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) order.push_back(file->get());
  const Result committed = commitTogether(order);
  if (!committed.ok()) return named(committed);
  // The caller's total and records change only after every rename succeeded.
  bytesWritten += bytes;
  if (records != nullptr) records->insert(records->end(), made.begin(), made.end());
  return committed;
}

}  // namespace cli
