#!/usr/bin/env bash
# Measures the five Marvex plug-ins side by side with the free VST 2.x plug-ins
# a Debian user would pick instead, in one run of `marvex bench` (rounds
# alternate, thread CPU time, medians), at 44.1 kHz with blocks of 512:
#   tools/bench.sh [--before DIR] [marvex bench options...]
# Each of ours runs on the fastest path the processor has and again on the
# SSE2 baseline every x86-64 processor runs (PLUGIN@sse2). --before DIR adds
# the plug-ins of another build (DIR/vst, e.g. one of an earlier commit) next
# to ours, for before/after figures from the same run.
# Peers are taken when installed: lsp-plugins-vst (Compressor Stereo,
# Slap-back Delay Stereo) and dragonfly-reverb-vst (Room and Plate reverbs).
# Extra options go to marvex bench (e.g. --seconds 30, --block 64).
# Benchmarks never gate the tests: tools/test.sh does not run this.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARVEX_BUILD_DIR:-$root/build}"
before=""
if [[ "${1:-}" == "--before" ]]; then
  before="$2"
  shift 2
fi

"$root/tools/build.sh" >/dev/null
marvex="$build/bin/marvex"

# The family's short names and library files, in the family's order.
declare -A file=()
names=()
while read -r name library; do
  file[$name]=$library
  names+=("$name")
done < <(awk '!/^#/ && NF' "$root/plugins/family.txt")
declare -A peers=(
  [compressor]="/usr/lib/vst/lsp-plugins/compressor-stereo.so"
  [delay]="/usr/lib/vst/lsp-plugins/slap-delay-stereo.so"
  [reverb]="/usr/lib/lxvst/DragonflyRoomReverb-vst.so /usr/lib/lxvst/DragonflyPlateReverb-vst.so"
  [flanger]=""
  [chorus]=""
)

contenders=()
for p in "${names[@]}"; do
  contenders+=("$build/vst/${file[$p]}.so" "$build/vst/${file[$p]}.so@sse2")
  [[ -n "$before" ]] && contenders+=("$before/vst/${file[$p]}.so")
  for peer in ${peers[$p]:-}; do
    if [[ -f "$peer" ]]; then
      contenders+=("$peer")
    else
      echo "note: $peer is not installed (apt-get install lsp-plugins-vst dragonfly-reverb-vst)" >&2
    fi
  done
done

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
options=("$@")
[[ " $* " == *" --seconds"* ]] || options+=(--seconds 20)
"$marvex" bench "${contenders[@]}" "${options[@]}"
