#!/usr/bin/env bash
# Installs the vantrel and vantrel_dev components of a build into a scratch
# prefix and builds the plain-C round trip against that copy twice: with
# pkg-config and with find_package(Vantrel); and once more with the
# installed sources compiled in, as firmware does. Extra arguments are C
# flags for all three (the sanitizer flags when the library is instrumented).
# usage: install_consumer_test.sh <build dir> <work dir> <cmake> <c compiler> <version> [cflags...]
set -euo pipefail
build=$1 work=$2 cmake=$3 cc=$4 version=$5
shift 5
extra=("$@")
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
for component in vantrel vantrel_dev; do
  "$cmake" --install "$build" --component "$component" --prefix "$prefix"
done

pcfile=$(find "$prefix" -name vantrel.pc)
[ -n "$pcfile" ] || { echo "vantrel.pc not installed" >&2; exit 1; }
export PKG_CONFIG_PATH=${pcfile%/*}
libdir=$(pkg-config --variable=libdir vantrel)
includedir=$(pkg-config --variable=includedir vantrel)
kit=$prefix/src/vantrel
for installed in "$includedir/vantrel.h" "$includedir/vantrel/pixorant_decode.h" \
                 "$includedir/vantrel/pixorant_image.h" "$libdir/libvantrel.so" "$libdir/libvantrel.so.${version%%.*}" \
                 "$libdir/libvantrel.so.$version" "$libdir/cmake/Vantrel/VantrelConfig.cmake" \
                 "$libdir/cmake/Vantrel/VantrelConfigVersion.cmake" "$kit/vantrel.c" "$kit/vantrel.h" \
                 "$kit/pixorant_decode.c" "$kit/pixorant_decode.h" "$kit/pixorant_image.h"; do
  [ -e "$installed" ] || { echo "missing after install: $installed" >&2; exit 1; }
done
[ "$(pkg-config --modversion vantrel)" = "$version" ] || { echo "vantrel.pc has the wrong version" >&2; exit 1; }

# pkg-config consumer, run against the installed library only.
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror "${extra[@]}" "$here/c_abi_test.c" \
      $(pkg-config --cflags --libs vantrel) -o "$work/pkgconfig_consumer"
loaded=$(LD_LIBRARY_PATH=$libdir ldd "$work/pkgconfig_consumer")
grep -q "=> $libdir/libvantrel.so" <<<"$loaded" ||
  { echo "pkg-config consumer does not load the installed library:" >&2; echo "$loaded" >&2; exit 1; }
LD_LIBRARY_PATH=$libdir "$work/pkgconfig_consumer"

# find_package consumer.
"$cmake" -S "$here/consumer" -B "$work/cmake_consumer" -DCMAKE_PREFIX_PATH="$prefix" \
         -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="${extra[*]}" -DVANTREL_EXPECTED_VERSION="$version" >/dev/null
"$cmake" --build "$work/cmake_consumer" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake_consumer/vantrel_consumer"

# The sources as firmware compiles them in, nothing but the kit on the
# include path and no library.
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror "${extra[@]}" -I"$kit" "$here/c_abi_test.c" "$kit/vantrel.c" \
      "$kit/pixorant_decode.c" -o "$work/sources_consumer"
"$work/sources_consumer"
