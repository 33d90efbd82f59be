/* The places a convert run writes, checked before any work: the output
   tree (-o), the preview tree (--preview), the report (--report) and the
   manifest (--manifest). Each is resolved (links followed, relative paths
   made absolute) and none may be an input, lie inside an input directory or
   hold an input inside it that it would replace; no two may be the same
   place or one inside the other. Returns the usage error naming both paths,
   or an empty text. Nothing here prints or writes. */
#pragma once

#include <string>

#include "convert_options.h"
#include "input_set.h"

namespace cli {

std::string checkRunPaths(const ConvertOptions& options, const InputSet& inputs);

}  // namespace cli
