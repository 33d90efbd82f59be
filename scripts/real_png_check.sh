#!/usr/bin/env bash
# Runs the converter over real PNG files from Debian's openclipart-png: the
# RGB/RGBA ones as a directory with several formats, every other kind one file
# at a time (single-file mode), then `pixorant convert` over those others,
# which it decodes whatever their colour type. Prints a summary per run; exits
# non-zero when a run crashed, a sanitizer spoke, or a file ended neither
# "done" nor with a refusal that names its cause on stderr.
#   scripts/real_png_check.sh [PROGRAM] [COUNT]
set -uo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/gui/pixorant}")
count=${2:-300}
source_dir=/usr/share/openclipart/png
[ -d "$source_dir" ] || { echo "openclipart-png is missing (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/rgb" "$work/other" "$work/out"

# Every 27th file gives a spread over the whole collection.
find "$source_dir" -name '*.png' | sort | awk 'NR % 27 == 1' | head -n "$count" > "$work/list"
i=0
while read -r f; do
  i=$((i + 1))
  name=$(printf 'f%04d.png' "$i")
  if file -bL "$f" | grep -qE '8-bit/color RGBA?,'; then cp "$f" "$work/rgb/$name"; else cp "$f" "$work/other/$name"; fi
done < "$work/list"
echo "$(ls "$work/rgb" | wc -l) RGB/RGBA files, $(ls "$work/other" | wc -l) others (grey, palette, 16-bit)"

failed=0
for args in "-565 0 0" "-8888 0 13" "-8565 0 52" "-A4 0 1" "-888 2 16" "-4444 1 0"; do
  read -r format kind compression <<< "$args"
  rm -f "$work"/rgb/*.bmp "$work"/out/*
  (cd "$work/out" && "$program" "$format" ../rgb "$kind" "$compression" 1 0 1 1 > stdout 2> stderr)
  status=$?
  done_count=$(grep -c ' is done$' "$work/out/stdout")
  printf '%-7s kind %s code %-3s exit %3d  done %4d  error %d  stderr lines %d\n' "$format" "$kind" "$compression" \
    "$status" "$done_count" "$(grep -c ' is error$' "$work/out/stdout")" "$(wc -l < "$work/out/stderr")"
  if [ "$status" -ne 0 ] || grep -qE 'Sanitizer|runtime error' "$work/out/stderr"; then failed=1; fi
done

refused=0 unexplained=0
for f in "$work"/other/*.png; do
  (cd "$work/out" && "$program" -565 "$f" 0 0 1 0 0 0 > stdout 2> stderr)
  status=$?
  if grep -qE 'Sanitizer|runtime error' "$work/out/stderr" || [ "$status" -ge 128 ]; then
    echo "CRASH or sanitizer report: $f"; failed=1
  elif grep -q ' is done$' "$work/out/stdout"; then
    :
  elif [ "$status" -ne 0 ] && grep -q "$(basename "$f")" "$work/out/stderr"; then
    refused=$((refused + 1))
  else
    echo "refused without a cause on stderr: $f"; unexplained=$((unexplained + 1)); failed=1
  fi
done
echo "single-file runs over the others: $refused refused with a cause on stderr, $unexplained without"

"$program" convert -f rgb565 -k bin --progress never -o "$work/convert" "$work/other" > /dev/null 2> "$work/convert.err"
status=$?
echo "pixorant convert over the others: exit $status, $(tail -n 1 "$work/convert.err")"
if grep -qE 'Sanitizer|runtime error' "$work/convert.err" || [ "$status" -ge 2 ]; then failed=1; fi
[ "$failed" -eq 0 ] && echo "real PNG check: no crash, no sanitizer report, every refusal explained"
exit "$failed"
