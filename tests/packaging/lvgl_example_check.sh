#!/usr/bin/env bash
# Installs the pixorant and vantrel components of a build into a scratch
# prefix and builds examples/lvgl against it with Ninja as an LVGL firmware
# build would: one conversion rule per image and kind, LVGL's C source
# compiled into the program (C99, -Wall -Wextra -Werror -pedantic), which
# then decodes every image and checks its pixels and .bin files; the build
# is up to date afterwards. Given arm-none-eabi-gcc and -size, every
# converted C source is also compiled for a Cortex-M4 with the same
# warnings as errors, and must keep all its bytes in read-only sections (no
# .data, no .bss), where a firmware leaves them in flash.
# usage: lvgl_example_check.sh <build dir> <work dir> <cmake> <c compiler> [<arm-none-eabi-gcc> <arm-none-eabi-size>]
set -euo pipefail
build=$1 work=$2 cmake=$3 cc=$4 arm_gcc=${5:-} arm_size=${6:-}
repo=$(cd "$(dirname "$0")/../.." && pwd)
example=$repo/examples/lvgl

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
for component in pixorant vantrel; do
  "$cmake" --install "$build" --component "$component" --prefix "$prefix" >/dev/null
done
program=$prefix/bin/pixorant

demo=$work/build
"$cmake" -S "$example" -B "$demo" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" >/dev/null

# Two images for each of the five conversions, each with its kind, format,
# coding and alignment.
conversions=$(ninja -C "$demo" -t commands lvgl_demo | sed -n "s|^cd [^&]* && \($program convert \)|\1|p")
[ "$(wc -l <<<"$conversions")" -eq 10 ] || fail "expected 10 conversion rules, got:"$'\n'"$conversions"
for rule in "RGB565 -k lvgl --align 4 --symbol-prefix rgb565_ --quiet --relative-to $example/images -o $demo/rgb565" \
            "RGB565A8 -k lvgl -c rle --symbol-prefix rgb565a8_rle_ --quiet --relative-to $example/images -o $demo/rgb565a8_rle" \
            "ARGB8888 -k lvgl -c lz4 --symbol-prefix argb8888_lz4_ --quiet --relative-to $example/images -o $demo/argb8888_lz4" \
            "ARGB8888 -k lvgl-bin -c lz4 --quiet --relative-to $example/images -o $demo/bin" \
            "I4 -k lvgl -c rle --symbol-prefix i4_rle_ --quiet --relative-to $example/images -o $demo/i4_rle"; do
  for image in stripes.bmp icons/badge.png; do
    expected="$program convert -f $rule $example/images/$image"
    grep -qxF -- "$expected" <<<"$conversions" || fail "no rule runs: $expected"$'\n'"rules:"$'\n'"$conversions"
  done
done

"$cmake" --build "$demo"
"$demo/lvgl_demo"
log=$(ninja -C "$demo")
grep -q "no work to do" <<<"$log" || fail "the build was not up to date after building:"$'\n'"$log"
echo "lvgl example: built and run"

if [ -z "$arm_size" ]; then
  echo "lvgl example: arm-none-eabi-gcc not found, the converted sources are not compiled for Cortex-M4"
  exit 0
fi
mapfile -t sources < <(cd "$demo" && find rgb565 rgb565a8_rle argb8888_lz4 i4_rle -name '*.c' | sort)
[ "${#sources[@]}" -eq 8 ] || fail "expected 8 converted sources, found: ${sources[*]}"
objects=()
for source in "${sources[@]}"; do
  object=$work/cortex_m4/${source%.c}.o
  mkdir -p "$(dirname "$object")"
  "$arm_gcc" -mcpu=cortex-m4 -mthumb -std=c99 -Os -Wall -Wextra -Werror -pedantic -I"$example/stand_in" \
             -c "$demo/$source" -o "$object"
  objects+=("$object")
done
"$arm_size" "${objects[@]}"
writable=$("$arm_size" "${objects[@]}" | awk 'NR > 1 && ($2 != 0 || $3 != 0) { print $6 }')
[ -z "$writable" ] || fail "converted sources with bytes in .data or .bss: $writable"
echo "lvgl example: every converted source compiles for Cortex-M4, all of it read-only"
