#!/usr/bin/env bash
# The demo input (written once, as 24-bit WAV, by the Linux marvex) rendered
# through each plug-in by the Linux marvex and by marvex.exe under Wine, both
# to 32-bit float WAV: the samples must be the same, bit for bit.
#   renders_match_linux.sh LINUX_MARVEX WINE_ENV PREFIX MARVEX_EXE OUTDIR
set -euo pipefail
linux="$1" wine_env="$2" prefix="$3" exe="$4" out="$5"
if [[ ! -x "$linux" ]]; then
  echo "no Linux marvex at $linux (build it with tools/build.sh): skipped"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
"$linux" render delay --demo "$out/linux-delay-demo.wav" --write-input "$out/input.wav" --tail 0 >/dev/null
winpath() { printf 'Z:%s' "${1//\//\\}"; }

status=0
for plugin in delay reverb flanger chorus compressor; do
  "$linux" render "$plugin" "$out/input.wav" "$out/linux-$plugin.wav" --format float >/dev/null
  "$wine_env" run "$prefix" "$exe" render "$plugin" "$(winpath "$out/input.wav")" \
    "$(winpath "$out/windows-$plugin.wav")" --format float >/dev/null
  python3 - "$plugin" "$out/linux-$plugin.wav" "$out/windows-$plugin.wav" <<'PY' || status=1
import struct, sys

def samples(path):
    data = open(path, "rb").read()
    at, fmt = 12, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
        if chunk == b"data":
            return fmt, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")

plugin = sys.argv[1]
(linux_fmt, linux), (windows_fmt, windows) = samples(sys.argv[2]), samples(sys.argv[3])
if linux_fmt != windows_fmt:
    sys.exit(f"{plugin}: formats differ: Linux {linux_fmt}, Windows {windows_fmt}")
if linux != windows:
    a, b = struct.iter_unpack("<f", linux), struct.iter_unpack("<f", windows)
    first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), None)
    sys.exit(f"{plugin}: {len(linux) // 4} and {len(windows) // 4} samples; first difference at sample {first}")
print(f"{plugin}: {len(linux) // 4} samples, the same on Linux and Windows")
PY
done
exit "$status"
