#!/usr/bin/env bash
# The main job: install what is needed, build, and render the built-in demo
# input through every plug-in into out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
"$root/build/bin/marvex" demo "${1:-$root/out}" --force
