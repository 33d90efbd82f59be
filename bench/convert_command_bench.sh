#!/usr/bin/env bash
# Benchmark of `pixorant convert` (not a test). Three corpora: COUNT
# photo-like WIDTHxHEIGHT images as PNG and as BMP, and ICONS small RGBA
# icons from openclipart-png. Each goes to RGB565 C source through
# `pixorant convert -j1` (verifying, the default, and with --no-verify: the
# verification's share of the run is their difference), `-j$(nproc)` and the
# batch command (one process, one thread), timed in the same run beside two
# floors: decoding the same files with libpng alone (PNG corpora; reading
# them with cat for BMP), and writing as many files of the same sizes as the
# C outputs (and the same writes from $(nproc) processes at once). Prints the
# times (medians of nine runs) and the ratios the targets are stated in, then
# the start-up time of `pixorant convert` over an empty directory, and with
# PROFILE=1 a perf profile of one -j1 run over the PNG photos. Beside each
# time the peak RSS of one such run (GNU time). BASELINE=PROGRAM times
# another build's `pixorant` in the same runs (its -j1 and -jN, and the
# ratio to it), for a change measured against the build before it. Last,
# the memory of one huge image: a SIDE x SIDE PNG (MEMORY_SIDE, default
# 8192; 16384 takes minutes to make) to RGB565 raw data, its peak RSS over
# its decoded pixels plus its output.
#   bench/convert_command_bench.sh [BUILD_DIR] [COUNT] [WIDTH] [HEIGHT] [ICONS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-14}
width=${3:-1920}
height=${4:-1080}
icons=${5:-300}
root=$PWD
jobs=$(nproc)
baseline=${BASELINE:-}
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -d /usr/share/openclipart/png ] || { echo "openclipart-png is missing (scripts/install-deps.sh installs it)"; exit 1; }
cmake --build "$build" --target pixorant pixorant_make_samples convert_floor -j 2 >/dev/null
program=$root/$build/gui/pixorant
floor=$root/$build/bench/convert_floor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bmp" "$work/png" "$work/icons" "$work/empty"
"$build/examples/pixorant_make_samples" "$work/bmp" "$count" "$width" "$height"
"$floor" make-png "$work/png" "$work"/bmp/*.bmp
# The first ICONS 8-bit RGBA icons of at most 256x256 pixels, by path.
python3 - "$icons" "$work/icons" <<'PY'
import glob, shutil, struct, sys
wanted, target = int(sys.argv[1]), sys.argv[2]
taken = 0
for path in sorted(glob.glob('/usr/share/openclipart/png/**/*.png', recursive=True)):
    with open(path, 'rb') as f:
        head = f.read(26)
    width, height, depth, colour = struct.unpack('>IIBB', head[16:26])
    if colour == 6 and depth == 8 and width * height <= 256 * 256:
        shutil.copy(path, f'{target}/i{taken:04d}.png')
        taken += 1
        if taken == wanted:
            break
PY

