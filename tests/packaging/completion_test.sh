#!/usr/bin/env bash
# Runs the bash completion of `pixorant convert` and `pixorant lvgl` as bash
# would and checks what it offers: the format names are the format table's
# plain names (as the program lists them), the options and the fixed value
# sets are those of the command lines. Given the program as well, its
# `convert --help` and `lvgl --help` must name exactly the options the
# completion offers, and lvgl's the colour formats --cf takes.
# usage: completion_test.sh <completion script> <format names program> [pixorant program]
set -uo pipefail
script=$1 names=$2 program=${3:-}
# shellcheck source=/dev/null
source "$script"
failures=0

# The sorted offers for a command line whose last word is being completed.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _pixorant
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() { # description, expected (any order, blank separated), words...
  local what=$1 expected=$2
  shift 2
  local got wanted
  got=$(offers "$@" | tr '\n' ' ')
  wanted=$(tr ' ' '\n' <<<"$expected" | grep -v '^$' | sort | tr '\n' ' ')
  if [ "$got" != "$wanted" ]; then
    echo "FAIL $what: offers [$got], expected [$wanted]"
    failures=$((failures + 1))
  fi
}

formats=$("$names" | tr '\n' ' ')
[ -n "$formats" ] || { echo "FAIL: $names printed no format names"; exit 1; }

# The convert command line: every option, valued or not (-h is CLI11's own).
options="-f --format -c --compress --count-bytes -k --kind --lvgl-version --lvgl-depth --chroma-key --endian
  --dither --dither-strength --palette
  --shared-palette --requantise --stride-align
  --width --bit-order --coverage --premultiply --background --colour -o --output --relative-to -j --jobs --memory-limit
  --symbol-prefix --section --align --dry-run -q --quiet --progress --no-verify --preview --report
  --manifest --budget -h --help --version"

expect "subcommand" "convert lvgl" pixorant ""
expect "formats after -f" "$formats" pixorant convert -f ""
expect "formats after --format" "$formats" pixorant convert -q --format ""
expect "formats after --format=" "$formats" pixorant convert --format =
expect "format prefix after --format=" "rgb565 rgb565_a8 rgb565colour_a8" pixorant convert --format = rgb56
expect "options" "$options" pixorant convert -
expect "long options after an input" "$(tr ' ' '\n' <<<"$options" | grep -- '^--' | tr '\n' ' ')" \
  pixorant convert -f rgb565 in.png --
expect "compress" "none rle srle flagged lz4 auto" pixorant convert -c ""
expect "count bytes" "1 2 3 4" pixorant convert --count-bytes ""
expect "kind" "c bin bmp lvgl lvgl-bin" pixorant convert --kind ""
expect "lvgl version" "8 9" pixorant convert --lvgl-version ""
expect "lvgl depth" "8 16 16-swap 32" pixorant convert --lvgl-depth ""
expect "endian" "big little" pixorant convert --endian ""
expect "dither" "none ordered floyd-steinberg atkinson" pixorant convert --dither ""
expect "bit order" "msb lsb" pixorant convert --bit-order ""
expect "coverage" "auto alpha luminance inverted-luminance" pixorant convert --coverage ""
expect "progress" "auto always never" pixorant convert --progress = ""
expect "free value" "" pixorant convert --symbol-prefix ""

lvglOptions="--ofmt --cf --compress --align --background -o --output --name -j --jobs --rgb565dither --premultiply
  --nemagfx -v --verbose --flat -h --help"
expect "lvgl options" "$lvglOptions" pixorant lvgl -
expect "lvgl ofmt" "C BIN PNG" pixorant lvgl --ofmt ""
expect "lvgl compress" "NONE RLE LZ4" pixorant lvgl --compress = ""
expect "lvgl format prefix" "RGB565 RGB565_SWAPPED RGB565A8" pixorant lvgl --cf RGB5
expect "lvgl free value" "" pixorant lvgl --background ""

# Paths: directories after -o, files and directories for inputs.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/out" && touch "$dir/in.png"
expect "output directory" "$dir/out" pixorant convert -o "$dir/"
expect "inputs" "$dir/in.png $dir/out" pixorant convert -f a8 "$dir/"
expect "lvgl output directory" "$dir/out" pixorant lvgl -o "$dir/"
expect "lvgl inputs" "$dir/in.png $dir/out" pixorant lvgl --cf L8 "$dir/"

if [ -n "$program" ]; then
  for command in convert lvgl; do
    help=$("$program" "$command" --help) || { echo "FAIL: $program $command --help"; exit 1; }
    # Option lines start with the option's names: "  -f,--format TEXT ...".
    named=$(grep -E '^ +-' <<<"$help" | awk '{ print $1 }' | tr ',' '\n' | sed 's/=.*//' | sort -u | tr '\n' ' ')
    offered=$(offers pixorant "$command" - | sort -u | tr '\n' ' ')
    if [ "$named" != "$offered" ]; then
      echo "FAIL $command options: --help names [$named], the completion offers [$offered]"
      failures=$((failures + 1))
    fi
  done
  # "--cf NAME  Colour format: RGB565, ..., AUTO (default I8); ..."
  listed=$(grep -E '^ +--cf ' <<<"$("$program" lvgl --help)" | sed -e 's/.*Colour format: //' -e 's/ (default.*//' |
    tr -d ',' | tr ' ' '\n' | sort | tr '\n' ' ')
  offered=$(offers pixorant lvgl --cf "" | tr '\n' ' ')
  if [ -z "$listed" ] || [ "$listed" != "$offered" ]; then
    echo "FAIL lvgl --cf: --help lists [$listed], the completion offers [$offered]"
    failures=$((failures + 1))
  fi
fi

[ "$failures" -eq 0 ] && echo "completion: all offers as expected"
exit $((failures != 0))
