#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, ASan and UBSan into
# build-fuzz/ and runs each one for SECONDS (default 30), one after another,
# starting from its starting corpus plus what earlier runs kept.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Prints the executions and findings of every target; findings (crashing
# inputs) are kept in build-fuzz/fuzz/findings/<target>/ (PIXORANT_FUZZ_BUILD
# names another build directory). Exit status 1 when
# any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

build=${PIXORANT_FUZZ_BUILD:-build-fuzz}   # another directory keeps a long run apart
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" \
  -DPIXORANT_FUZZ=ON -DPIXORANT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target pixorant_fuzz_all -j "$(nproc)"

# Absolute: a target may change its working directory.
case "$build" in
  /*) fuzzdir=$build/fuzz ;;
  *) fuzzdir=$PWD/$build/fuzz ;;
esac
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for binary in "$fuzzdir"/fuzz_*; do
    [ -x "$binary" ] && targets+=("$(basename "$binary" | sed 's/^fuzz_//')")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
printf '%-20s %12s %10s %9s  %s\n' target executions "exec/s" findings status
for name in "${targets[@]}"; do
  binary=$fuzzdir/fuzz_$name
  corpus=$fuzzdir/corpus/$name
  findings=$fuzzdir/findings/$name
  log=$fuzzdir/logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  cp -n "$fuzzdir/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  before=$(find "$findings" -type f | wc -l)
  status=ok
  # stdout and stderr of the code under test are closed (its messages would
  # drown the log); libFuzzer and the sanitizers report on a copy of stderr.
  if ! "$binary" "$corpus" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1; then
    status="FAILED (see $log)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  after=$(find "$findings" -type f | wc -l)
  printf '%-20s %12s %10s %9s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "$((after - before))" "$status"
  if [ "$status" != ok ]; then
    grep -E '^(==[0-9]+==ERROR|SUMMARY)' "$log" | head -5 | sed 's/^/    /' || true
  fi
done
exit $failed
