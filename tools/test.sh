#!/usr/bin/env bash
# The whole test suite: install what is needed, build, run every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
cd "$root/build"
ctest --output-on-failure -j "${MARVEX_JOBS:-$(nproc)}"