# Sizes of the C outputs, for the write floor.
sizes() { find "$1" -type f -printf '%s '; }
# The same writes shared among $jobs processes at once: how far writing
# alone scales on this machine, the ceiling of -j$jobs for output-bound runs.
parallelWrites() {
  local all=($(sizes "$1")) command="" part
  for ((part = 0; part < jobs; ++part)); do
    local mine=() i
    for ((i = part; i < ${#all[@]}; i += jobs)); do mine+=("${all[i]}"); done
    mkdir -p "$work/write/p$part"
    command+="$floor write $work/write/p$part ${mine[*]} & "
  done
  echo "${command}wait"
}

results=()
measure() {  # NAME INPUT_DIR BATCH_INPUT_KIND DECODE_FLOOR
  local name=$1 input=$2 kind=$3 decode=$4
  rm -rf "$work/out" "$work/batch" "$work/write" "$work/batch-in" && mkdir -p "$work/out" "$work/batch" "$work/write"
  # The batch command writes decoded copies beside its inputs, which the next
  # run would take as inputs: it gets a fresh copy before every run.
  "$program" convert -q -f rgb565 -o "$work/out" "$input"
  local bytes; bytes=$(du -sb "$work/out" | cut -f1)
  local files; files=$(find "$input" -maxdepth 1 -type f | wc -l)
  local compared=()
  if [ -n "$baseline" ]; then
    compared=(-n "baseline -j1" "$baseline convert -q -j1 -f rgb565 -o $work/out $input"
              -n "baseline -j$jobs" "$baseline convert -q -j$jobs -f rgb565 -o $work/out $input")
  fi
  hyperfine --warmup 1 --runs 9 --export-json "$work/$name.json" \
    --prepare "rm -rf $work/out/* $work/batch/* $work/write/* $work/batch-in && cp -r $input $work/batch-in && mkdir -p $(printf "$work/write/p%s " $(seq 0 $((jobs - 1))))" \
    -n "convert -j1" "$program convert -q -j1 -f rgb565 -o $work/out $input" \
    -n "convert -j1 --no-verify" "$program convert -q -j1 --no-verify -f rgb565 -o $work/out $input" \
    -n "convert -j$jobs" "$program convert -q -j$jobs -f rgb565 -o $work/out $input" \
    -n "batch" "cd $work/batch && $program -565 $work/batch-in 0 0 $kind 0 0 1 >/dev/null" \
    -n "decode floor" "$decode" \
    -n "write floor" "$floor write $work/write $(sizes "$work/out")" \
    -n "write floor -j$jobs" "$(parallelWrites "$work/out")" "${compared[@]}" >/dev/null
  # Peak RSS in KiB of one run each.
  local rss=()
  local each
  for each in "$program convert -q -j1" "$program convert -q -j$jobs" ${baseline:+"$baseline convert -q -j1"}; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    rss+=("$(/usr/bin/time -f %M $each -f rgb565 -o "$work/out" "$input" 2>&1 >/dev/null | tail -1)")
  done
  results+=("$work/$name.json" "$name" "$files" "$bytes" "${rss[*]}")
}
measure "PNG photos" "$work/png" 1 "$floor decode $work/png/*.png"
measure "BMP photos" "$work/bmp" 0 "cat $work/bmp/*.bmp > /dev/null"
measure "RGBA icons" "$work/icons" 1 "$floor decode $work/icons/*.png"
hyperfine -N --warmup 3 --runs 20 --export-json "$work/start.json" -n "convert, empty directory" \
  "$program convert -q -f rgb565 -o $work/empty-out $work/empty" >/dev/null

python3 - "$jobs" "$work/start.json" "${results[@]}" <<'PY'
import json, sys
jobs = int(sys.argv[1])
start = json.load(open(sys.argv[2]))["results"][0]
args = sys.argv[3:]
for path, name, files, size, rss in zip(*(args[k::5] for k in range(5))):
    rss = [int(kib) for kib in rss.split()]
    t = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    one, many, batch = t["convert -j1"], t[f"convert -j{jobs}"], t["batch"]
    unverified = t["convert -j1 --no-verify"]
    floor = t["decode floor"] + t["write floor"]
    print(f"{name}: {files} files, {int(size) / 1e6:.1f} MB of C source")
    print(f"  convert -j1 {one * 1000:.0f} ms, -j{jobs} {many * 1000:.0f} ms, batch {batch * 1000:.0f} ms;"
          f" decode floor {t['decode floor'] * 1000:.0f} ms + write floor {t['write floor'] * 1000:.0f} ms")
    print(f"  -j1 / (decode + write) = {one / floor:.2f}   -j1 / -j{jobs} = {one / many:.2f}"
          f" (of {jobs}; writing alone {t['write floor'] / t[f'write floor -j{jobs}']:.2f})"
          f"   -j1 / batch = {one / batch:.2f}")
    print(f"  verification: -j1 {one * 1000:.0f} ms, --no-verify {unverified * 1000:.0f} ms,"
          f" {(one - unverified) / one * 100:.1f} % of the run")
    print(f"  peak RSS: -j1 {rss[0] / 1024:.1f} MiB, -j{jobs} {rss[1] / 1024:.1f} MiB")
    if "baseline -j1" in t:
        base1, baseN = t["baseline -j1"], t[f"baseline -j{jobs}"]
        print(f"  baseline: -j1 {base1 * 1000:.0f} ms, -j{jobs} {baseN * 1000:.0f} ms, peak RSS -j1 {rss[2] / 1024:.1f} MiB;"
              f" this / baseline: -j1 {one / base1:.3f}, -j{jobs} {many / baseN:.3f}")
print(f"convert over an empty directory: {start['median'] * 1000:.1f} ms")
PY

# Peak memory of one huge image against what it cannot do without.
side=${MEMORY_SIDE:-8192}
mkdir -p "$work/huge" "$work/huge-png"
"$build/examples/pixorant_make_samples" "$work/huge" 1 "$side" "$side"
"$floor" make-png "$work/huge-png" "$work"/huge/*.bmp
rm -rf "$work/huge" "$work/out"
peak=$(/usr/bin/time -f %M "$program" convert -q -j1 -k bin -f rgb565 -o "$work/out" "$work"/huge-png/*.png 2>&1 >/dev/null | tail -1)
python3 - "$side" "$peak" <<'PY'
import sys
side, peak = int(sys.argv[1]), int(sys.argv[2]) * 1024
decoded = side * ((side * 3 + 3) // 4 * 4)   # 24-bit rows padded to 4
output = side * side * 2
print(f"{side} x {side} RGB PNG -> RGB565 raw: peak RSS {peak / 2**20:.0f} MiB;"
      f" decoded {decoded / 2**20:.0f} MiB + output {output / 2**20:.0f} MiB;"
      f" ratio {peak / (decoded + output):.3f}")
PY

if [ "${PROFILE:-0}" = 1 ]; then
  rm -rf "$work/out"
  perf record -q -g -o "$work/perf.data" "$program" convert -q -j1 -f rgb565 -o "$work/out" "$work/png" >/dev/null 2>&1
  perf report -i "$work/perf.data" --no-children --sort dso,symbol --stdio 2>/dev/null > "$work/perf.txt" || true
  grep -E '^ +[0-9]' "$work/perf.txt" | head -25
fi
