#!/usr/bin/env bash
# Proves that two builds of pixorant write byte-identical results.
#
#   scripts/compare_builds.sh OLD_PROGRAM NEW_PROGRAM [--quick]
#
# Makes its own inputs in a temporary directory (the project's sample images,
# indexed 1/4/8-bit BMPs, 32-bit BMPs with alpha, RGB and RGBA PNGs, JPEGs
# when an encoder is at hand, real PNGs from openclipart-png and a few odd
# trees), then runs every format with every compression code it accepts,
# both byte orders, every output kind and the matching input kinds, plus
# switch combinations, refused arguments and edge cases. Each run happens once
# per program, each in a fresh copy of its input tree and a fresh output
# directory; stdout, stderr (temporary paths replaced by placeholders), the
# exit status and every file left in the output directory, the input copy
# (intermediate .bmp and _NP_ files) and converted_* are compared byte for byte.
# One line per difference, then
#   compare_builds: N runs, M files compared, D differences
# and exit status 1 when D > 0 (2 when the comparison itself could not run).
#
# --quick runs a representative subset: each format once with each code, the
# byte order, output kind and input kind taking turns. Both programs are
# copied (with the project libraries they load) before the runs, so a rebuild
# in the middle does not mix builds.
#
# Environment: COMPARE_JOBS (parallel runs, default: processor count),
# PIXORANT_MAKE_SAMPLES (the sample generator, found in a build tree
# otherwise), COMPARE_BUILDS_KEEP=DIR (differing runs are kept there).
set -euo pipefail
trap 'echo "compare_builds: setup failed (line $LINENO)" >&2; exit 2' ERR

