#!/usr/bin/env bash
# Installs the Debian 12 packages Marvex needs to build and test.
# Safe to run again: it only calls apt-get when something is missing.
# `--windows` also installs the cross-compiler and Wine for the Windows build
# and its tests (tools/build-windows.sh).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  libx11-dev libxext-dev libxtst-dev libfreetype-dev libfontconfig-dev libpng-dev
  xvfb xauth fonts-liberation fonts-dejavu-core
  python3-pil
  lv2-dev lilv-utils
)
if [[ "${1:-}" == "--windows" ]]; then
  # The posix threading model: GCC's win32 model has no std::thread or std::mutex.
  # wine provides /usr/bin/wine, wine64 the 64-bit loader; googletest's sources
  # are cross-built for the tests run under Wine.
  # libz-mingw-w64-dev: zlib for marvex.exe's PNG encoder (no libpng or
  # libsndfile for mingw-w64 in Debian: marvex.exe has its own PNG and WAV code).
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 fonts-wine googletest
             libz-mingw-w64-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
