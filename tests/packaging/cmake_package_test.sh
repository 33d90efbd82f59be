#!/usr/bin/env bash
# Installs the pixorant, dialog, vantrel and vantrel_dev components of a build into a
# scratch prefix and uses them from there as a firmware build would: the
# programs find their library without LD_LIBRARY_PATH, find_package(Pixorant)
# works, pixorant_add_images writes one exact rule per image (checked with
# `ninja -t commands` and `ninja -t query`, and through a configure of
# examples/firmware), refuses what it cannot build, and a new image in a
# listed directory reaches the rules. With convert ready (ON) the example
# firmware is also built, run and rebuilt (firmware_check.sh).
# Extra arguments are C flags (the sanitizer flags of an instrumented build).
# usage: cmake_package_test.sh <build dir> <work dir> <cmake> <c compiler> <convert ready ON|OFF> [cflags...]
set -euo pipefail
build=$1 work=$2 cmake=$3 cc=$4 convert=$5
shift 5
cflags="$*"
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
for component in pixorant dialog vantrel vantrel_dev; do
  "$cmake" --install "$build" --component "$component" --prefix "$prefix" >/dev/null
done

program=$prefix/bin/pixorant
dialog=$prefix/libexec/pixorant/pixorant-dialog
for installed in "$program" "$dialog" "$prefix/share/man/man1/pixorant.1.gz" \
                 "$prefix/include/pixorant/pixorant_image.h" \
                 "$prefix/share/bash-completion/completions/pixorant" \
                 "$prefix/share/cmake/Pixorant/PixorantConfig.cmake" \
                 "$prefix/share/cmake/Pixorant/PixorantConfigVersion.cmake" \
                 "$prefix/share/cmake/Pixorant/PixorantImages.cmake" \
                 "$prefix/share/cmake/Pixorant/PixorantTargets.cmake"; do
  [ -e "$installed" ] || fail "missing after install: $installed"
done

# Both programs load the library installed with them, found through their
# run paths, with nothing in the environment.
library=$(find "$prefix" -name libvantrel.so.1)
[ -n "$library" ] || fail "libvantrel.so.1 not installed"
for binary in "$program" "$dialog"; do
  loaded=$(env -u LD_LIBRARY_PATH ldd "$binary" | awk '$1 == "libvantrel.so.1" { print $3 }')
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$library")" ] ||
    fail "$binary loads libvantrel from '$loaded', not $library"
done

# The images the rules project converts; readme.txt is no image.
images=$work/images
mkdir -p "$images/art/sub/deep" "$images/single" "$images/clash" "$images/backslash" "$images/long"
touch "$images/art/Logo.PNG" "$images/art/logo.v2.png" "$images/art/photo.jpg" \
      "$images/art/sub/deep/Icon.Jpeg" "$images/art/sub/x.BMP" "$images/art/readme.txt" \
      "$images/art/it's.png" "$images/single/one.bmp" "$images/clash/a.png" "$images/clash/a.bmp" \
      "$images/backslash/a\\b.png" "$images/long/$(printf 'q%.0s' {1..90})$(printf "'%.0s" {1..60}).png"

configure() { # build dir, case
  "$cmake" -S "$here/rules_project" -B "$1" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
           -DCMAKE_C_COMPILER="$cc" -DCASE="$2" -DIMAGES_DIR="$images"
}
rules=$work/rules
configure "$rules" rules >/dev/null
commands=$(ninja -C "$rules" -t commands app)
conversions=$(sed -n "s|^cd [^&]* && \($program convert \)|\1|p" <<<"$commands")

