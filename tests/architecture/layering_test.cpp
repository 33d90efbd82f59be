/* The layering table of docs/architecture.md ("Which folder may include
   which") against the code. A row names its folders (`core/`); its second
   cell what they may include besides their own files: a folder (`imageio/`,
   any of its files), a file (`verify/converted_image.h`, that file only),
   either followed by "for `core/planes_view.h`" (only from that file), "all
   of the above" (every folder of the rows above) or nothing of ours.
   Every #include "..." of every .c, .cpp and .h in the table's folders is
   resolved as the compiler finds it (the including file's directory, then
   the folders, whose directories are the include path) and must be allowed;
   so must every link and include directory of the targets those folders
   define (tests/architecture/CMakeLists.txt lists them when the build is
   configured). Each fault names the file and the include, or the target and
   what it links. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

struct Permission {
  std::string path;                 /* "imageio/" (a folder) or "verify/converted_image.h" */
  std::vector<std::string> onlyFor; /* the including files it is limited to; empty: any */
};

struct Layering {
  std::vector<std::string> folders;                       /* in the table's order, "core" */
  std::map<std::string, std::vector<Permission>> permits; /* by folder */
};

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string folderOf(const std::string& path) { return path.substr(0, path.find('/')); }

/* The table that follows the heading line; empty when there is none. */
Layering readTable(const std::string& markdown) {
  Layering layering;
  const size_t heading = markdown.find("Which folder may include which");
  if (heading == std::string::npos) return layering;
  const std::regex quoted("`([^`]*)`");
  const std::regex restriction("\\bfor\\s*$");
  std::istringstream lines(markdown.substr(heading));
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.rfind('|', 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    const size_t split = line.find('|', 1);
    const std::string subjects = line.substr(1, split - 1);
    const std::string allowed = split == std::string::npos ? "" : line.substr(split + 1);
    std::vector<Permission> permissions;
    if (allowed.find("all of the above") != std::string::npos) {
      for (const std::string& folder : layering.folders) permissions.push_back({folder + "/", {}});
    }
    size_t end = 0;
    for (std::sregex_iterator it(allowed.begin(), allowed.end(), quoted), last; it != last; ++it) {
      const std::string path = (*it)[1];
      const std::string before = allowed.substr(end, it->position() - end);
      end = it->position() + it->length();
      if (path.find('/') == std::string::npos) continue; /* `pixorant convert`, `TextTee` */
      if (std::regex_search(before, restriction) && !permissions.empty()) {
        permissions.back().onlyFor.push_back(path);
      } else {
        permissions.push_back({path, {}});
      }
    }
    for (std::sregex_iterator it(subjects.begin(), subjects.end(), quoted), last; it != last; ++it) {
      const std::string folder = (*it)[1];
      if (folder.size() < 2 || folder.back() != '/') continue;
      layering.folders.push_back(folder.substr(0, folder.size() - 1));
      layering.permits[layering.folders.back()] = permissions;
    }
  }
  return layering;
}

bool covers(const Permission& permission, const std::string& target) {
  return permission.path.back() == '/' ? target.rfind(permission.path, 0) == 0 : target == permission.path;
}

bool allowsInclude(const Layering& layering, const std::string& includer, const std::string& target) {
  const std::string from = folderOf(includer);
  if (folderOf(target) == from) return true;
  const auto row = layering.permits.find(from);
  if (row == layering.permits.end()) return false;
  return std::any_of(row->second.begin(), row->second.end(), [&](const Permission& permission) {
    const std::vector<std::string>& only = permission.onlyFor;
    return covers(permission, target) && (only.empty() || std::find(only.begin(), only.end(), includer) != only.end());
  });
}

/* A target needs the other folder's target for any file it may include. */
bool allowsLink(const Layering& layering, const std::string& from, const std::string& to) {
  if (from == to) return true;
  const auto row = layering.permits.find(from);
  if (row == layering.permits.end()) return false;
  return std::any_of(row->second.begin(), row->second.end(),
                     [&](const Permission& permission) { return folderOf(permission.path) == to; });
}

