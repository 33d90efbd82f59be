/* Listing the inputs, naming their outputs and refusing shared names. */
#include "input_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "convert.h"
#include "image_probe.h"
#include "lvgl_script_rules.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

/* The row the name's last extension gives, null for any other name (a name
   that is only an extension, ".png", has none). */
const InputFormat* formatOfName(const fs::path& name) {
  std::string extension = name.extension().string();
  // Lower case lets "LOGO.PNG" find the ".png" row. The lambda takes unsigned char because
  // std::tolower is undefined for negative values, which bytes above 0x7F can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return findConvertInput(extension);
}

/* Absolute and lexically normal, for comparing places. */
fs::path placeOf(const fs::path& path) {
  std::error_code error;
  // weakly_canonical resolves links in the part of the path that exists and keeps the rest as
  // spelled, so an output that has yet to be written gets a place too.
  const fs::path absolute = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path).lexically_normal() : absolute;
}

/* True when path is root or lies below it. */
bool isWithin(const fs::path& path, const fs::path& root) {
  // The comparison goes by whole components: against "/a", "/a/b" gives "b" and "/a" itself gives
  // ".", both within, while "/ab" gives "../ab" and is not. An empty result means no relative path
  // exists, as between an absolute and a relative one.
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

/* named: the row of the file's suffix. */
InputFile fileAt(const fs::path& path, const fs::path& relative, const InputFormat& named,
                 const ConvertOptions& options) {
  InputFile file;
  std::error_code error;
  file.size = fs::file_size(path, error);
  // On an error file_size returns the largest value of its type, which would swamp any sum of
  // sizes, so the size counts as 0.
  if (error) file.size = 0;
  file.path = path.string();
  file.relative = relative.generic_string();
  // Only the last extension goes: "ui/logo.v2.png" gives "ui/logo.v2", or "logo.v2" when flat.
  // Flat stems from different directories can therefore coincide; refuseShared catches that later.
  file.stem = relative.parent_path().empty() || options.naming == Naming::kLvglScriptFlat
                  ? relative.stem().string()
                  : (relative.parent_path() / relative.stem()).generic_string();
  const InputFormat* content = probeInputFormat(path.c_str());
  // The content decides only if it is recognised and its row can be converted; otherwise the
  // suffix's row stays. The rows are compared by address below, so the notice appears only when
  // the content won.
  file.format = content != nullptr && content->convert ? content : &named;
  if (file.format != &named) {
    file.notice = std::string(content->name) + " content under a " + path.extension().string() + " name; read as " +
                  content->name;
  }
  if (options.naming != Naming::kConvert) {
    // The name comes from the file name alone, so neither the directory nor the symbol prefix
    // enters it.
    file.symbol = lvgl::script::cNameOf(relative.stem().string() + ".c");
    return file;
  }
  file.symbol = options.symbolPrefix;
  // The test against 0x80 keeps the result ASCII whatever the locale's isalnum says. Each byte is
  // replaced on its own, so a two-byte UTF-8 letter becomes two underscores.
  for (unsigned char c : file.stem) file.symbol += std::isalnum(c) != 0 && c < 0x80 ? static_cast<char>(c) : '_';
  // A C name cannot start with a digit. With an empty prefix "9patch" becomes "_9patch"; the
  // default prefix never gets here.
  if (std::isdigit(static_cast<unsigned char>(file.symbol[0]))) file.symbol.insert(0, "_");
  return file;
}

// A refused entry has no format, stem or symbol, so later passes must test refusal before they use
// those.
InputFile refused(const fs::path& path, std::string cause, bool skipped = false) {
  InputFile file;
  file.path = path.string();
  file.refusal = std::move(cause);
  file.skipped = skipped;
  return file;
}

/* Empty when this process may access path for mode (R_OK, X_OK), else
   why not. */
std::string accessRefusal(const fs::path& path, int mode, const char* what) {
  // AT_EACCESS asks for the effective user and group, the ones that opening the file goes by,
  // where plain access() would ask for the real ones.
  if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return {};
  return std::string(what) + ": " + std::strerror(errno);
}

/* Every image below directory, sorted by relative path. Hidden entries
   (names beginning with ".") are left out, and linked directories are not
   entered, so a walk cannot loop. A directory that cannot be listed or
   searched, an entry that cannot be looked at and an image that cannot be
   read are failures with their cause, so that nothing goes missing
   silently. */
void listDirectory(const fs::path& directory, const fs::path& root, const ConvertOptions& options,
                   std::vector<InputFile>& files) {
  // This directory's entries are gathered apart so that the sort below leaves the files of earlier
  // inputs in their place.
  std::vector<InputFile> found;
  const auto fail = [&](const fs::path& path, std::string cause) {
    InputFile failed = refused(path, std::move(cause));
    failed.relative = path.lexically_relative(root).generic_string();
    found.push_back(std::move(failed));
  };
  // A stack of directories takes the place of recursion. The order of visits does not matter,
  // because the result is sorted.
  std::vector<fs::path> pending = {directory};
  while (!pending.empty()) {
    const fs::path current = pending.back();
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator entries(current, error);
    // Read permission lets a directory be listed, but reaching its entries needs search permission
    // too. Testing that here gives one failure for the directory instead of one for each entry.
    std::string refusal = error ? "cannot list the directory: " + error.message()
                                : accessRefusal(current, X_OK, "cannot search the directory");
    // A failing increment sets error and turns the iterator into the end iterator, so the loop
    // stops as if finished; the check after it tells the two apart.
    for (; refusal.empty() && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      const fs::path& path = entry.path();
      if (path.filename().string().starts_with('.')) continue;
      std::error_code statusError;
      // symlink_status looks at the link itself, so a link to a directory is not pushed as one. If
      // its name has an image suffix it ends below as "not a regular file".
      const fs::file_status own = entry.symlink_status(statusError);
      if (statusError) {
        fail(path, statusError.message());
        continue;
      }
      if (fs::is_directory(own)) {
        pending.push_back(path);
        continue;
      }
      // Files with other names are passed over here without a record, unlike a file named on the
      // command line, which is reported as skipped.
      const InputFormat* named = formatOfName(path.filename());
      if (named == nullptr) continue;
      const fs::path relative = path.lexically_relative(root);
      // This status follows links, so a link to an image file is converted. A dangling link is let
      // through the error test and is then skipped as not a regular file, which is no failure.
      const fs::file_status target = entry.status(statusError);
      if (statusError && statusError != std::errc::no_such_file_or_directory) {
        fail(path, statusError.message());
        continue;
      }
      if (!fs::is_regular_file(target)) {
        InputFile skipped = refused(path, "not a regular file", true);
        skipped.relative = relative.generic_string();
        found.push_back(std::move(skipped));
        continue;
      }
      const std::string unreadable = accessRefusal(path, R_OK, "cannot be read");
      if (!unreadable.empty()) {
        fail(path, unreadable);
        continue;
      }
      found.push_back(fileAt(path, relative, *named, options));
    }
    // When the listing breaks off midway, the entries found so far stay and the directory itself
    // is added as a failure.
    if (refusal.empty() && error) refusal = "cannot list the directory: " + error.message();
    if (!refusal.empty()) fail(current, refusal);
  }
  // Listing order depends on the file system; sorting makes it repeatable. The order is by bytes,
  // so "B.png" comes before "a.png".
  std::sort(found.begin(), found.end(),
            [](const InputFile& a, const InputFile& b) { return a.relative < b.relative; });
  files.insert(files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

/* Refuses every file of a group that shares a key, naming the others. */
template <typename KeyOf>
void refuseShared(std::vector<InputFile>& files, KeyOf keyOf, const char* what) {
  std::map<std::string, std::vector<size_t>> owners;
  for (size_t i = 0; i < files.size(); ++i) {
    // Files refused already write nothing, so they take no name from the others. All groups are
    // complete before the first refusal is set, which is why every member of a group gets one.
    if (files[i].refusal.empty()) owners[keyOf(files[i])].push_back(i);
  }
  for (const auto& [key, group] : owners) {
    if (group.size() < 2) continue;
    for (size_t i : group) {
      std::vector<std::string> others;
      for (size_t j : group) {
        if (j != i) others.push_back(files[j].path);
      }
      files[i].refusal = std::string("shares its ") + what + " \"" + key + "\" with " +
                         joinList(others, ", ", " and ") + "; neither is written";
    }
  }
}

}  // namespace

std::vector<std::string> inputFormatNames() {
  std::vector<std::string> names;
  for (const InputFormat& row : kInputFormats) {
    if (row.convert) names.emplace_back(row.name);
  }
  return names;
}

std::vector<std::string> inputSuffixes() {
  std::vector<std::string> suffixes;
  for (const InputFormat& row : kInputFormats) {
    for (const char* suffix : row.suffixes) {
      // Unused places in a row's suffix list are null and are passed over.
      if (row.convert && suffix != nullptr) suffixes.emplace_back(suffix);
    }
  }
  return suffixes;
}

std::string joinList(const std::vector<std::string>& items, const char* separator, const char* last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last separator goes before the final item: three items give "a, b and c", two give "a
    // and b", and a single item stands alone.
    if (i > 0) text += i + 1 == items.size() ? last : separator;
    text += items[i];
  }
  return text;
}

std::string outputStem(const std::string& stem, OutputKind kind) {
  if (kind != OutputKind::kC) return stem;
  const size_t name = stem.rfind('/') + 1; /* 0 without a directory */
  // Only the file name is respelled; the directory part stays: "ui/dq\"uote" gives "ui/dq%22uote".
  return stem.substr(0, name) + core::includeSafeName(std::string_view(stem).substr(name));
}

std::vector<std::string> outputNames(const std::string& stem, OutputKind kind) {
  // The stem is respelled here, so callers pass InputFile::stem as it is.
  const std::string named = outputStem(stem, kind);
  switch (kind) {
    case OutputKind::kC: return {named + ".c", named + ".h"};
    case OutputKind::kBin: return {named + ".bin", named + ".info.bin"};
    case OutputKind::kBmp: return {named + ".bmp"};
    case OutputKind::kLvgl: return {named + ".c"};
    case OutputKind::kLvglBin: return {named + ".bin"};
    case OutputKind::kLvglPng: return {named + ".png"};
  }
  return {};
}

// Works in passes whose order matters: list every input, drop repeats, check each output against
// the inputs, then look for shared names. The output check needs the places of all inputs, and a
// repeat left in would clash with itself.
InputSet gatherInputs(const ConvertOptions& options) {
  InputSet set;
  const fs::path output = placeOf(options.outputDirectory);
  std::optional<fs::path> base;
  if (options.relativeTo) base = placeOf(*options.relativeTo);
  std::set<fs::path> inputPlaces;
  std::vector<fs::path> inputDirectories;

  for (const std::string& input : options.inputs) {
    const fs::path path = input;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
      set.files.push_back(refused(path, error ? error.message() : "no such file or directory"));
      continue;
    }
    const fs::path place = placeOf(path);
    // With base "/p", the file "/p/ui/a.png" becomes "ui/a.png"; a file outside the base keeps
    // just its file name, and a directory outside it is its own root.
    const bool underBase = base && isWithin(place, *base) && place != *base;
    if (fs::is_directory(status)) {
      const fs::path root = underBase ? *base : place;
      /* Listed by their places, so that the relative paths hold whatever
         the spelling of the input. */
      inputDirectories.push_back(place);
      const size_t first = set.files.size();
      listDirectory(place, root, options, set.files);
      for (size_t i = first; i < set.files.size(); ++i) {
        /* The directory itself, when it is refused, by the name given. */
        const fs::path below = fs::path(set.files[i].path).lexically_relative(place);
        // Turns the listed place back into the user's spelling: for input "art" at "/w/art", the
        // file "/w/art/ui/a.png" becomes "art/ui/a.png". Refused and skipped entries are recorded
        // as input places too, so no output may replace them.
        set.files[i].path = (below == "." ? path : path / below).lexically_normal().string();
        inputPlaces.insert(placeOf(set.files[i].path));
      }
      continue;
    }
    const InputFormat* named = formatOfName(path.filename());
    if (named == nullptr) {
      set.files.push_back(refused(path, "not a " + joinList(inputSuffixes(), ", ", " or ") + " file", true));
      continue;
    }
    if (!fs::is_regular_file(status)) {
      set.files.push_back(refused(path, "not a regular file", true));
      continue;
    }
    const std::string unreadable = accessRefusal(path, R_OK, "cannot be read");
    if (!unreadable.empty()) {
      set.files.push_back(refused(path, unreadable));
      continue;
    }
    const fs::path relative = underBase ? place.lexically_relative(*base) : path.filename();
    set.files.push_back(fileAt(path, relative, *named, options));
    inputPlaces.insert(place);
  }

  /* The same file named twice is converted once. */
  std::set<std::pair<std::string, std::string>> seen;
  // The first of equal entries stays, and refused ones are all kept so that each is reported. The
  // relative path is part of the key: one file reached as "a.png" and as "ui/a.png" has two
  // different outputs and is converted for both.
  std::erase_if(set.files, [&seen](const InputFile& file) {
    return file.refusal.empty() && !seen.insert({placeOf(file.path).string(), file.relative}).second;
  });

  /* Outputs are named to the user below -o as given. */
  const fs::path given = options.outputDirectory;
  for (InputFile& file : set.files) {
    if (!file.refusal.empty()) continue;
    for (const std::string& name : outputNames(file.stem, options.kind)) {
      // The limit counts bytes of one path component, extension included. Where it is 255, a stem
      // of 247 bytes fits with ".bin" (251) but not with ".info.bin" (256), so each output is
      // tested.
      const size_t nameBytes = fs::path(name).filename().string().size();
      if (nameBytes > NAME_MAX) {
        file.refusal = "its output " + (given / name).string() + " would have a file name of " +
                       std::to_string(nameBytes) + " bytes; at most " + std::to_string(NAME_MAX) +
                       " fit: use a shorter name";
        break;
      }
      // Resolving the target finds an input even when the output directory reaches it through a
      // link. Converting "a.bmp" to BMP in its own directory is one such clash.
      const fs::path target = placeOf(output / name);
      if (inputPlaces.contains(target)) {
        file.refusal = "its output " + (given / name).string() + " would replace an input";
      }
      for (const fs::path& directory : inputDirectories) {
        // An output directory may contain an input directory; only a target that lands inside one
        // is refused. This cause replaces the one about replacing an input when both apply.
        if (isWithin(target, directory)) {
          file.refusal = "its output " + (given / name).string() + " would be written into an input directory";
        }
      }
    }
  }
  // Inputs that differ only in suffix clash here: "a.png" and "a.jpeg" both give "a".
  refuseShared(set.files, [&options](const InputFile& file) { return outputStem(file.stem, options.kind); },
               "output name");
  // Different output names can still give one C name: "a-b.png" and "a_b.png" both become
  // "img_a_b". Files refused by the pass above no longer count.
  if (namesSymbols(options.kind)) {
    refuseShared(set.files, [](const InputFile& file) { return file.symbol; }, "C name");
  }
  return set;
}

}  // namespace cli
