#!/usr/bin/env bash
# Renders every factory program of every plug-in with two builds and compares
# the files byte for byte: the built-in demo, an impulse and white noise, at
# 44.1 kHz and at 96 kHz, in small and odd blocks; and the `marvex info` of
# every program (names, labels, display texts). For changes that must not
# alter what the plug-ins do.
#   tools/compare-renders.sh OLD_BUILD NEW_BUILD [PLUGIN...]
# Each build is a build folder holding bin/marvex and vst/. Prints one line per
# plug-in and exits 1 when any file differs (the differing names are listed).
set -euo pipefail
old="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
plugins=("$@")
((${#plugins[@]})) || mapfile -t plugins < <(awk '!/^#/ && NF {print $1}' "$root/plugins/family.txt")

work="$(mktemp -d)"; [[ -n "${KEEP_WORK:-}" ]] && echo "work: $work"
trap '[[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT

# Inputs: a unit impulse and a second of white noise, stereo float WAV files.
/usr/bin/python3 - "$work" <<'EOF'
import random, struct, sys, wave
def write(path, rate, frames):
    data = b"".join(struct.pack("<ff", l, r) for l, r in frames)
    with open(path, "wb") as f:
        fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
random.seed(7)
for rate in (44100, 96000):
    write("%s/impulse-%d.wav" % (sys.argv[1], rate), rate, [(1.0, 0.5)] + [(0.0, 0.0)] * (rate // 2))
    write("%s/noise-%d.wav" % (sys.argv[1], rate), rate,
          [(random.uniform(-0.5, 0.5), random.uniform(-0.5, 0.5)) for _ in range(rate)])
EOF

# The same file, or two WAV files whose chunks differ only in the PEAK
# chunk's time stamp (libsndfile writes one into float files).
same() {
  cmp -s "$1" "$2" && return 0
  [[ "$1" == *.wav ]] || return 1
  /usr/bin/python3 - "$1" "$2" <<'PY'
import struct, sys
def chunks(path):
    data = open(path, "rb").read()
    out, at = {}, 12
    while at + 8 <= len(data):
        tag, size = struct.unpack_from("<4sI", data, at)
        body = data[at + 8:at + 8 + size]
        out[tag] = body[8:] if tag == b"PEAK" else body  # version and time stamp first
        at += 8 + size + (size & 1)
    return out
sys.exit(0 if chunks(sys.argv[1]) == chunks(sys.argv[2]) else 1)
PY
}

count_programs() {
  MARVEX_PLUGIN_PATH="$1/vst" "$1/bin/marvex" info "$2" | sed -n 's/^Programs (\([0-9]*\)):$/\1/p'
}

status=0
for plugin in "${plugins[@]}"; do
  programs="$(count_programs "$old" "$plugin")"
  ((programs > 0)) || { echo "$plugin: no programs found in $old"; exit 1; }
  differ=()
  for ((p = 0; p < programs; ++p)); do
    for build in old new; do
      dir="$work/$build/$plugin/$p"
      mkdir -p "$dir"
      exe="${!build}/bin/marvex"
      lib="${!build}/vst"
      export MARVEX_PLUGIN_PATH="$lib"
      "$exe" info "$plugin" --program "$p" | grep -v '^File:' >"$dir/info.txt"
      "$exe" render "$plugin" --demo "$dir/demo.wav" --program "$p" --tail 2 --format float >/dev/null 2>&1
      "$exe" render "$plugin" --demo "$dir/demo-96k-odd.wav" --program "$p" --rate 96000 --block 37 --tail 1 \
        --format float >/dev/null 2>&1
      for rate in 44100 96000; do
        "$exe" render "$plugin" "$work/impulse-$rate.wav" "$dir/impulse-$rate.wav" --program "$p" --tail 3 \
          --block 64 >/dev/null 2>&1
        "$exe" render "$plugin" "$work/noise-$rate.wav" "$dir/noise-$rate.wav" --program "$p" --tail 1 \
          >/dev/null 2>&1
      done
    done
    for f in "$work/old/$plugin/$p"/*; do
      same "$f" "$work/new/$plugin/$p/$(basename "$f")" || differ+=("$p/$(basename "$f")")
    done
  done
  files=$(find "$work/new/$plugin" -type f | wc -l)
  if ((${#differ[@]})); then
    echo "$plugin: ${#differ[@]} of $files files differ: ${differ[*]}"
    status=1
  else
    echo "$plugin: $programs programs, $files files identical"
  fi
done
exit "$status"
