#!/usr/bin/env bash
# LVGL image benchmark (not a test): `pixorant convert -k lvgl-bin` beside
# LVGL's own converter, LVGLImage.py (a separate program the benchmark runs
# with Debian's /usr/bin/python3; it is no part of the product), in the same
# run. Two corpora: ICONS openclipart icons (every Nth file of
# /usr/share/openclipart/png in sorted order, the PNGs as they are) and
# PHOTOS wallpaper photos (mate-backgrounds' nature JPEGs, then the other
# installed ones) scaled to cover 1920x1080, centre-cropped, as RGB PNGs
# (Pillow, so the same files every run). Each goes to RGB565, ARGB8888 and
# RGB565A8 .bin files, uncompressed and LZ4.
#
# One core: the converter, `pixorant convert -j1` (verifying every output,
# the default, and with --no-verify) and, once the build has it, `pixorant
# lvgl` (the converter's options) run on CPU (default the last one) with
# every thread count in the environment 1. Beside them, on the same core,
# what no conversion avoids: decoding alone, with libpng (bench/convert_floor
# decode) and with pypng (as the converter reads), and writing as many files
# of the same sizes as pixorant's; and liblz4 alone on the data, its fast
# encoder (the converter's) and its high-compression one (pixorant's). All
# cores: `pixorant convert` with -jN for N = 1, 2, 4 and all cores, beside
# the largest file (by pixels) alone, which one worker converts and so bounds
# every -jN. Times are the fastest of RUNS runs (default 3; JOB_RUNS, default
# 10, for -jN) under hyperfine, from the start of the process to its exit:
# reading the PNGs, converting, compressing, writing and, for pixorant,
# reading every file back and comparing it with the converted image.
#
# The outputs must agree: as many files on each side, each uncompressed file
# of the same size (the LZ4 blocks differ: pixorant uses liblz4's
# high-compression encoder, the converter its fast one); "identical" counts
# the files equal byte for byte. Prints three Markdown tables (docs/lvgl.md,
# "Benchmark", holds one run) and with PROFILE=1 a perf profile of one -j1
# run per corpus for RGB565 and ARGB8888 uncompressed and RGB565 LZ4.
#   bench/lvgl_bench.sh [BUILD_DIR] [LVGLImage.py | LVGL git dir]
#   (default LVGL git dir: $LVGL_MIRROR, else /work/.mirror/lvgl+lvgl/repo)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
source=${2:-${LVGL_MIRROR:-/work/.mirror/lvgl+lvgl/repo}}
icons=${ICONS:-400}
photos=${PHOTOS:-14}
runs=${RUNS:-3}
jobRuns=${JOB_RUNS:-10}
jobs=$(nproc)
cpu=${CPU:-$((jobs - 1))}
root=$PWD
python=/usr/bin/python3
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh installs it)"; exit 1; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is missing"; exit 1; }
"$python" -c 'import png, lz4.block, PIL' 2>/dev/null || {
  echo "$python lacks pypng, lz4 or Pillow (scripts/install-deps.sh installs python3-png, python3-lz4, python3-pil)"
  exit 1
}
[ -d /usr/share/openclipart/png ] || { echo "openclipart-png is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -d /usr/share/backgrounds/mate/nature ] || { echo "mate-backgrounds is missing (scripts/install-deps.sh installs it)"; exit 1; }
cmake --build "$build" --target pixorant convert_floor -j 8 >/dev/null
program=$root/$build/gui/pixorant
floor=$root/$build/bench/convert_floor
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1 NUMEXPR_NUM_THREADS=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$source" ]; then
  cp "$source" "$work/LVGLImage.py"
  origin=$source
else
  git --git-dir="$source" show HEAD:scripts/LVGLImage.py >"$work/LVGLImage.py"
  origin="LVGL $(git --git-dir="$source" rev-parse --short=8 HEAD)"
fi
script=$work/LVGLImage.py

# `pixorant lvgl` takes the converter's options; where it has -j, -j1 keeps
# it to one thread as the others are.
lvgl=()
if help=$("$program" lvgl --help 2>&1); then
  lvgl=("$program" lvgl)
  if grep -q -- '--jobs' <<<"$help"; then lvgl+=(-j1); fi
fi

"$python" - "$icons" "$photos" "$work/in" <<'PY'
import glob, os, re, shutil, sys
from PIL import Image
icons, photos, target = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
os.makedirs(f'{target}/icons')
os.makedirs(f'{target}/photos')
files = sorted(glob.glob('/usr/share/openclipart/png/**/*.png', recursive=True))
step = max(1, len(files) // icons)
for k, path in enumerate(files[::step][:icons]):
    shutil.copyfile(path, f'{target}/icons/i{k:03d}_{os.path.basename(path)}')
nature = sorted(glob.glob('/usr/share/backgrounds/mate/nature/*.jpg'))
# Other wallpapers, leaving out the copies at other sizes (NAME_3840x2160.jpg).
others = sorted(path for path in glob.glob('/usr/share/backgrounds/**/*.jpg', recursive=True)
                if path not in nature and not re.search(r'_\d+x\d+\.jpg$', path))
width, height = 1920, 1080
for k, path in enumerate((nature + others)[:photos]):
    image = Image.open(path).convert('RGB')
    scale = max(width / image.width, height / image.height)
    size = (max(width, round(image.width * scale)), max(height, round(image.height * scale)))
    image = image.resize(size, Image.LANCZOS)
    left, top = (size[0] - width) // 2, (size[1] - height) // 2
    name = os.path.splitext(os.path.basename(path))[0]
    image.crop((left, top, left + width, top + height)).save(f'{target}/photos/p{k:02d}_{name}.png')
PY
cat >"$work/pypng_decode.py" <<'PY'
import sys, png
for path in sys.argv[1:]:
    for row in png.Reader(path).asRGBA8()[2]:
        pass
PY

one=(taskset -c "$cpu")
results=()
mismatch=0
# measure NAME INPUT_DIR CF COMPRESS: one core, the outputs compared, the
# floors, then -jN.
measure() {
  local name=$1 input=$2 cf=$3 compress=$4
  local lower=${compress,,} out=$work/out json=$work/$name-$cf-$compress
  local sides=() commands=() prepares=()
  side() {  # SIDE NAME COMMAND: each run starts from an empty $out/SIDE
    sides+=("$1")
    commands+=(-n "$2" "$3")
    prepares+=(--prepare "rm -rf $out/$1")
  }
  side script script "$python $script --cf $cf --compress $compress --ofmt BIN -o $out/script $input"
  side convert "convert -j1" "$program convert -q -j1 -k lvgl-bin -f $cf -c $lower -o $out/convert $input"
  side noverify "convert -j1 --no-verify" \
    "$program convert -q -j1 --no-verify -k lvgl-bin -f $cf -c $lower -o $out/noverify $input"
  if [ ${#lvgl[@]} -gt 0 ]; then
    side lvgl "pixorant lvgl" "${lvgl[*]} --cf $cf --compress $compress --ofmt BIN -o $out/lvgl $input"
  fi
  # The converter's runs take minutes and read warm files already: no warm-up.
  "${one[@]}" hyperfine -N --style none --runs "$runs" "${prepares[@]:0:2}" --export-json "$json-script.json" \
    "${commands[@]:0:3}" >/dev/null
  "${one[@]}" hyperfine -N --style none --warmup 1 --runs "$runs" "${prepares[@]:2}" --export-json "$json-one.json" \
    "${commands[@]:3}" >/dev/null
  # The last run's outputs: file counts, bytes, uncompressed sizes file by file.
  "$python" - "$out" "$compress" "$json-agree.json" "${sides[@]}" <<'PY' || mismatch=1
import filecmp, json, os, sys
out, compress, report, sides = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
listing = {side: {name: os.path.getsize(f'{out}/{side}/{name}') for name in os.listdir(f'{out}/{side}')}
           for side in sides}
script = listing['script']
agree = all(listing[side].keys() == script.keys() for side in sides)
if compress == 'NONE':
    agree = agree and all(listing[side] == script for side in sides)
same = sum(filecmp.cmp(f'{out}/script/{name}', f'{out}/convert/{name}', shallow=False)
           for name in script if name in listing['convert'])
json.dump({'files': {side: len(listing[side]) for side in sides},
           'bytes': {side: sum(listing[side].values()) for side in sides},
           'agree': agree, 'identical': same}, open(report, 'w'))
sys.exit(0 if agree else 1)
PY
  # What liblz4 alone takes for the data (the converter's uncompressed files
  # after their headers): its fast encoder, which the converter calls, and the
  # high-compression one at its default level, which pixorant calls.
  if [ "$compress" = NONE ]; then
    "${one[@]}" "$python" - "$out/script" "$json-lz4.json" <<'PY'
import json, os, sys, time, lz4.block
data = [open(f'{sys.argv[1]}/{name}', 'rb').read()[12:] for name in sorted(os.listdir(sys.argv[1]))]
def fastest(**mode):
    best = None
    for _ in range(3):
        start = time.perf_counter()
        for image in data:
            lz4.block.compress(image, store_size=False, **mode)
        best = min(best or 1e9, time.perf_counter() - start)
    return best
json.dump({'fast': fastest(), 'hc': fastest(mode='high_compression', compression=9)}, open(sys.argv[2], 'w'))
PY
  fi
  # Writing as many files of the same sizes as pixorant's, on the same core:
  # with decoding (decodeFloor), what no conversion avoids.
  mkdir -p "$work/write"
  "${one[@]}" hyperfine -N --style none --runs "$runs" --prepare "find $work/write -mindepth 1 -delete" \
    --export-json "$json-write.json" \
    -n write "$floor write $work/write $(find "$out/convert" -type f -printf '%s ')" >/dev/null
  rm -rf "$out" "$work/write"
  # A file is one worker's: the largest alone is the least any -jN takes.
  local scaling=(-n largest "$program convert -q -j1 -k lvgl-bin -f $cf -c $lower -o $out $(largest "$input")") n
  for n in $(printf '%s\n' 1 2 4 "$jobs" | sort -un); do
    scaling+=(-n "j$n" "$program convert -q -j$n -k lvgl-bin -f $cf -c $lower -o $out $input")
  done
  hyperfine -N --style none --warmup 1 --runs "$jobRuns" --prepare "rm -rf $out" --export-json "$json-jobs.json" \
    "${scaling[@]}" >/dev/null
  rm -rf "$out"
  results+=("$name" "$cf" "$compress" "$json")
}
largest() {  # INPUT_DIR: its PNG of the most pixels
  "$python" - "$1" <<'PY'
import glob, struct, sys
def pixels(path):
    with open(path, 'rb') as f:
        width, height = struct.unpack('>II', f.read(24)[16:24])
    return width * height
print(max(sorted(glob.glob(f'{sys.argv[1]}/*.png')), key=pixels))
PY
}
decodeFloor() {  # NAME INPUT_DIR
  "${one[@]}" hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/$1-decode.json" \
    -n libpng "$floor decode $(echo "$2"/*.png)" -n pypng "$python $work/pypng_decode.py $(echo "$2"/*.png)" >/dev/null
}
for corpus in icons photos; do
  decodeFloor "$corpus" "$work/in/$corpus"
  for cf in RGB565 ARGB8888 RGB565A8; do
    for compress in NONE LZ4; do measure "$corpus" "$work/in/$corpus" "$cf" "$compress"; done
  done
done

"$python" - "$jobs" "$cpu" "$origin" "$work" "${results[@]}" <<'PY'
import json, os, struct, sys
jobs, cpu, origin, work, args = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
sets = list(zip(*(args[k::4] for k in range(4))))
def times(*paths):
    return {r['command']: r['min'] for path in paths for r in json.load(open(path))['results']}
def table(head, rows):
    print('| ' + ' | '.join(head) + ' |')
    print('|' + '---|' * len(head))
    for row in rows:
        print('| ' + ' | '.join(row) + ' |')
    print()
print(f'{jobs} cores, one-core runs on CPU {cpu}; the converter is LVGLImage.py of {origin}')
decode = {}
for corpus in dict.fromkeys(args[0::4]):
    sizes = []
    for name in os.listdir(f'{work}/in/{corpus}'):
        with open(f'{work}/in/{corpus}/{name}', 'rb') as f:
            sizes.append(struct.unpack('>II', f.read(24)[16:24]))
    pixels = [width * height for width, height in sizes]
    decode[corpus] = times(f'{work}/{corpus}-decode.json')
    print(f'{corpus}: {len(pixels)} PNGs, {sum(pixels) / 1e6:.1f} Mpixels, the largest {max(pixels) / 1e6:.1f}'
          f' ({max(pixels) / sum(pixels) * 100:.1f} %); decoding alone on one core: libpng'
          f' {decode[corpus]["libpng"]:.2f} s, pypng {decode[corpus]["pypng"]:.2f} s')
print()
lvgl = 'pixorant lvgl' in times(args[3] + '-one.json')
rows = []
for corpus, cf, compress, path in sets:
    t = times(path + '-script.json', path + '-one.json')
    agree = json.load(open(path + '-agree.json'))
    floor = decode[corpus]['libpng'] + times(path + '-write.json')['write']
    script = t['script']
    pixorant = [t['convert -j1'], t['convert -j1 --no-verify']] + ([t['pixorant lvgl']] if lvgl else [])
    rows.append([corpus, cf, compress, str(agree['files']['script']) + ('' if agree['agree'] else ' MISMATCH'),
                 f'{agree["bytes"]["script"] / 1e6:.1f} / {agree["bytes"]["convert"] / 1e6:.1f}',
                 str(agree['identical']), f'{script:.2f}'] + [f'{each:.3f}' for each in pixorant] +
                [f'{script / each:.0f}' for each in pixorant] + [f'{floor:.3f}', f'{script / floor:.0f}'])
sides = ['convert -j1', '--no-verify'] + (['pixorant lvgl'] if lvgl else [])
table(['corpus', 'format', 'compress', 'files', 'MB converter / pixorant', 'identical', 'converter s'] +
      [f'{side} s' for side in sides] + [f'converter / {side}' for side in sides] +
      ['decode + write s', 'converter / (decode + write)'], rows)
rows = []
for corpus, cf, compress, path in sets:
    if compress == 'NONE':
        lz4 = json.load(open(path + '-lz4.json'))
        extra = times(path[:-4] + 'LZ4-one.json')['convert -j1'] - times(path + '-one.json')['convert -j1']
        rows.append([corpus, cf, f'{lz4["fast"]:.3f}', f'{lz4["hc"]:.3f}', f'{extra:.3f}'])
table(['corpus', 'format', 'liblz4 fast s', 'liblz4 HC s', 'convert -j1: LZ4 - NONE s'], rows)
counts = sorted(int(name[1:]) for name in times(args[3] + '-jobs.json') if name.startswith('j'))
rows = []
for corpus, cf, compress, path in sets:
    t = times(path + '-jobs.json')
    rows.append([corpus, cf, compress] + [f'{t[f"j{n}"]:.3f}' for n in counts] +
                [f'{t["j1"] / t[f"j{n}"]:.2f}' for n in counts[1:]] +
                [f'{t["largest"]:.3f}', f'{t["j1"] / max(t["largest"], t["j1"] / jobs):.1f}'])
table(['corpus', 'format', 'compress'] + [f'-j{n} s' for n in counts] + [f'-j1 / -j{n}' for n in counts[1:]] +
      ['largest file alone s', f'-j1 / max(largest, -j1 / {jobs})'], rows)
PY

if [ "${PROFILE:-0}" = 1 ]; then
  for corpus in icons photos; do
    for run in "RGB565 none" "ARGB8888 none" "RGB565 lz4"; do
      read -r cf compress <<<"$run"
      rm -rf "$work/out"
      echo "perf, $corpus, $cf, -c $compress, -j1:"
      "${one[@]}" perf record -q -g -o "$work/perf.data" "$program" convert -q -j1 -k lvgl-bin -f "$cf" \
        -c "$compress" -o "$work/out" "$work/in/$corpus" >/dev/null 2>&1
      perf report -i "$work/perf.data" --no-children --sort dso --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -6
      perf report -i "$work/perf.data" --no-children --sort symbol --dsos pixorant --stdio 2>/dev/null |
        grep -E '^ +[0-9]' | sed -E 's/ +- +- *$//' | cut -c1-110 | head -8
    done
  done
fi
[ "$mismatch" = 0 ] || { echo "the outputs disagree (MISMATCH above): the comparison is not fair"; exit 1; }
