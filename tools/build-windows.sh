#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-ins and marvex.exe (and the tests run under
# Wine) with mingw-w64 into build-windows/ (or the folder given): plug-ins in
# vst/, marvex.exe and the test programs in bin/. Extra arguments go to
# cmake's configure step. Installs the cross-compiler and Wine when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
[[ $# -gt 0 ]] && shift
jobs="${MARVEX_JOBS:-$(nproc)}"

"$root/tools/install-deps.sh" --windows

if [[ ! -f "$build/CMakeCache.txt" || $# -gt 0 ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" "$@"
fi
cmake --build "$build" -j "$jobs"
