/* Where the run writes against where it reads. */
#include "run_paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace cli {
namespace {

namespace fs = std::filesystem;

/* Absolute, links resolved as far as the path exists, lexically normal. */
fs::path placeOf(const fs::path& path) {
  // The parts of the path that exist are resolved through the file system and the rest is
  // appended, so an output directory that is still to be created can be compared too.
  std::error_code error;
  const fs::path place = fs::weakly_canonical(path, error);
  // When resolving fails, on a loop of links for instance, the path is still made absolute, but
  // its links stay unfollowed.
  return error ? fs::absolute(path).lexically_normal() : place;
}

/* True when path lies strictly below root. */
bool isBelow(const fs::path& path, const fs::path& root) {
  // Compares whole components: against root /a/b, /a/b/c gives "c" (below), /a/bc gives "../bc"
  // (outside), and /a/b itself gives ".". Paths without a common root give an empty result.
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

struct Written {
  const char* option;
  // Refers to the string in the options, so an entry must not outlive them.
  const std::string& path;
  bool directory;
  fs::path place;
};

std::string named(const Written& written) { return std::string(written.option) + " " + written.path; }

}  // namespace

std::string checkRunPaths(const ConvertOptions& options, const InputSet& inputs) {
  std::vector<Written> written;
  const auto add = [&](const char* option, const std::string& path, bool directory) {
    if (!path.empty()) written.push_back({option, path, directory, placeOf(path)});
  };
  add("-o", options.outputDirectory, true);
  add("--preview", options.previewDirectory, true);
  add("--report", options.reportFile, false);
  add("--manifest", options.manifestFile, false);

  for (const std::string& input : options.inputs) {
    std::error_code error;
    const bool inputDirectory = fs::is_directory(input, error);
    // An input that cannot be found has no place to protect and is passed over here without an
    // error.
    if (!fs::exists(input, error)) continue;
    const fs::path inputPlace = placeOf(input);
    const std::string what = std::string(inputDirectory ? "the input directory " : "the input file ") + input;
    for (const Written& each : written) {
      if (each.place == inputPlace) return named(each) + " is " + what + "; choose a path outside every input";
      // Only this direction is refused: an output directory may hold an input, as with -o art and
      // the input art/logo.bmp.
      if (inputDirectory && isBelow(each.place, inputPlace)) {
        return named(each) + " lies inside " + what + "; choose a path outside every input";
      }
    }
  }
  /* A preview is named after its input's stem: one beside its input would
     replace a PNG input. */
  if (!options.previewDirectory.empty()) {
    const fs::path previews = placeOf(options.previewDirectory);
    for (const InputFile& file : inputs.files) {
      if (!file.refusal.empty()) continue;
      // With --preview art, the input art/logo.png clashes with its own preview art/logo.png,
      // while art/logo.bmp does not.
      if (placeOf(previews / (file.stem + ".png")) == placeOf(file.path)) {
        return "--preview " + options.previewDirectory + " would replace the input " + file.path +
               " with its preview; choose a path outside every input";
      }
    }
  }
  for (size_t i = 0; i < written.size(); ++i) {
    // Runs over ordered pairs because lying inside is one-sided: a in b and b in a are separate
    // cases. Equality is symmetric, so i < j tests it once per pair.
    for (size_t j = 0; j < written.size(); ++j) {
      if (i == j) continue;
      const Written& a = written[i];
      const Written& b = written[j];
      if (i < j && a.place == b.place) {
        return named(a) + " and " + named(b) + " are the same " + (a.directory && b.directory ? "directory" : "path") +
               "; each needs its own";
      }
      if (b.directory && isBelow(a.place, b.place)) {
        return named(a) + " lies inside " + named(b) + "; give each a place of its own";
      }
    }
  }
  return {};
}

}  // namespace cli
