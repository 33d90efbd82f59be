#!/usr/bin/env bash
# Sets everything up, builds the project and runs every test.
#   scripts/test.sh             plain build in build/
#   scripts/test.sh --sanitize  ASan + UBSan build in build-asan/, halting on the first error
#   scripts/test.sh --tsan      ThreadSanitizer build in build-tsan/ of what runs `pixorant convert`
#                               (the tests labelled "convert", each run on 4 jobs), halting on the
#                               first report
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build
flags=()
targets=()
selection=()
case "${1:-}" in
  --sanitize)
    build=build-asan
    flags=(-DPIXORANT_SANITIZE=ON -DPIXORANT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    ;;
  --tsan)
    build=build-tsan
    flags=(-DPIXORANT_TSAN=ON -DPIXORANT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    targets=(--target cli_test cli_outputs_test cli_safety_test cli_names_test cli_client_test lvgl_test)
    selection=(-L convert)
    export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
    export PIXORANT_TEST_JOBS=4
    ;;
esac

cmake -S . -B "$build" "${flags[@]}"
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${selection[@]}"
