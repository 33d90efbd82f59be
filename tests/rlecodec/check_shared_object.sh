#!/usr/bin/env bash
# The shared library exports exactly the codec interface, and keeps its
# byte-order flag in a writable data section of its own, MYDATA.
# usage: check_shared_object.sh <nm> <objdump> <library>
set -euo pipefail
nm=$1 objdump=$2 library=$3

expected="Vantrel_Encode
Vantrel_Decode
Vantrel_DecodeSrle
Vantrel_DecodeFlagged
Pixorant_PlainSizes
Pixorant_DecodeImage
SetEndianness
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

sections=$("$objdump" -h "$library")
flags=$(awk '$2 == "MYDATA" { getline; print }' <<<"$sections")
if [[ "$flags" != *DATA* || "$flags" == *READONLY* ]]; then
  echo "$library has no writable MYDATA data section:" >&2
  echo "$sections" >&2
  exit 1
fi
echo "MYDATA: $flags"
