#!/usr/bin/env bash
# Conversion benchmark (not a test): converts COUNT generated WIDTHxHEIGHT BMPs
# to RGB565 C source and times it, in the same run, beside `xxd -i` over raw
# files of the same byte count and beside one `cp` of a file as large as all
# the C output, once over the outputs of an earlier run and once into empty
# directories. Given another build of the program (BASELINE), times it too in
# the same run, so that a change can be compared with the version before it.
# Prints the times and the ratios.
#   bench/convert_bench.sh [BUILD_DIR] [COUNT] [WIDTH] [HEIGHT] [BASELINE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-12}
width=${3:-1920}
height=${4:-1080}
baseline=${5:-}
root=$PWD
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh installs it)"; exit 1; }
cmake --build "$build" --target pixorant pixorant_make_samples -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/images" "$work/out" "$work/base" "$work/raw" "$work/xxd" "$work/cp"
"$build/examples/pixorant_make_samples" "$work/images" "$count" "$width" "$height"

# Raw files of the converted byte count (RGB565: 2 bytes a pixel) for xxd.
for i in $(seq 1 "$count"); do head -c $((width * height * 2)) /dev/urandom > "$work/raw/r$i.bin"; done

(cd "$work/out" && "$root/$build/gui/pixorant" -565 ../images 0 0 0 0 0 0 >/dev/null)
total=$(cat "$work"/out/*.c | wc -c)
head -c "$total" /dev/zero > "$work/plain.bin"

# Two cases: every run overwrites the outputs of the run before (a rebuild;
# the file system then truncates files still being written back), and every
# run starts from empty output directories (a clean build).
cases=("into existing outputs" "into empty directories")
baselineCommand=()
baselinePrepare=()
if [ -n "$baseline" ]; then
  baselineCommand=(-n baseline "cd $work/base && $(realpath "$baseline") -565 ../images 0 0 0 0 0 0 >/dev/null")
  baselinePrepare=(--prepare "rm -rf $work/base/*")
fi
measure() {
  local json=$1; shift
  hyperfine --warmup 1 --runs 5 --export-json "$json" "$@" \
    -n pixorant "cd $work/out && $root/$build/gui/pixorant -565 ../images 0 0 0 0 0 0 >/dev/null" \
    "${baselineCommand[@]}" \
    -n "xxd -i" "cd $work/xxd && for f in ../raw/*.bin; do xxd -i \$f > \$(basename \$f).c; done" \
    -n cp "cp $work/plain.bin $work/cp/plain.bin"
}
measure "$work/existing.json"
measure "$work/empty.json" \
  --prepare "rm -rf $work/out/* $work/converted_images" \
  "${baselinePrepare[@]}" \
  --prepare "rm -f $work/xxd/*" \
  --prepare "rm -f $work/cp/*"

python3 - "$total" "$count" "$width" "$height" "$work/existing.json" "${cases[0]}" "$work/empty.json" "${cases[1]}" <<'PY'
import json, sys
total, count, width, height = map(int, sys.argv[1:5])
print(f"\n{count} images of {width}x{height}, {total / 1e6:.1f} MB of C source")
for path, name in zip(sys.argv[5::2], sys.argv[6::2]):
    times = {r["command"]: r["mean"] for r in json.load(open(path))["results"]}
    p, x, c = times["pixorant"], times["xxd -i"], times["cp"]
    print(f"{name}: pixorant {p * 1000:.0f} ms ({total / p / 1e6:.0f} MB/s), xxd -i {x * 1000:.0f} ms, cp {c * 1000:.0f} ms;"
          f" {x / p:.1f}x faster than xxd -i, {p / c:.1f}x the time of a plain write")
    if "baseline" in times:
        b = times["baseline"]
        print(f"  baseline {b * 1000:.0f} ms: this build takes {p / b:.2f}x its time")
PY
