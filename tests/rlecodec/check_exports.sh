#!/usr/bin/env bash
# The shared library's dynamic symbol table holds exactly the codec interface.
# usage: check_exports.sh <nm> <library>
set -euo pipefail
nm=$1 library=$2

expected="SetEndianness
Encode_RLE8_L8
Encode_RLE8_L24
Encode_RLE16_L8
Encode_RLE16_L16
Encode_RLE24_L8
Encode_RLE24_L24
Encode_RLE32_L8
Encode_RLE32_L16
Encode_RLE32_L24
Encode_RLE32_L32
Decode_RLE8_L8
Decode_RLE8_L24
Decode_RLE16_L8
Decode_RLE16_L16
Decode_RLE24_L8
Decode_RLE24_L24
Decode_RLE32_L8
Decode_RLE32_L16
Decode_RLE32_L24
Decode_RLE32_L32"

# Every export must be a function (T); a version node would show as an
# absolute symbol (A) and is not an export.
table=$("$nm" -D --defined-only "$library")
actual=$(awk '$2 != "A" { print $2 " " $3 }' <<<"$table" | sort)
wanted=$(sed 's/^/T /' <<<"$expected" | sort)
if [ "$actual" != "$wanted" ]; then
  echo "exports of $library differ from the interface:" >&2
  diff <(echo "$wanted") <(echo "$actual") >&2 || true
  exit 1
fi
echo "$library exports exactly the $(wc -l <<<"$expected") interface functions"
