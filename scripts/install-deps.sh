#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz,
# benchmark and package. Idempotent: only packages that are missing are
# installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  ninja-build dpkg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libcli11-dev nlohmann-json3-dev nettle-dev liblz4-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-ipafont-gothic
  xvfb xauth chromium
  xxd hyperfine time file locales
  clang libclang-rt-14-dev
  openclipart-png
  # bench/quantise_bench.sh: the peer it measures against (run as a separate
  # program, never linked or shipped) and its photos
  pngquant mate-backgrounds
  # bench/lvgl_bench.sh: what LVGL's converter (run as a separate program with
  # /usr/bin/python3, never shipped) imports, and Pillow for its photos
  python3-png python3-lz4 python3-pil
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