# One rule per image: six below art/, one.bmp once as C and once as binary,
# the two below art/sub as LVGL's C source and x.BMP as LVGL's binary.
[ "$(wc -l <<<"$conversions")" -eq 11 ] || fail "expected 11 conversion rules, got:"$'\n'"$conversions"
out=$rules/app_images
rgb565="$program convert -f rgb565 -k c -c rle --endian big --count-bytes 2 --dither ordered --quiet"
lvgl="$program convert -f RGB565A8 -k lvgl -c lz4 --align 4 --quiet"
for expected in \
    "$rgb565 --relative-to $images/art -o $out $images/art/Logo.PNG" \
    "$rgb565 --relative-to $images/art -o $out $images/art/logo.v2.png" \
    "$rgb565 --relative-to $images/art -o $out $images/art/photo.jpg" \
    "$rgb565 --relative-to $images/art -o $out $images/art/sub/deep/Icon.Jpeg" \
    "$rgb565 --relative-to $images/art -o $out $images/art/sub/x.BMP" \
    "$rgb565 --relative-to $images/single -o $out $images/single/one.bmp" \
    "$program convert -f a8 -k bin --quiet --relative-to $images/single -o $rules/raw $images/single/one.bmp" \
    "$lvgl --relative-to $images/art/sub -o $rules/lvgl $images/art/sub/deep/Icon.Jpeg" \
    "$lvgl --relative-to $images/art/sub -o $rules/lvgl $images/art/sub/x.BMP" \
    "$program convert -f I4 -k lvgl-bin --quiet --relative-to $images/art/sub -o $rules/lvgl-bin $images/art/sub/x.BMP"; do
  grep -qxF -- "$expected" <<<"$conversions" || fail "no rule runs: $expected"$'\n'"rules:"$'\n'"$conversions"
done

# Each rule's exact outputs, its inputs the image and the program.
query() { # output, image
  local answer
  answer=$(ninja -C "$rules" -t query "$1") || fail "no rule writes $1"
  for input in "$2" "$program"; do
    grep -qxF "    $input" <<<"$answer" || fail "$1 does not depend on $input:"$'\n'"$answer"
  done
}
for pair in Logo.c:art/Logo.PNG Logo.h:art/Logo.PNG logo.v2.c:art/logo.v2.png logo.v2.h:art/logo.v2.png \
            photo.c:art/photo.jpg sub/deep/Icon.c:art/sub/deep/Icon.Jpeg sub/deep/Icon.h:art/sub/deep/Icon.Jpeg \
            sub/x.c:art/sub/x.BMP one.c:single/one.bmp one.h:single/one.bmp \
            "it%27s.c:art/it's.png" "it%27s.h:art/it's.png"; do
  query "app_images/${pair%%:*}" "$images/${pair#*:}"
done
query raw/one.bin "$images/single/one.bmp"
query raw/one.info.bin "$images/single/one.bmp"
query lvgl/deep/Icon.c "$images/art/sub/deep/Icon.Jpeg"
query lvgl/x.c "$images/art/sub/x.BMP"
query lvgl-bin/x.bin "$images/art/sub/x.BMP"

# The C files are compiled into the target with the output directory and
# the type header's directory on the include path, LVGL's too; the binaries
# are not.
compile=$(grep -E -- "-c [^ ]*app_images/sub/deep/Icon\.c( |$)" <<<"$commands") || fail "Icon.c is not compiled"
for dir in "$out" "$prefix/include/pixorant"; do
  grep -qE -- "-I$dir( |$)|-isystem $dir( |$)" <<<"$compile" || fail "$dir is not on the include path: $compile"
done
grep -qE -- "-c [^ ]*lvgl/deep/Icon\.c( |$)" <<<"$commands" || fail "LVGL's Icon.c is not compiled"
if grep -q -- "-c [^ ]*\(one\|x\)\.\(info\.\)\?bin" <<<"$commands"; then fail "a binary output is compiled"; fi

# A new image in a listed directory reaches the rules with the next build.
touch "$images/art/sub/new.png"
ninja -C "$rules" build.ninja >/dev/null 2>&1
grep -qF -- "-o $out $images/art/sub/new.png" <<<"$(ninja -C "$rules" -t commands app)" ||
  fail "the image added to art/ has no rule after the build re-ran configure"

# What the function refuses, with the reason.
refuses() { # case, text of the message
  local log
  if log=$(configure "$work/refused-$1" "$1" 2>&1); then fail "case $1 configured"; fi
  # CMake wraps its messages: compare with the blanks squeezed.
  grep -qF -- "$2" <<<"$(tr -s ' \n' '  ' <<<"$log")" || fail "case $1 failed without saying \"$2\":"$'\n'"$log"
}
refuses clash "would both write $work/refused-clash/app_images/a.c"
refuses kind 'KIND is c, bin, lvgl or lvgl-bin, not "bmp"'
refuses missing "$images/nowhere does not exist"
refuses elsewhere "must be a target that compiles sources, created in this directory"
refuses backslash "$images/backslash/a\\b.png: a path holding a semicolon, a bracket, a double quote, a backslash"
refuses long "would have a file name of 272 bytes; at most 255 fit"

"$here/firmware_check.sh" "$work/firmware" "$convert" "$program" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags"
echo "cmake package: install, rules and refusals as expected"
