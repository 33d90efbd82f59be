#!/usr/bin/env bash
# The codec's sources as a Cortex-M4 firmware compiles them (C99, -Os,
# warnings as errors), and the code size of each and of a firmware that
# calls Pixorant_DecodeImage alone, linked with unused sections dropped.
# usage: cortex_m4_check.sh <arm-none-eabi-gcc> <arm-none-eabi-size> <source dir> <work dir>
set -euo pipefail
cc=$1 size=$2 src=$3 work=$4

rm -rf "$work"
mkdir -p "$work"
flags=(-mcpu=cortex-m4 -mthumb -std=c99 -Os -Wall -Wextra -Werror -pedantic -ffunction-sections -fdata-sections
       -I"$src/rlecodec" -I"$src/include")
for source in vantrel pixorant_decode; do
  "$cc" "${flags[@]}" -c "$src/rlecodec/$source.c" -o "$work/$source.o"
done
"$size" "$work/vantrel.o" "$work/pixorant_decode.o"

cat >"$work/firmware.c" <<'EOF'
#include "pixorant_decode.h"
extern const T_IMAGE_INF record;
const T_IMAGE_INF record = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
static uint8_t frame[64], alpha[16];
int main(void) {
  PixorantArraySizes written;
  return (int)Pixorant_DecodeImage(&record, frame, sizeof frame, alpha, sizeof alpha, &written);
}
EOF
"$cc" "${flags[@]}" "$work/firmware.c" "$work/vantrel.o" "$work/pixorant_decode.o" -Wl,--gc-sections \
      --specs=nosys.specs -o "$work/firmware.elf"
"$cc" "${flags[@]}" -x c - -Wl,--gc-sections --specs=nosys.specs -o "$work/empty.elf" <<<'int main(void) { return 0; }'
text() { "$size" "$1" | awk 'NR == 2 { print $1 }'; }
echo "Pixorant_DecodeImage adds $(( $(text "$work/firmware.elf") - $(text "$work/empty.elf") )) bytes of code to a firmware"
