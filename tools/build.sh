#!/usr/bin/env bash
# Configures (once) and builds Marvex into build/. Extra arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARVEX_BUILD_DIR:-$root/build}"
jobs="${MARVEX_JOBS:-$(nproc)}"

if [[ ! -f "$build/CMakeCache.txt" || $# -gt 0 ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" -j "$jobs"
