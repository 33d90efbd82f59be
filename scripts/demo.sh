#!/usr/bin/env bash
# The main job: sets everything up, builds, makes the sample images and
# converts them in demo-output/: first with `pixorant convert` (RGB565 C
# source, the smallest lossless compression per image, verified, with a
# report page, a manifest and previews), then with the 8-argument batch
# command (plain and run-length compressed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target pixorant pixorant_make_samples >/dev/null

root=$PWD
pixorant=$root/build/gui/pixorant
rm -rf demo-output
mkdir -p demo-output/images demo-output/plain demo-output/compressed
build/examples/pixorant_make_samples demo-output/images

echo "== pixorant convert: RGB565 C source, -c auto, report, manifest and previews"
(cd demo-output && "$pixorant" convert -f rgb565 -c auto --progress never -o convert \
  --report report.html --manifest manifest.json --preview previews images)
echo
echo "== Files written by pixorant convert"
ls -l demo-output/convert demo-output/previews
echo
echo "== demo-output/convert/stripes.h"
cat demo-output/convert/stripes.h
echo
echo "== The record of demo-output/convert/stripes.c"
sed -n '/T_IMAGE_INF/,$p' demo-output/convert/stripes.c
echo
echo "Open demo-output/report.html in a browser for every image, its preview and sizes."
echo
echo "== Batch command: RGB565, uncompressed, big-endian"
(cd demo-output/plain && "$pixorant" -565 ../images 0 0 0 0 0 0)
echo
echo "== Batch command: RGB565, run-length stream with 2-byte counts, little-endian"
(cd demo-output/compressed && "$pixorant" -565 ../images 0 RLE_L16 0 0 0 1)
echo
echo "== Files written by the batch command"
ls -l demo-output/plain demo-output/compressed demo-output/converted_images
echo
echo "== demo-output/compressed/stripes.bmp.c"
cat demo-output/compressed/stripes.bmp.c
echo
echo "== demo-output/converted_images/rle_compress.lst"
cat demo-output/converted_images/rle_compress.lst
