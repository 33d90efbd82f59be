#!/usr/bin/env bash
# Palette quantiser benchmark (not a test), end to end: builds
# bench/quantise_bench and runs it on 100 openclipart icons and 10 photos
# scaled to 320x240 (mate-backgrounds' nature photos), at 256, 16 and 2
# colours, without and with Floyd-Steinberg dither, beside pngquant (a
# separate program the benchmark starts; it is no part of the product).
# Prints PSNR over white and black, the time per image on one core and the
# ratio, then the worst images (docs/quantiser.md reads the table), and
# writes BUILD_DIR/quantise_bench.html: the table and, for each row, the worst
# images and largest shortfalls as pictures (the source, ours, pngquant's).
# A --page FILE among the options writes it there instead; --page '' not at all.
#   bench/quantise_bench.sh [BUILD_DIR] [quantise_bench options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
for program in pngquant; do
  command -v "$program" >/dev/null || { echo "$program is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -d /usr/share/openclipart/png ] || { echo "openclipart-png is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -d /usr/share/backgrounds/mate/nature ] || { echo "mate-backgrounds is missing (scripts/install-deps.sh installs it)"; exit 1; }
cmake --build "$build" --target quantise_bench -j8 >/dev/null
"$build/bench/quantise_bench" --page "$build/quantise_bench.html" "$@"
