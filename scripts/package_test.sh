#!/usr/bin/env bash
# Builds the Debian packages (pixorant, pixorant-dialog, libvantrel1,
# libvantrel-dev) in a
# fresh build directory, checks what they hold and declare, installs them on
# this machine with apt-get (as root, as CI runs), uses them from /usr as a
# user would (library found without LD_LIBRARY_PATH, pkg-config, the codec's
# sources in /usr/src/vantrel compiled into a C99 program, completion, the
# example firmware configured through find_package), and removes and purges
# them again, also when a check fails. Once `pixorant convert` exists
# (PIXORANT_CONVERT_TESTS ON) it also converts the sample images with
# /usr/bin/pixorant, decodes them with the program built from the sources,
# and builds, rebuilds and runs the example firmware.
# usage: scripts/package_test.sh [work dir]     (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

work=$(realpath -m "${1:-build-package}")
build=$work/build
debs=$work/debs
rm -rf "$work"
mkdir -p "$work"

fail() { echo "package_test: FAIL: $*" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DPIXORANT_BUILD_TESTS=OFF -DPIXORANT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$debs" >/dev/null

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
upstream=$(cache CMAKE_PROJECT_VERSION)
version=$upstream-1
convert=$(cache PIXORANT_CONVERT_TESTS)
arch=$(dpkg --print-architecture)
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(pixorant pixorant-dialog libvantrel1 libvantrel-dev)
deb() { echo "$debs/${1}_${version}_${arch}.deb"; }

# What each package holds (directories aside), and nothing else.
expected_pixorant="./usr/bin/pixorant
./usr/include/pixorant/pixorant_image.h
./usr/share/bash-completion/completions/pixorant
./usr/share/cmake/Pixorant/PixorantConfig.cmake
./usr/share/cmake/Pixorant/PixorantConfigVersion.cmake
./usr/share/cmake/Pixorant/PixorantImages.cmake
./usr/share/cmake/Pixorant/PixorantTargets-release.cmake
./usr/share/cmake/Pixorant/PixorantTargets.cmake
./usr/share/doc/pixorant/README.md
./usr/share/doc/pixorant/budget.md
./usr/share/doc/pixorant/copyright
./usr/share/doc/pixorant/formats.md
./usr/share/doc/pixorant/lvgl.md
./usr/share/doc/pixorant/manifest.md
./usr/share/doc/pixorant/verify.md
./usr/share/man/man1/pixorant.1.gz"
expected_pixorant_dialog="./usr/libexec/pixorant/pixorant-dialog
./usr/share/doc/pixorant-dialog/copyright"
expected_libvantrel1="./$libdir/libvantrel.so.$upstream
./$libdir/libvantrel.so.1 -> libvantrel.so.$upstream
./usr/share/doc/libvantrel1/copyright"
expected_libvantrel_dev="./$libdir/cmake/Vantrel/VantrelConfig.cmake
./$libdir/cmake/Vantrel/VantrelConfigVersion.cmake
./$libdir/cmake/Vantrel/VantrelTargets-release.cmake
./$libdir/cmake/Vantrel/VantrelTargets.cmake
./$libdir/libvantrel.so -> libvantrel.so.1
./$libdir/pkgconfig/vantrel.pc
./usr/include/vantrel.h
./usr/include/vantrel/pixorant_decode.h
./usr/include/vantrel/pixorant_image.h
./usr/share/doc/libvantrel-dev/copyright
./usr/src/vantrel/pixorant_decode.c
./usr/src/vantrel/pixorant_decode.h
./usr/src/vantrel/pixorant_image.h
./usr/src/vantrel/vantrel.c
./usr/src/vantrel/vantrel.h"

field() { dpkg-deb -f "$(deb "$1")" "$2"; }
for package in "${packages[@]}"; do
  file=$(deb "$package")
  [ -f "$file" ] || fail "cpack did not write $file: $(ls "$debs")"
  listing=$(dpkg-deb -c "$file")
  held=$(awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' <<<"$listing" | LC_ALL=C sort)
  wanted=expected_${package//-/_}
  wanted=$(LC_ALL=C sort <<<"${!wanted}")
  [ "$held" = "$wanted" ] || fail "$package holds"$'\n'"$held"$'\n'"expected"$'\n'"$wanted"
  # Owned by root; programs 0755, everything else (shared libraries too) 0644.
  odd=$(awk '$2 != "root/root" ||
             ($1 ~ /^-/ && $1 != ($6 ~ /\/(bin|libexec\/pixorant)\// ? "-rwxr-xr-x" : "-rw-r--r--"))' <<<"$listing")
  [ -z "$odd" ] || fail "$package: owners or modes:"$'\n'"$odd"

  [ "$(field "$package" Package)" = "$package" ] && [ "$(field "$package" Version)" = "$version" ] &&
    [ "$(field "$package" Architecture)" = "$arch" ] || fail "$package: control fields"$'\n'"$(dpkg-deb -I "$file")"
  for name in Maintainer Section Priority Description Installed-Size; do
    [ -n "$(field "$package" "$name")" ] || fail "$package has no $name"
  done
done

# Dependencies: dpkg-shlibdeps for the system's libraries, the same version
# of libvantrel1 for the others; Qt for the dialog only.
depends() { field "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
for need in "libvantrel1 (= $version)" "libc6 (>=" "libstdc++6 (>=" "libpng16-16 (>=" "libjpeg62-turbo (>="; do
  depends pixorant | grep -qF -- "$need" || fail "pixorant does not depend on $need: $(depends pixorant)"
done
if depends pixorant | grep -q "libqt"; then fail "pixorant depends on Qt: $(depends pixorant)"; fi
for need in "pixorant (= $version)" "libvantrel1 (= $version)" "libqt6widgets6 (>="; do
  depends pixorant-dialog | grep -qF -- "$need" ||
    fail "pixorant-dialog does not depend on $need: $(depends pixorant-dialog)"
done
depends libvantrel1 | grep -q "^libc6 (>=" || fail "libvantrel1 does not depend on libc6: $(depends libvantrel1)"
[ "$(depends libvantrel-dev)" = "libvantrel1 (= $version)" ] ||
  fail "libvantrel-dev depends on: $(depends libvantrel-dev)"
shlibs=$(dpkg-deb -I "$(deb libvantrel1)" shlibs)
[ "$shlibs" = "libvantrel 1 libvantrel1 (>= $version)" ] || fail "libvantrel1 shlibs: $shlibs"

# The binaries: stripped, the library with its soname, the programs without
# run path (the library lies in a directory the loader searches).
unpacked=$work/unpacked
for package in pixorant pixorant-dialog libvantrel1; do dpkg-deb -x "$(deb "$package")" "$unpacked"; done
programs=(usr/bin/pixorant usr/libexec/pixorant/pixorant-dialog)
library=$unpacked/$libdir/libvantrel.so.1
for binary in "${programs[@]/#/$unpacked/}" "$library"; do
  file -L "$binary" | grep -q ", stripped" || fail "not stripped: $(file -L "$binary")"
done
readelf -d "$library" | grep -q "Library soname: \[libvantrel.so.1\]" || fail "libvantrel has no soname libvantrel.so.1"
for program in "${programs[@]}"; do
  dynamic=$(readelf -d "$unpacked/$program")
  grep -q "Shared library: \[libvantrel.so.1\]" <<<"$dynamic" || fail "$program does not link libvantrel.so.1"
  if grep -qE "RPATH|RUNPATH" <<<"$dynamic"; then fail "$program carries a run path"; fi
done

# Install, and remove again whatever happens below.
installed=0
remove_packages() {
  if [ "$installed" = 1 ]; then
    installed=0
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "${packages[@]}" >/dev/null
    # What dpkg still knows after the removal (libvantrel1 keeps its
    # maintainer scripts until purged); apt knows no other source for it.
    local known=()
    for package in "${packages[@]}"; do
      if dpkg-query -W "$package" >/dev/null 2>&1; then known+=("$package"); fi
    done
    if [ ${#known[@]} -gt 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${known[@]}" >/dev/null
    fi
  fi
}
trap remove_packages EXIT
installed=1
# The command line first, alone: it installs and runs without the dialog.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(deb libvantrel1)" "$(deb pixorant)" >/dev/null
/usr/bin/pixorant --version | grep -qx "pixorant $upstream" || fail "pixorant --version without the dialog"
no_dialog=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/pixorant 2>&1 || true)
grep -q "pixorant-dialog" <<<"$no_dialog" || fail "pixorant without its dialog says: $no_dialog"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(deb libvantrel-dev)" "$(deb pixorant-dialog)" >/dev/null
for package in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] || fail "$package is not installed"
done

for program in "${programs[@]}"; do
  libraries=$(env -u LD_LIBRARY_PATH ldd "/$program")
  if grep -q "not found" <<<"$libraries"; then fail "/$program misses libraries:"$'\n'"$libraries"; fi
  loaded=$(awk '$1 == "libvantrel.so.1" { print $3 }' <<<"$libraries")
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "/$libdir/libvantrel.so.1")" ] ||
    fail "/$program loads libvantrel from '$loaded'"
done

# libvantrel-dev: pkg-config and the library, from the system's own paths.
[ "$(pkg-config --modversion vantrel)" = "$upstream" ] || fail "pkg-config vantrel: wrong version"
cflags=$(pkg-config --cflags vantrel | xargs)
[ "$cflags" = "-I/usr/include/vantrel" ] || fail "pkg-config --cflags vantrel: '$cflags'"
[ "$(pkg-config --variable=prefix vantrel)" = "/usr" ] || fail "vantrel.pc prefix: $(pkg-config --variable=prefix vantrel)"
for doc in README.md formats.md lvgl.md manifest.md budget.md verify.md; do
  [ -s "/usr/share/doc/pixorant/$doc" ] || fail "/usr/share/doc/pixorant/$doc is not installed"
done
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror tests/rlecodec/c_abi_test.c $(pkg-config --cflags --libs vantrel) \
   -o "$work/vantrel_round_trip"
env -u LD_LIBRARY_PATH "$work/vantrel_round_trip"

# The sources firmware compiles in: each with its licence, built with
# nothing but their directory on the include path and no library.
kit=/usr/src/vantrel
for source in "$kit"/*; do
  grep -q "SPDX-License-Identifier: MIT" "$source" || fail "$source carries no licence header"
done
flags=(-std=c99 -Wall -Wextra -Werror -pedantic -I"$kit")
cc "${flags[@]}" tests/rlecodec/c_abi_test.c "$kit/vantrel.c" "$kit/pixorant_decode.c" -o "$work/kit_round_trip"
"$work/kit_round_trip"
cc "${flags[@]}" tests/packaging/decode_check.c "$kit/vantrel.c" "$kit/pixorant_decode.c" -o "$work/kit_decode_check"

bash -c 'source /usr/share/bash-completion/completions/pixorant && complete -p pixorant' >/dev/null ||
  fail "the installed completion does not register for pixorant"

if [ "$convert" = "ON" ]; then
  samples=$work/samples
  mkdir -p "$samples"
  "$build/examples/pixorant_make_samples" "$samples"
  /usr/bin/pixorant convert -f rgb565 -c rle --count-bytes 2 -o "$work/converted" "$samples"
  for sample in "$samples"/*.bmp; do
    stem=$(basename "${sample%.*}")
    [ -s "$work/converted/$stem.c" ] && [ -s "$work/converted/$stem.h" ] ||
      fail "/usr/bin/pixorant convert wrote no $stem.c and $stem.h"
  done
  # Raw data of the samples, decoded by the program built from the sources
  # and compared with the plain conversion (tests/packaging/decode_check.c).
  cases=$work/decode_cases.txt
  : >"$cases"
  add_cases() { # name, format, attribute layout, bits not carried, options
    local name=$1 format=$2 layout=$3 lost=$4 sample stem at plain
    shift 4
    /usr/bin/pixorant convert -q -k bin -f "$format" --endian little -c none -o "$work/raw/$format-plain" "$samples"
    /usr/bin/pixorant convert -q -k bin -f "$format" --endian little "$@" -o "$work/raw/$format-$name" "$samples"
    for sample in "$samples"/*.bmp; do
      stem=$(basename "${sample%.*}")
      at=$work/raw/$format-$name/$stem plain=$work/raw/$format-plain/$stem
      echo "$at.bin $at.info.bin $plain.bin $plain.info.bin 1 $layout $lost" >>"$cases"
    done
  }
  # The layouts: PIXORANT_LAYOUT_ATTRIBUTES(little, coding, count bytes,
  # NONE, 0) of a Vantrel stream with 2-byte counts, SRLE and flagged runs
  # with 16-bit counts (which do not carry bit 24).
  add_cases rle rgb565 01002029 0 -c rle --count-bytes 2
  add_cases srle argb8888 01000039 0 -c srle
  add_cases flagged argb8888 01002049 01000000 -c flagged
  "$work/kit_decode_check" "$cases" || fail "the decoder built from $kit does not decode the samples"
fi
bash tests/packaging/firmware_check.sh "$work/firmware" "$convert" /usr/bin/pixorant

remove_packages
for package in "${packages[@]}"; do
  if dpkg-query -W "$package" >/dev/null 2>&1; then
    fail "$package is still known to dpkg: $(dpkg-query -W -f='${Status}' "$package")"
  fi
done
for left in /usr/bin/pixorant /usr/libexec/pixorant "/$libdir/libvantrel.so.1" /usr/include/vantrel.h \
            /usr/include/vantrel /usr/src/vantrel /usr/share/cmake/Pixorant /usr/share/doc/pixorant; do
  [ ! -e "$left" ] || fail "$left is still there after the packages were purged"
done
echo "package_test: ${packages[*]} $version built, installed, used and removed"