std::vector<std::string> includeFaults(const fs::path& root, const Layering& layering) {
  std::vector<std::string> faults;
  std::vector<std::string> files; /* relative to root, sorted */
  for (const std::string& folder : layering.folders) {
    if (!fs::is_directory(root / folder)) {
      faults.push_back("the table names " + folder + "/, which is not a folder");
      continue;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  const auto known = [&files](const std::string& path) { return std::binary_search(files.begin(), files.end(), path); };
  const std::regex include("^\\s*#\\s*include\\s*\"([^\"]+)\"");
  const std::set<std::string> sources = {".c", ".cpp", ".h"};
  for (const std::string& file : files) {
    if (sources.count(fs::path(file).extension().string()) == 0) continue;
    std::istringstream lines(readText(root / file));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string name = match[1];
      const std::string where = file + ":" + std::to_string(number) + ": #include \"" + name + "\"";
      std::vector<std::string> found;
      const std::string beside = (fs::path(file).parent_path() / name).lexically_normal().generic_string();
      if (known(beside)) {
        found.push_back(beside);
      } else {
        for (const std::string& folder : layering.folders) {
          const std::string candidate = (fs::path(folder) / name).lexically_normal().generic_string();
          if (known(candidate)) found.push_back(candidate);
        }
      }
      if (found.empty()) {
        faults.push_back(where + " names no file of the table's folders");
      } else if (found.size() > 1) {
        faults.push_back(where + " names " + found[0] + " and " + found[1] + ": the include path order decides");
      } else if (!allowsInclude(layering, file, found[0])) {
        faults.push_back(where + " reaches " + found[0] + ", which the table does not let " + folderOf(file) +
                         "/ include");
      }
    }
  }
  return faults;
}

/* Lines "<folder> <target> links|includes <folder> <what>"; targets outside
   the table's folders are not its business. */
std::vector<std::string> targetFaults(const std::string& listing, const Layering& layering) {
  std::vector<std::string> faults;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string folder, target, kind, other, what;
    fields >> folder >> target >> kind >> other >> what;
    if (layering.permits.count(folder) == 0 || allowsLink(layering, folder, other)) continue;
    faults.push_back(target + " (" + folder + "/) " + kind + " " + what + " (" + other +
                     "/), which the table does not let " + folder + "/ include");
  }
  return faults;
}

/* ctest sets it; test discovery runs without it. */
fs::path sourceDir() {
  const char* dir = std::getenv("PIXORANT_SOURCE_DIR");
  return dir != nullptr ? dir : "";
}

TEST(Layering, EveryIncludeKeepsTheTable) {
  const Layering layering = readTable(readText(sourceDir() / "docs/architecture.md"));
  ASSERT_FALSE(layering.folders.empty()) << "no table after \"Which folder may include which\"";
  for (const std::string& fault : includeFaults(sourceDir(), layering)) ADD_FAILURE() << fault;
}

TEST(Layering, EveryTargetLinksAsTheTableSays) {
  const Layering layering = readTable(readText(sourceDir() / "docs/architecture.md"));
  const std::string listing = readText(PIXORANT_TARGETS_FILE);
  /* Every folder defines a target whose include directory is the folder. */
  for (const std::string& folder : layering.folders) {
    EXPECT_NE(listing.find(folder + " "), std::string::npos) << "no target of " << folder << "/ listed";
  }
  for (const std::string& fault : targetFaults(listing, layering)) ADD_FAILURE() << fault;
}

TEST(Layering, FaultsNameTheFileAndTheInclude) {
  TempDir work;
  const fs::path root = work.path;
  const auto write = [&root](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("docs/architecture.md",
        "Which folder may include which:\n\n"
        "| folder | may include |\n"
        "| --- | --- |\n"
        "| `low/`, `base/` | nothing of ours |\n"
        "| `mid/` | `base/`; `low/a.h` for `mid/one.cpp`, the one that needs it |\n"
        "| `top/` (the `front` end) | all of the above |\n\n"
        "| `after/` | a table further down is not this one |\n");
  write("base/same.h", "");
  write("low/a.h", "#include \"b.h\"\n#include <vector>\n");
  write("low/b.h", "");
  write("low/same.h", "");
  write("low/up.cpp", "/* below */\n  #  include \"one.h\"\n");
  write("mid/one.h", "");
  write("mid/one.cpp", "#include \"one.h\"\n#include \"a.h\"\n#include \"same.h\"\n");
  write("mid/two.cpp", "#include \"a.h\"\n#include \"missing.h\"\n");
  write("mid/notes.txt", "#include \"a.h\"\n");
  write("top/t.cpp", "#include \"a.h\"\n#include \"one.h\"\n#include \"../low/b.h\"\n");

  const Layering layering = readTable(readText(root / "docs/architecture.md"));
  EXPECT_EQ(layering.folders, (std::vector<std::string>{"low", "base", "mid", "top"}));
  EXPECT_EQ(includeFaults(root, layering),
            (std::vector<std::string>{
                "low/up.cpp:2: #include \"one.h\" reaches mid/one.h, which the table does not let low/ include",
                "mid/one.cpp:3: #include \"same.h\" names low/same.h and base/same.h: the include path order decides",
                "mid/two.cpp:1: #include \"a.h\" reaches low/a.h, which the table does not let mid/ include",
                "mid/two.cpp:2: #include \"missing.h\" names no file of the table's folders",
            }));

  EXPECT_EQ(targetFaults("low low_lib links mid mid_lib\n"
                         "mid mid_lib links low low_lib\n"
                         "mid mid_lib includes top /src/top\n"
                         "top top_lib links base base_lib\n"
                         "tests a_test links top top_lib\n",
                         layering),
            (std::vector<std::string>{
                "low_lib (low/) links mid_lib (mid/), which the table does not let low/ include",
                "mid_lib (mid/) includes /src/top (top/), which the table does not let mid/ include",
            }));
}

}  // namespace
