#!/usr/bin/env bash
# Configures a copy of examples/firmware with Ninja and checks that the
# conversion rules run the given program, one rule per image. With convert
# ready (ON) it also builds and runs the firmware; touches one image and
# checks from the Ninja log that exactly that image was converted again and
# that the build is then up to date; and builds and runs it once more with
# Make. The remaining arguments go to every configure (prefix, compiler,
# flags).
# usage: firmware_check.sh <work dir> <convert ready ON|OFF> <program> [cmake arguments...]
set -euo pipefail
work=$1 convert=$2 program=$3
shift 3
repo=$(cd "$(dirname "$0")/../.." && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
src=$work/src
cp -r "$repo/examples/firmware" "$src"
ninja_build=$work/ninja
cmake -S "$src" -B "$ninja_build" -G Ninja "$@" >/dev/null

out=$ninja_build/display_demo_images
photos="$program convert -f rgb565 -k c -c rle --endian little --count-bytes 2 --quiet --relative-to $src/images/photos -o $out"
rule() { # format, options before --endian, image below images/
  echo "$program convert -f $1 -k c ${2:+$2 }--endian little --quiet --relative-to $src/images/${3%/*} -o $out $src/images/$3"
}
conversions=$(ninja -C "$ninja_build" -t commands display_demo | sed -n "s|^cd [^&]* && \($program convert \)|\1|p")
[ "$(wc -l <<<"$conversions")" -eq 6 ] || fail "expected 6 conversion rules, got:"$'\n'"$conversions"
for expected in "$photos $src/images/photos/gradient.bmp" "$photos $src/images/photos/ui/stripes.png" \
    "$(rule argb8888 "" icons/badge.bmp)" "$(rule rgb565_a8 "-c rle" overlay/cursor.bmp)" \
    "$(rule pal16_32 "-c srle" panels/meter.bmp)" "$(rule rgb888 "-c flagged" panels/dial.bmp)"; do
  grep -qxF -- "$expected" <<<"$conversions" || fail "no rule runs: $expected"$'\n'"rules:"$'\n'"$conversions"
done
echo "firmware: conversion rules as expected"
if [ "$convert" != "ON" ]; then
  echo "firmware: not built (pixorant convert not ready)"
  exit 0
fi

up_to_date() {
  local log
  log=$(ninja -C "$ninja_build")
  grep -q "no work to do" <<<"$log" || fail "$1: the build was not up to date:"$'\n'"$log"
}

cmake --build "$ninja_build"
"$ninja_build/display_demo"
up_to_date "after the first build"

# Touch one image: its rule alone converts again (the log gains its outputs
# and no other conversion's); the compile and link that follow are Ninja's.
logged=$(wc -l <"$ninja_build/.ninja_log")
sleep 1
touch "$src/images/photos/gradient.bmp"
ninja -C "$ninja_build" -d explain >"$work/explain.log" 2>&1
# The log names an output by its relative path and by its absolute one.
converted=$(tail -n "+$((logged + 1))" "$ninja_build/.ninja_log" | cut -f4 | sed "s|^$ninja_build/||" |
            { grep '^display_demo_images/' || true; } | sort -u | tr '\n' ' ')
[ "$converted" = "display_demo_images/gradient.c display_demo_images/gradient.h " ] ||
  fail "after touching gradient.bmp the build converted: $converted"
grep -q "gradient.bmp" "$work/explain.log" || fail "ninja -d explain does not name gradient.bmp:"$'\n'"$(cat "$work/explain.log")"
up_to_date "after converting gradient.bmp again"
"$ninja_build/display_demo"

make_build=$work/make
cmake -S "$src" -B "$make_build" -G "Unix Makefiles" "$@" >/dev/null
cmake --build "$make_build" -j 2 >/dev/null
"$make_build/display_demo"
echo "firmware: built, run and rebuilt with Ninja and Make"
