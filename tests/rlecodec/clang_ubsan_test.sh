#!/usr/bin/env bash
# The codec (with the image decoder) and its tests built by clang with ASan
# and UBSan, and run: clang's pointer-overflow check also reports an offset
# applied to a null pointer, which GCC's does not, so the hostile calls are
# checked for that too.
# usage: clang_ubsan_test.sh <clang> <clang++> <source dir> <work dir>
set -euo pipefail
cc=$1 cxx=$2 source=$3 work=$4
flags=(-g -O1 -fsanitize=address,undefined,pointer-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)

rm -rf "$work"
mkdir -p "$work"
includes=(-I"$source/rlecodec" -I"$source/include")
for unit in vantrel pixorant_decode; do
  "$cc" -std=c99 -Wall -Wextra -pedantic -Werror "${flags[@]}" "${includes[@]}" \
        -c "$source/rlecodec/$unit.c" -o "$work/$unit.o"
done
"$cxx" -std=c++20 "${flags[@]}" "${includes[@]}" -I"$source/format" -I"$source/tests/support" \
       "$source/tests/rlecodec/vantrel_test.cpp" "$source/tests/rlecodec/runs_decoders_test.cpp" \
       "$source/tests/rlecodec/record_decode_test.cpp" "$work/vantrel.o" "$work/pixorant_decode.o" \
       -lgtest -lgtest_main -pthread -o "$work/vantrel_test"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$work/vantrel_test" --gtest_brief=1
