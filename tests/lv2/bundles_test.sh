#!/usr/bin/env bash
# The LV2 bundles as hosts see them, through lilv's own tools:
#   - installed under a prefix, `lv2ls` lists the whole family and `lv2info`
#     reads every bundle (ports, presets) without a warning;
#   - `lv2apply` renders the demo input through each bundle sample for sample
#     as `marvex render` does through the VST 2.x plug-in, at the first
#     program (the ports' defaults) and at the third (its preset's values).
# usage: bundles_test.sh BUILD_DIR MARVEX FAMILY_TXT
set -euo pipefail
build="$1" marvex="$2" family="$3"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
export LV2_PATH="$work/prefix/lib/lv2"
mapfile -t names < <(awk '!/^#/ && NF {print $1}' "$family")
mapfile -t libraries < <(awk '!/^#/ && NF {print $2}' "$family")

listed="$(lv2ls)"
for name in "${names[@]}"; do
  uri="urn:brenmoor:marvex:$name"
  grep -qx "$uri" <<<"$listed" || fail "lv2ls does not list $uri"
  lv2info "$uri" >"$work/info" 2>"$work/warnings" || fail "lv2info $uri failed"
  [[ ! -s "$work/warnings" ]] || fail "lv2info $uri warns: $(cat "$work/warnings")"
  grep -q "Presets:" "$work/info" || fail "lv2info $uri shows no presets"
done

"$marvex" render delay --demo "$work/ignored.wav" --write-input "$work/demo.wav" --tail 0 --force >/dev/null
python3 "$here/wav_floats.py" to-float "$work/demo.wav" "$work/in.wav"

# -c SYMBOL VALUE for each control of preset N (01, 02, ...) in presets.ttl.
preset_controls() {
  awk -v want=":preset:$2>" '
    index($0, "<") == 1 { inside = index($0, want) > 0 }
    inside && $1 == "lv2:symbol" { gsub(/"/, "", $2); symbol = $2 }
    inside && $1 == "pset:value" { printf "-c %s %s ", symbol, $2 }' "$1"
}

for i in "${!names[@]}"; do
  name="${names[$i]}" bundle="$LV2_PATH/${libraries[$i]}.lv2"
  for program in 0 2; do
    controls=""
    ((program == 0)) || controls="$(preset_controls "$bundle/presets.ttl" "$(printf %02d $((program + 1)))")"
    [[ $program == 0 || -n "$controls" ]] || fail "$name: no preset $((program + 1)) in presets.ttl"
    "$marvex" render "$name" "$work/in.wav" "$work/vst.wav" --program "$program" --tail 0 --force >/dev/null
    # shellcheck disable=SC2086
    lv2apply $controls -i "$work/in.wav" -o "$work/lv2.wav" "urn:brenmoor:marvex:$name"
    python3 "$here/wav_floats.py" same "$work/vst.wav" "$work/lv2.wav" ||
      fail "$name, program $program: the LV2 render differs from the VST 2.x render"
    echo "$name program $program: same samples"
  done
done