usage() {
  echo "usage: $0 OLD_PROGRAM NEW_PROGRAM [--quick]" >&2
  exit 2
}
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
quick=0
if [ $# -eq 3 ]; then
  [ "$3" = "--quick" ] || usage
  quick=1
fi
for program in "$1" "$2"; do
  if [ ! -f "$program" ] || [ ! -x "$program" ]; then
    echo "compare_builds: $program is not an executable file" >&2
    exit 2
  fi
done
old_program=$(realpath "$1")
new_program=$(realpath "$2")
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${COMPARE_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$SECONDS
# The interpreter itself, not a version manager's shim in front of it.
python=$(python3 -c 'import sys; print(sys.executable)')

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_builds.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$work/src" "$work/r" "$work/results" "$work/prog"

say() { echo "compare_builds: $*" >&2; }

# ---------------------------------------------------------------------------
# Snapshots of both programs with the libraries they load from outside the
# system directories (libvantrel.so from their build trees).
snapshot() { # PROGRAM DIR
  mkdir -p "$2"
  cp "$1" "$2/pixorant"
  local lib
  while read -r lib; do
    case "$lib" in /lib/* | /lib64/* | /usr/*) ;; *) if [ -f "$lib" ]; then cp -L "$lib" "$2/"; fi ;; esac
  done < <(ldd "$1" 2>/dev/null | awk '$2 == "=>" && $3 ~ /^\// { print $3 }')
}
snapshot "$old_program" "$work/prog/old"
snapshot "$new_program" "$work/prog/new"

# ---------------------------------------------------------------------------
# Inputs.
make_samples=${PIXORANT_MAKE_SAMPLES:-}
if [ -z "$make_samples" ]; then
  for candidate in "$(dirname "$new_program")/../examples/pixorant_make_samples" \
    "$(dirname "$old_program")/../examples/pixorant_make_samples" \
    "$repo/build/examples/pixorant_make_samples"; do
    if [ -x "$candidate" ]; then make_samples=$candidate; break; fi
  done
fi
if [ -z "$make_samples" ]; then
  samples_build=${TMPDIR:-/tmp}/compare_builds-samples-build
  say "building pixorant_make_samples in $samples_build"
  cmake -S "$repo" -B "$samples_build" -DPIXORANT_BUILD_TESTS=OFF -DPIXORANT_BUILD_BENCH=OFF > /dev/null
  cmake --build "$samples_build" --target pixorant_make_samples > /dev/null
  make_samples=$samples_build/examples/pixorant_make_samples
fi

samples=$work/samples
mkdir -p "$samples/demo" "$samples/s37" "$samples/s64"
"$make_samples" "$samples/demo"          # gradient 64x48, badge 32x32 (32-bit), stripes 80x20
"$make_samples" "$samples/s37" 3 37 23   # image_00..02
"$make_samples" "$samples/s64" 2 64 48   # image_00..01, renamed photo64_*

# JPEG encoder: cjpeg, python PIL, or a few lines of C over libjpeg.
jpeg_tool=""
if command -v cjpeg > /dev/null; then
  jpeg_tool=cjpeg
elif "$python" -c 'import PIL.Image' 2> /dev/null; then
  jpeg_tool=pil
elif command -v cc > /dev/null; then
  cat > "$work/ppm2jpeg.c" <<'EOF'
/* ppm2jpeg IN.ppm|IN.pgm OUT.jpg: binary PPM/PGM to a baseline JPEG, quality 85. */
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>
int main(int argc, char** argv) {
  char type[3];
  int width, height, maximum;
  FILE* in = argc == 3 ? fopen(argv[1], "rb") : NULL;
  if (!in || fscanf(in, "%2s %d %d %d", type, &width, &height, &maximum) != 4) return 1;
  fgetc(in);
  const int channels = type[1] == '6' ? 3 : 1;
  const size_t size = (size_t)width * height * channels;
  unsigned char* pixels = malloc(size);
  if (!pixels || fread(pixels, 1, size, in) != size) return 1;
  FILE* out = fopen(argv[2], "wb");
  if (!out) return 1;
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = width;
  info.image_height = height;
  info.input_components = channels;
  info.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = pixels + (size_t)info.next_scanline * width * channels;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return fclose(out) != 0;
}
EOF
  if cc -O1 -o "$work/ppm2jpeg" "$work/ppm2jpeg.c" -ljpeg 2> /dev/null; then jpeg_tool=cc; fi
fi

# Real PNGs: every 40th file of openclipart-png that is 8-bit/color RGB or RGBA.
clip_limit=30
[ "$quick" -eq 1 ] && clip_limit=5
clip_source=/usr/share/openclipart/png
mkdir -p "$work/src/clip"
clips=0
if [ -d "$clip_source" ]; then
  mapfile -t clip_paths < <(find "$clip_source" -name '*.png' | LC_ALL=C sort | awk 'NR % 40 == 0')
  mapfile -t clip_kinds < <(file -bL -- "${clip_paths[@]}")
  for i in "${!clip_paths[@]}"; do
    [ "$clips" -ge "$clip_limit" ] && break
    if [[ "${clip_kinds[i]}" =~ 8-bit/color\ RGBA?, ]]; then
      clips=$((clips + 1))
      cp -L "${clip_paths[i]}" "$work/src/clip/$(printf 'clip_%02d.png' "$clips")"
    fi
  done
fi
[ "$clips" -gt 0 ] || say "no openclipart-png files in $clip_source: real PNG runs skipped"

cat > "$work/make_inputs.py" <<'EOF'
"""Writes the input trees: BMPs of every depth the reader takes, PNGs, PPMs for the JPEG encoder."""
import os, struct, sys, zlib

samples, src = sys.argv[1], sys.argv[2]

def read_bmp(path):
    """24/32-bit bottom-up BMP of the sample generator -> (w, h, rows of (r, g, b, a)) top-down."""
    data = open(path, 'rb').read()
    off, = struct.unpack_from('<I', data, 10)
    w, h, _, bits = struct.unpack_from('<iiHH', data, 18)
    step = bits // 8
    stride = (w * step + 3) // 4 * 4
    rows = []
    for y in range(h):
        base = off + (h - 1 - y) * stride
        row = []
        for x in range(w):
            p = data[base + x * step: base + x * step + step]
            row.append((p[2], p[1], p[0], p[3] if step == 4 else 255))
        rows.append(row)
    return w, h, rows

def write_bmp(path, w, h, bits, rows, palette=(), core=False):
    """rows top-down: indexes for 1/4/8 bits, (r, g, b[, a]) for 24/32."""
    stride = (w * bits + 31) // 32 * 4
    body = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bits == 24:
            for r, g, b, *_ in row:
                line += bytes((b, g, r))
        elif bits == 32:
            for r, g, b, a in row:
                line += bytes((b, g, r, a))
        else:
            per = 8 // bits
            for i in range(0, w, per):
                byte = 0
                for k in range(per):
                    v = row[i + k] if i + k < w else 0
                    byte |= v << (8 - bits * (k + 1))
                line.append(byte)
        body += line + bytes(stride - len(line))
    table = b''.join(bytes((b, g, r)) if core else bytes((b, g, r, 0)) for r, g, b in palette)
    if core:
        info = struct.pack('<IHHHH', 12, w, h, 1, bits)
    else:
        info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(body), 2835, 2835, len(palette), 0)
    off = 14 + len(info) + len(table)
    head = b'BM' + struct.pack('<IHHI', off + len(body), 0, 0, off)
    with open(path, 'wb') as f:
        f.write(head + info + table + body)

def write_png(path, w, h, rows, alpha):
    raw = bytearray()
    for y, row in enumerate(rows):
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a) if alpha else (r, g, b))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    ihdr = struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
                + chunk(b'IEND', b''))

