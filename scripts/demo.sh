#!/usr/bin/env bash
# The main job: sets everything up, builds, makes the sample images and converts
# them to RGB565 C source (plain and run-length compressed) in demo-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target pixorant pixorant_make_samples >/dev/null

root=$PWD
rm -rf demo-output
mkdir -p demo-output/images demo-output/plain demo-output/compressed
build/examples/pixorant_make_samples demo-output/images

echo "== RGB565, uncompressed, big-endian"
(cd demo-output/plain && "$root/build/gui/pixorant" -565 ../images 0 0 0 0 0 0)
echo
echo "== RGB565, run-length stream with 2-byte counts, little-endian"
(cd demo-output/compressed && "$root/build/gui/pixorant" -565 ../images 0 RLE_L16 0 0 0 1)
echo
echo "== Files written"
ls -l demo-output/plain demo-output/compressed demo-output/converted_images
echo
echo "== demo-output/compressed/stripes.bmp.c"
cat demo-output/compressed/stripes.bmp.c
echo
echo "== demo-output/converted_images/rle_compress.lst"
cat demo-output/converted_images/rle_compress.lst
