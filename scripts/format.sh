#!/usr/bin/env bash
# Formats, with .clang-format, the lines of C and C++ files this branch
# changes: those that differ between where it left BASE (default main) and the
# working tree, committed or not. Lines it does not change keep their form.
#   scripts/format.sh [--diff] [BASE]
# --diff prints the changes it would make and changes no file. Needs Debian's
# clang-format (git clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=()
if [ "${1:-}" = --diff ]; then
  mode=(--diff)
  shift
fi
base=$(git merge-base "${1:-main}" HEAD)
git clang-format --force --extensions c,cpp,h "${mode[@]}" "$base"
