#!/usr/bin/env bash
# Start-up benchmark (not a test): times the program over an empty directory,
# where a run is nothing but start-up and exit, beside the floor of starting
# any process (/bin/true) measured in the same run: the batch command and,
# when the build has it, `pixorant convert`. Given another build of the
# program (BASELINE), times its batch command too. Prints the times, the time
# above the floor and the shared libraries a batch run loads.
#   bench/startup_bench.sh [BUILD_DIR] [BASELINE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
baseline=${2:-}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh installs it)"; exit 1; }
cmake --build "$build" --target pixorant -j "$(nproc)" >/dev/null
program=$(realpath "$build/gui/pixorant")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty" "$work/out"
cd "$work/out"

runs=(-n "/bin/true" /bin/true -n batch "$program -565 $work/empty 0 0 0 0 0 0")
if [ -n "$baseline" ]; then
  runs+=(-n "baseline batch" "$(realpath "$baseline") -565 $work/empty 0 0 0 0 0 0")
fi
convert=("$program" convert -f rgb565 "$work/empty" -o "$work/out")
if answer=$("${convert[@]}" 2>&1); then
  runs+=(-n convert "${convert[*]}")
else
  echo "convert skipped: this build rejects '${convert[*]}' (exit $?: $(head -n 1 <<<"$answer"))"
fi

# -N: no shell in between, so the floor is the cost of starting a process.
hyperfine -N --warmup 20 --runs 200 --export-json "$work/startup.json" "${runs[@]}"

echo
echo "shared libraries a batch run loads:" \
  $(LD_DEBUG=libs "$program" -565 "$work/empty" 0 0 0 0 0 0 2>&1 >/dev/null \
      | sed -n 's/.*calling init: //p' | xargs -rn1 basename)
python3 - "$work/startup.json" <<'PY'
import json, sys
# CPU time (user + system) is also given: on a busy machine it varies less
# than the wall-clock time.
times = {r["command"]: (r["median"], r["mean"], r["user"] + r["system"])
         for r in json.load(open(sys.argv[1]))["results"]}
floor = times["/bin/true"][0]
for name, (median, mean, cpu) in times.items():
    above = "" if name == "/bin/true" else f", {(median - floor) * 1000:.1f} ms above the floor"
    print(f"{name}: median {median * 1000:.1f} ms (mean {mean * 1000:.1f} ms, CPU {cpu * 1000:.1f} ms){above}")
PY