def write_pnm(path, w, h, rows, grey=False):
    with open(path, 'wb') as f:
        f.write(b'P%d\n%d %d\n255\n' % (5 if grey else 6, w, h))
        for row in rows:
            for r, g, b, a in row:
                f.write(bytes(((r * 299 + g * 587 + b * 114) // 1000,) if grey else (r, g, b)))

def tree(name):
    path = os.path.join(src, name)
    os.makedirs(path, exist_ok=True)
    return path

def palette(n):
    return [((k * 37 + 11) % 256, (k * 91 + 40) % 256, (255 - k * 13) % 256) for k in range(n)]

def indexed(w, h, n):
    """Runs on the left half (for the run-length codes), busier pixels on the right."""
    return [[((x // 5 + y // 3) if x < w // 2 else (x * 7 + y * 3 + x * y // 5)) % n for x in range(w)]
            for y in range(h)]

def alpha_ramp(w, h):
    return [[((x * 7) % 256, (y * 11) % 256, 128, x * 255 // (w - 1)) for x in range(w)] for y in range(h)]

def alpha_mask(w, h):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            d = (x - w // 2) ** 2 + (y - h // 2) ** 2
            a = 255 if d < 36 else 128 if d < 49 else 0
            row.append(((x * 13) % 256, (y * 29) % 256, (x * y) % 256, 0 if y == 0 else a))
        rows.append(row)
    return rows

demo = {n: read_bmp(os.path.join(samples, 'demo', n + '.bmp')) for n in ('gradient', 'badge', 'stripes')}
s37 = {'image_%02d' % i: read_bmp(os.path.join(samples, 's37', 'image_%02d.bmp' % i)) for i in range(3)}
s64 = {'photo64_%02d' % i: read_bmp(os.path.join(samples, 's64', 'image_%02d.bmp' % i)) for i in range(2)}
solid = (300, 3, [[(200, 100, 50, 255)] * 300 for _ in range(3)])
true_colour = dict(demo, **s37, **s64, solid=solid)
with_alpha = {'alpha_ramp': (37, 23, alpha_ramp(37, 23)), 'alpha_mask': (29, 17, alpha_mask(29, 17))}

# bmp: true-colour and alpha BMPs, indexed ones one level down (their _NP_ copies).
bmp = tree('bmp')
for name, (w, h, rows) in true_colour.items():
    write_bmp(os.path.join(bmp, name + '.bmp'), w, h, 32 if name == 'badge' else 24, rows)
for name, (w, h, rows) in with_alpha.items():
    write_bmp(os.path.join(bmp, name + '.bmp'), w, h, 32, rows)
sub = tree('bmp/indexed')
for bits, n in ((1, 2), (4, 16), (8, 256)):
    write_bmp(os.path.join(sub, 'idx%d.bmp' % bits), 37, 23, bits, indexed(37, 23, n), palette(n))
write_bmp(os.path.join(sub, 'idx8_of16.bmp'), 13, 7, 8, indexed(13, 7, 16), palette(16))

# Palette trees: every file has the palette size of its formats.
for name, files in (('pal2', [('a_1bit', 1, 37, 23), ('b_1bit', 1, 9, 5), ('c_4bit', 4, 13, 7), ('d_8bit', 8, 11, 6)]),
                    ('pal16', [('a_4bit', 4, 37, 23), ('b_4bit', 4, 13, 7), ('c_8bit', 8, 11, 6)]),
                    ('pal256', [('a_8bit', 8, 37, 23), ('b_8bit', 8, 64, 48), ('c_8bit', 8, 5, 3)])):
    n = int(name[3:])
    for base, bits, w, h in files:
        write_bmp(os.path.join(tree(name), base + '.bmp'), w, h, bits, indexed(w, h, n), palette(n))

# png: RGB and RGBA.
png = tree('png')
for name, (w, h, rows) in true_colour.items():
    write_png(os.path.join(png, name + '.png'), w, h, rows, name == 'badge')
for name, (w, h, rows) in with_alpha.items():
    write_png(os.path.join(png, name + '.png'), w, h, rows, True)

# YUV 4:2:2 takes even widths only: bmp422 and png422 hold the even-width images.
for name, (w, h, rows) in dict(true_colour, **with_alpha).items():
    if w % 2 == 0:
        write_bmp(os.path.join(tree('bmp422'), name + '.bmp'), w, h, 32 if name == 'badge' else 24, rows)
        write_png(os.path.join(tree('png422'), name + '.png'), w, h, rows, name == 'badge')
write_bmp(os.path.join(tree('bmp422'), 'alpha_ramp38.bmp'), 38, 23, 32, alpha_ramp(38, 23))
write_png(os.path.join(tree('png422'), 'alpha_ramp38.png'), 38, 23, alpha_ramp(38, 23), True)

# PNM sources for the JPEG encoder, one directory per JPEG tree.
def pnm(tree_name, name, grey=False):
    path = os.path.join(samples, 'pnm', tree_name)
    os.makedirs(path, exist_ok=True)
    w, h, rows = true_colour[name]
    write_pnm(os.path.join(path, name + ('.pgm' if grey else '.ppm')), w, h, rows, grey)
for name in ('gradient', 'image_00', 'photo64_01'):
    pnm('jpg', name)
for name in ('gradient', 'photo64_01'):
    pnm('jpg422', name)
pnm('jpg_grey', 'stripes', grey=True)

# Real PNGs of even width for YUV 4:2:2.
clips = os.path.join(src, 'clip')
for name in sorted(os.listdir(clips)) if os.path.isdir(clips) else []:
    data = open(os.path.join(clips, name), 'rb').read()
    if struct.unpack_from('>I', data, 16)[0] % 2 == 0:
        open(os.path.join(tree('clip422'), name), 'wb').write(data)

# Edge trees.
w, h, rows = true_colour['image_00']
def plain(path):
    write_bmp(path, w, h, 24, rows)
for width in (65535, 65536):
    write_bmp(os.path.join(tree('wide%d' % width), 'wide.bmp'), width, 1, 24,
              [[(x % 256, (x >> 8) % 256, 77, 255) for x in range(width)]])
plain(os.path.join(tree('in*'), 'a.bmp'))
# A true-colour BMP that carries a colour table anyway.
write_bmp(os.path.join(tree('ctab'), 'ctab24.bmp'), w, h, 24, rows, palette(4))
plain(os.path.join(tree('dup/one'), 'same.bmp'))
plain(os.path.join(tree('dup/two'), 'same.bmp'))
plain(os.path.join(tree('cname'), 'a-b.bmp'))
plain(os.path.join(tree('cname'), 'a_b.bmp'))
names = tree('names')
for base in ('UPPER.BMP', 'with space.bmp', 'x.bmp.old', 'multi.dots.bmp', 'caf\u00e9.bmp', '9digit.bmp', 'notes.txt'):
    plain(os.path.join(names, base))
bad = tree('bad')
plain(os.path.join(bad, 'a_good.bmp'))
data = open(os.path.join(bad, 'a_good.bmp'), 'rb').read()
open(os.path.join(bad, 'b_cut.bmp'), 'wb').write(data[:len(data) // 2])
plain(os.path.join(bad, 'c_after.bmp'))
core = tree('core')
write_bmp(os.path.join(core, 'core24.bmp'), w, h, 24, rows, core=True)
core256 = tree('core256')
write_bmp(os.path.join(core256, 'core8.bmp'), 37, 23, 8, indexed(37, 23, 256), palette(256), core=True)
tree('empty')
plain(os.path.join(tree('nested/a/b/c'), 'deep.bmp'))
plain(os.path.join(tree('nested/a'), 'shallow.bmp'))
EOF
"$python" -S "$work/make_inputs.py" "$samples" "$work/src"

have_jpeg=0
if [ -n "$jpeg_tool" ]; then
  for source in "$samples"/pnm/*/*; do
    target_dir=$work/src/$(basename "$(dirname "$source")")
    mkdir -p "$target_dir"
    target=$target_dir/$(basename "${source%.*}").jpg
    case $jpeg_tool in
      cjpeg) cjpeg -quality 85 "$source" > "$target" ;;
      pil) "$python" -c 'import sys, PIL.Image; PIL.Image.open(sys.argv[1]).save(sys.argv[2], quality=85)' "$source" "$target" ;;
      cc) "$work/ppm2jpeg" "$source" "$target" ;;
    esac
  done
  have_jpeg=1
else
  say "no JPEG encoder (cjpeg, python PIL or cc with jpeglib.h): JPEG runs skipped"
fi

# ---------------------------------------------------------------------------
# Cases: id <TAB> input tree (copied into in/, "-" for none) <TAB> arguments.
# The accepted codes mirror engine/catalogue.cpp; all 15 codes of the table
# are tried against every format, the refused ones once.
all_codes="1 2 3 11 12 13 14 15 16 17 22 24 32 42 52"
declare -A accepted=(
  [-565]="1 12 13" [-555]="1 12 13" [-1555]="1 12 13" [-4444]="1 12 13" [-5551]="1 12 13" [-444A4]="1 12 13"
  [-8565]="1 2 3 12 13 22 24 32 42 52" [-8]="2 22 24" [-888_C]="2 22 24"
  [-32PAL256]="1 11 12 13 14 15 16 17" [-32PAL16]="1 11 12 13 14 15 16 17" [-32PAL2]="1 11 12 13 14 15 16 17"
  [-16PAL256]="1" [-888]="1 11 12 14 16" [-8888]="1 11 13 15 17" [-422]="1 11"
  [-666]="1 12 14" [-6666]="1 12 14" [-888A8]="1 13 15" [-888_A]="1 2 3 12 22 24 32 42 52"
  [-A8]="1 2 3 22 24 42" [-A4]="1" [-A1]="1"
)
formats="-565 -555 -1555 -4444 -5551 -444A4 -8565 -8 -888_C -32PAL256 -32PAL16 -32PAL2 -16PAL256
  -888 -8888 -422 -666 -6666 -888A8 -888_A -A8 -A4 -A1"
cases=$work/cases
: > "$cases"
count=0
add() { # TREE ARGUMENTS...
  count=$((count + 1))
  printf 'r%04d\t%s\t%s\n' "$count" "$1" "${*:2}" >> "$cases"
}
# describe FORMAT sets: kinds (output kinds), dithering, palette, trees (its
# input tree by input kind), tree (the BMP one), clip (the real PNGs' tree),
# colour, rle (its first run-length code, else 0).
describe() {
  case $1 in
    -565 | -555 | -1555 | -4444 | -5551 | -444A4 | -8565) kinds=(0 1 2) ;;
    *) kinds=(0 2) ;;
  esac
  case $1 in -565 | -555 | -1555 | -4444 | -8565 | -666 | -6666) dithering=1 ;; *) dithering=0 ;; esac
  palette=1 trees=(bmp png jpg) clip=clip
  case $1 in
    -32PAL16) trees[0]=pal16 ;;
    -32PAL2) trees[0]=pal2 ;;
    -32PAL256 | -16PAL256) trees[0]=pal256 ;;
    -422) palette=0 trees=(bmp422 png422 jpg422) clip=clip422 ;;
    *) palette=0 ;;
  esac
  tree=${trees[0]}
  case $1 in -8 | -888_C) colour=12345 ;; *) colour=0 ;; esac
  rle=0
  local code
  for code in ${accepted[$1]}; do
    if [ "$code" -ge 10 ]; then rle=$code; break; fi
  done
}
input_kinds=(0 1)
[ "$have_jpeg" -eq 1 ] && input_kinds=(0 1 2)

# Real PNGs first: the longest runs start early.
if [ "$clips" -gt 0 ]; then
  for format in $formats; do
    describe "$format"
    [ "$palette" -eq 1 ] || [ ! -d "$work/src/$clip" ] && continue
    i=0
    for code in 0 ${accepted[$format]}; do
      if [ "$quick" -eq 1 ] && [ "$i" -gt 0 ]; then break; fi
      add "$clip" "$format" "../in/$clip" "${kinds[i % ${#kinds[@]}]}" "$code" 1 "$colour" $((dithering * (i / 2) % 2)) $((i % 2))
      i=$((i + 1))
    done
  done
fi

# The matrix. Quick mode: each code once, byte order, output kind, input
# kind and dithering taking turns.
for format in $formats; do
  describe "$format"
  c=0
  for code in 0 ${accepted[$format]}; do
    c=$((c + 1))
    if [ "$quick" -eq 1 ]; then
      input_kind=${input_kinds[c % ${#input_kinds[@]}]}
      [ "$palette" -eq 1 ] && input_kind=0
      tree=${trees[input_kind]}
      add "$tree" "$format" "../in/$tree" "${kinds[c % ${#kinds[@]}]}" "$code" "$input_kind" "$colour" \
        $((dithering * (c / 2) % 2)) $((c % 2))
      continue
    fi
    for kind in "${kinds[@]}"; do
      for input_kind in "${input_kinds[@]}"; do
        # Palette formats take their table from a BMP: PNG and JPEG inputs are
        # refused at the first file, tried once below.
        if [ "$palette" -eq 1 ] && [ "$input_kind" -ne 0 ]; then continue; fi
        tree=${trees[input_kind]}
        for order in 0 1; do
          # Dithering takes turns with the byte order, so each format, code,
          # output kind and input kind is run dithered and not dithered.
          add "$tree" "$format" "../in/$tree" "$kind" "$code" "$input_kind" "$colour" \
            $((dithering * (c + kind + input_kind + order) % 2)) "$order"
        done
      done
    done
  done
done
for format in -32PAL256 -32PAL16 -32PAL2 -16PAL256; do
  for input_kind in "${input_kinds[@]:1}"; do
    describe "$format"
    add "${trees[input_kind]}" "$format" "../in/${trees[input_kind]}" 0 0 "$input_kind" 0 0 1
    if [ "$quick" -eq 1 ]; then break; fi
  done
done

# Codes a format refuses (quick mode: its first one), and unknown codes.
for format in $formats; do
  for code in $all_codes; do
    case " ${accepted[$format]} " in *" $code "*) continue ;; esac
    add - "$format" ../in/none 0 "$code" 0 0 0 0
    if [ "$quick" -eq 1 ]; then break; fi
  done
done
add - -888 ../in/none 2 13 0 0 0 1
add - -565 ../in/none 0 99 0 0 0 0
add - -565 ../in/none 0 01 0 0 0 0
add - -565 ../in/none 0 SRLE_TOO_LONG 0 0 0 0

# Switches. Quick mode: one run per format, the switches taking turns.
i=0
for format in $formats; do
  describe "$format"
  i=$((i + 1))
  if [ "$quick" -eq 1 ]; then
    case $((i % 4)) in
      0) add "$tree" "$format" "../in/$tree" 2 0 0 "$colour" 0 1 /HeaderType:T_IMAGE_INF ;;
      1) add "$tree" "$format" "../in/$tree" 0 "$rle" 0 "$colour" 0 0 /StrideAlign:4 ;;
      2) add "$tree" "$format" "../in/$tree" 2 "$rle" 0 "$colour" "$dithering" 0 /PremultipliedAlpha:yes ;;
      3) add "$tree" "$format" "../in/$tree" 2 0 0 "$colour" 0 1 /HeaderType:T_IMAGE_INF /StrideAlign:4 /PremultipliedAlpha:yes ;;
    esac
    continue
  fi
  add "$tree" "$format" "../in/$tree" 2 "$rle" 0 "$colour" 0 1 /HeaderType:T_IMAGE_INF
  add "$tree" "$format" "../in/$tree" 0 0 0 "$colour" 0 0 /HeaderType:T_IMAGE_INF
  add "$tree" "$format" "../in/$tree" 0 0 0 "$colour" 0 0 /StrideAlign:4
  add "$tree" "$format" "../in/$tree" 2 "$rle" 0 "$colour" 0 1 /StrideAlign:4
  add "$tree" "$format" "../in/$tree" 2 0 0 "$colour" 0 0 /StrideAlign:0x10
  if [ "$palette" -eq 0 ]; then
    png=${trees[1]}
    add "$tree" "$format" "../in/$tree" 2 0 0 "$colour" 0 0 /PremultipliedAlpha:yes
    add "$tree" "$format" "../in/$tree" 0 "$rle" 0 "$colour" "$dithering" 1 /PremultipliedAlpha:yes
    add "$png" "$format" "../in/$png" 2 "$rle" 1 "$colour" 0 1 /PremultipliedAlpha:yes
    add "$tree" "$format" "../in/$tree" 2 0 0 "$colour" 0 1 /PremultipliedAlpha:maybe
    [ "${#kinds[@]}" -eq 3 ] && add "$tree" "$format" "../in/$tree" 1 0 0 0 "$dithering" 0 /PremultipliedAlpha:yes
    add "$tree" "$format" "../in/$tree" 2 "$rle" 0 "$colour" "$dithering" 0 /HeaderType:T_IMAGE_INF /StrideAlign:4 /PremultipliedAlpha:yes
    add "$png" "$format" "../in/$png" 0 "$rle" 1 "$colour" 0 1 /HeaderType:T_IMAGE_INF /StrideAlign:8 /PremultipliedAlpha:yes
  fi
done
for format in -A4 -A1; do
  for kind in 0 2; do
    add bmp "$format" ../in/bmp "$kind" 0 0 0 0 0 /BitFieldEndian:little
    if [ "$quick" -eq 1 ]; then continue; fi
    add bmp "$format" ../in/bmp "$kind" 0 0 0 0 1 /BitFieldEndian:little
    add png "$format" ../in/png "$kind" 0 1 0 0 1 /BitFieldEndian:LITTLE /Width:304
  done
done
for format in -A8 -A4 -A1; do
  add bmp "$format" ../in/bmp 0 0 0 0 0 1 /Width:304
  if [ "$quick" -eq 1 ]; then continue; fi
  add bmp "$format" ../in/bmp 2 0 0 0 0 0 /Width:320 /HeaderType:T_IMAGE_INF
  add bmp "$format" ../in/bmp 0 0 0 0 0 0 /Width:304 /BitFieldEndian:little /StrideAlign:4
  add bmp "$format" ../in/bmp 2 0 0 0 0 1 /Width:40
done
add bmp -A8 ../in/bmp 2 42 0 0 0 1 /Width:0x140
add bmp -565 ../in/bmp 0 0 0 0 0 0 /headertype:T_IMAGE_INF /STRIDEALIGN:8
add bmp -565 ../in/bmp 2 0 0 0 0 0 /StrideAlign:4 /StrideAlign:8 /HeaderType:other
add - -565 ../in/none 2 0 0 0 0 0 /StrideAlign:0

# Compression names (quick mode: all four with -A8 and -8565, SRLE with the
# others), other colours, dither and byte-order spellings.
for format in -565 -888 -8888 -A8 -8 -888_C -8565 -888_A -32PAL16; do
  describe "$format"
  j=0
  for name in SRLE RLE_L8 RLE_L16 rle_l24; do
    j=$((j + 1))
    if [ "$quick" -eq 1 ] && [ "$j" -gt 1 ] && [ "$format" != -A8 ] && [ "$format" != -8565 ]; then continue; fi
    add "$tree" "$format" "../in/$tree" $(((j % 2) * 2)) "$name" 0 "$colour" 0 $((j % 2))
  done
done
add bmp -565 ../in/bmp 1 RLE_L8 0 0 0 0
add bmp -8 ../in/bmp 0 0 0 70000 0 1
add bmp -8 ../in/bmp 2 22 0 4294967295 0 0
add bmp -888_C ../in/bmp 0 24 0 16711935 0 0
add bmp -888_C ../in/bmp 2 0 0 0 0 1
add bmp -565 ../in/bmp 0 13 0 0 7 2
add bmp -8888 ../in/bmp 1 0 0 0 0 0
add bmp -A8 ../in/bmp 1 0 0 0 0 1

# Edge cases: lone files, wrong kinds, wide images, odd names, broken files.
add bmp -565 ../in/bmp/gradient.bmp 0 0 0 0 0 0
add bmp -8888 ../in/bmp/badge.bmp 2 15 0 0 0 1
add bmp -565 ../in/bmp/indexed/idx4.bmp 0 12 0 0 1 0
add pal16 -32PAL16 ../in/pal16/a_4bit.bmp 0 11 0 0 0 0
add png -8888 ../in/png/badge.png 0 13 1 0 0 0
add png -565 ../in/png/badge.png 0 0 0 0 0 0
add bmp -565 ../in/bmp/gradient.bmp 0 0 1 0 0 0
add bmp -565 ../in/bmp/gradient.bmp 2 0 2 0 0 1
if [ "$have_jpeg" -eq 1 ]; then
  add jpg -888 ../in/jpg/gradient.jpg 0 16 2 0 0 1
  add jpg -565 ../in/jpg/gradient.jpg 0 0 1 0 0 0
  add jpg_grey -565 ../in/jpg_grey 0 0 2 0 0 0
fi
add bmp -422 ../in/bmp 0 0 0 0 0 0
add - -565 ../in/missing 0 0 0 0 0 0
add - -565 ../in/missing.bmp 0 0 0 0 0 0
add empty -565 ../in/empty 0 0 0 0 0 0
add bmp -999 ../in/bmp 0 0 0 0 0 0
add bmp -565 ../in/bmp 3 0 0 0 0 0
add bmp -565 ../in/bmp 0 0 3 0 0 0
add bmp -565 ../in/bmp 0
for width in 65535 65536; do
  add wide$width -565 ../in/wide$width 0 0 0 0 0 0
  add wide$width -565 ../in/wide$width 2 13 0 0 1 1
  add wide$width -565 ../in/wide$width 1 0 0 0 0 0
  add wide$width -A1 ../in/wide$width 0 0 0 0 0 1 /BitFieldEndian:little
done
add 'in*' -565 '../in/in*/a.bmp' 0 0 0 0 0 0
add 'in*' -8 '../in/in*/a.bmp' 0 22 0 12345 0 1
add 'in*' -565 '../in/in*/a.bmp' 2 0 0 0 0 0
add 'in*' -565 '../in/in*' 0 12 0 0 0 0
add ctab -565 ../in/ctab 0 0 0 0 0 0
add ctab -8888 ../in/ctab 2 0 0 0 0 1
add dup -565 ../in/dup 0 0 0 0 0 0
add cname -565 ../in/cname 0 0 0 0 0 0
add cname -565 ../in/cname 2 0 0 0 0 0
add names -565 ../in/names 0 0 0 0 0 0
add names -888 ../in/names 2 11 0 0 0 1
add bad -565 ../in/bad 0 0 0 0 0 0
add core -565 ../in/core 0 0 0 0 0 0
add core256 -32PAL256 ../in/core256 0 0 0 0 0 0
add core256 -888 ../in/core256 2 0 0 0 0 1
add nested -565 ../in/nested 0 13 0 0 0 0

# ---------------------------------------------------------------------------
# Runner: one call per batch of cases. Each case runs once per program, each
# in a fresh copy of its input tree and a fresh output directory, then both
# sides are compared; writes RUN, FILES and DIFF lines to results/<first id>.
cat > "$work/run_pairs.py" <<'EOF'
import os, shutil, stat, subprocess, sys

work, lines = sys.argv[1], sys.argv[2:]
if not lines:
    sys.exit(0)
programs = {side: os.path.join(work, 'prog', name, 'pixorant') for side, name in (('a', 'old'), ('b', 'new'))}
placeholders = [(programs[side].encode(), b'<PROGRAM>') for side in 'ab'] + [(work.encode(), b'<TMP>')]
keep = os.environ.get('COMPARE_BUILDS_KEEP')
timeout = 300

def read(path):
    with open(path, 'rb') as f:
        return f.read()

def run_side(run, side, tree, arguments):
    top = os.path.join(run, side)
    os.makedirs(os.path.join(top, 'in'))
    os.makedirs(os.path.join(top, 'out'))
    if tree != '-':
        shutil.copytree(os.path.join(work, 'src', tree), os.path.join(top, 'in', tree), symlinks=True)
    env = dict(os.environ, LC_ALL='C', LD_LIBRARY_PATH=os.path.dirname(programs[side]))
    with open(top + '.stdout', 'wb') as out, open(top + '.stderr', 'wb') as err:
        try:
            return str(subprocess.run([programs[side]] + arguments, cwd=os.path.join(top, 'out'), env=env,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout).returncode)
        except subprocess.TimeoutExpired:
            return 'killed after %d s' % timeout

def normalise(data, side_dir):
    data = data.replace(side_dir.encode(), b'<RUN>')
    for old, new in placeholders:
        data = data.replace(old, new)
    return data

def show(line):
    text = line.decode('utf-8', 'backslashreplace')
    return repr(text if len(text) <= 150 else text[:150] + '...')

def listing(root):
    entries = {}
    for parent, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(parent, name)
            mode = os.lstat(path).st_mode
            entries[os.path.relpath(path, root)] = 'dir' if stat.S_ISDIR(mode) else 'link' if stat.S_ISLNK(mode) \
                else 'file' if stat.S_ISREG(mode) else 'other'
    return entries

def compare(run, status):
    diffs, files = [], 0
    if status['a'] != status['b']:
        diffs.append('exit status: old %s, new %s' % (status['a'], status['b']))
    for stream in ('stdout', 'stderr'):
        texts = [normalise(read(os.path.join(run, side + '.' + stream)), os.path.join(run, side)) for side in 'ab']
        if texts[0] != texts[1]:
            lines = [t.split(b'\n') for t in texts]
            n = next(k for k in range(max(map(len, lines))) if k >= min(map(len, lines)) or lines[0][k] != lines[1][k])
            old = show(lines[0][n]) if n < len(lines[0]) else '(none)'
            new = show(lines[1][n]) if n < len(lines[1]) else '(none)'
            diffs.append('%s line %d: old %s, new %s' % (stream, n + 1, old, new))
    trees = [listing(os.path.join(run, side)) for side in 'ab']
    for path in sorted(set(trees[0]) | set(trees[1])):
        kinds = [t.get(path) for t in trees]
        if 'file' in kinds:
            files += 1
        if None in kinds:
            diffs.append('%s: only %s (%s)' % (path, 'new' if kinds[0] is None else 'old', kinds[1] or kinds[0]))
        elif kinds[0] != kinds[1]:
            diffs.append('%s: old %s, new %s' % (path, kinds[0], kinds[1]))
        elif kinds[0] == 'link':
            if os.readlink(os.path.join(run, 'a', path)) != os.readlink(os.path.join(run, 'b', path)):
                diffs.append('%s: link targets differ' % path)
        elif kinds[0] == 'file':
            data = [read(os.path.join(run, side, path)) for side in 'ab']
            if data[0] != data[1]:
                shorter = min(map(len, data))
                at = next((k for k in range(shorter) if data[0][k] != data[1][k]), shorter)
                diffs.append('%s: differs at byte %d (old %d bytes, new %d bytes)' % (path, at, len(data[0]), len(data[1])))
    return diffs, files

out, total = [], 0
for line in lines:
    run_id, tree, arguments = line.split('\t', 2)
    run = os.path.join(work, 'r', run_id)
    status = {side: run_side(run, side, tree, arguments.split(' ')) for side in 'ab'}
    diffs, files = compare(run, status)
    total += files
    out += ['DIFF %s [%s] %s' % (run_id, arguments, d) for d in diffs] + ['RUN %s' % run_id]
    if diffs and keep:
        shutil.copytree(run, os.path.join(keep, run_id), symlinks=True, dirs_exist_ok=True)
    shutil.rmtree(run, ignore_errors=True)
out.append('FILES %d' % total)
with open(os.path.join(work, 'results', lines[0].split('\t', 1)[0]), 'w') as f:
    f.write('\n'.join(out) + '\n')
EOF

# ---------------------------------------------------------------------------
runs=$(wc -l < "$cases")
mode=full
[ "$quick" -eq 1 ] && mode=quick
say "inputs ready after $((SECONDS - started)) s"
say "$mode mode: $runs runs ($clips real PNGs, JPEG: ${jpeg_tool:-none}), $jobs at a time"
say "old: $old_program"
say "new: $new_program"
[ -n "${COMPARE_BUILDS_KEEP:-}" ] && mkdir -p "$COMPARE_BUILDS_KEEP"

xargs -r -d '\n' -n 24 -P "$jobs" "$python" -S "$work/run_pairs.py" "$work" < "$cases" || true
results=$work/results.all
cat "$work"/results/* > "$results" 2> /dev/null || true

compared=$(grep -c '^RUN ' "$results" || true)
files=$(awk '$1 == "FILES" { n += $2 } END { print n + 0 }' "$results")
grep '^DIFF ' "$results" | sort -k2,2 -s | sed 's/^DIFF /compare_builds: /' || true
differences=$(grep -c '^DIFF ' "$results" || true)
say "took $((SECONDS - started)) s"
echo "compare_builds: $runs runs, $files files compared, $differences differences"
if [ "$compared" -ne "$runs" ]; then
  say "only $compared of $runs runs were compared"
  exit 2
fi
if [ "$differences" -gt 0 ]; then exit 1; fi
exit 0
