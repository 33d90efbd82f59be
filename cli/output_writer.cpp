/* Output files of one input: directories, temporary files, renames. */
#include "output_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "output_file.h"

namespace cli {

bool writeOutputs(const std::string& outputDirectory, const ConvertedFile& converted, uint64_t& bytesWritten,
                  std::string& cause) {
  namespace fs = std::filesystem;
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const OutputBytes& output : converted.outputs) {
    const fs::path target = fs::path(outputDirectory) / output.name;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
      cause = target.parent_path().string() + ": " + error.message();
      return false;
    }
    auto& file = files.emplace_back(std::make_unique<OutputFile>());
    if (!file->open(target.string())) {
      cause = target.string() + ": " + file->cause();
      return false;
    }
    if (!output.bytes.empty() && std::fwrite(output.bytes.data(), 1, output.bytes.size(), file->stream()) != output.bytes.size()) {
      cause = target.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  for (auto& file : files) {
    if (!file->commit()) {
      cause = file->target() + ": " + file->cause();
      return false;
    }
  }
  for (const OutputBytes& output : converted.outputs) bytesWritten += output.bytes.size();
  return true;
}

}  // namespace cli
