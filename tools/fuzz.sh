#!/usr/bin/env bash
# Fuzzes plug-ins with libFuzzer: random sequences of host calls, parameter
# values, program changes and process calls of random sizes.
#   tools/fuzz.sh [SECONDS] [PLUGIN...]     (default: 60 s each, the whole family)
# A long run: tools/fuzz.sh 3600 reverb. Crashes land in build-fuzz/crashes/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
plugins=("$@")
build="$root/build-fuzz"

# Short names and library files of the family.
declare -A file=()
while read -r name library; do
  file[$name]=$library
  ((${#@})) || plugins+=("$name")
done < <(awk '!/^#/ && NF' "$root/plugins/family.txt")
for p in "${plugins[@]}"; do
  [[ -n "${file[$p]:-}" ]] || { echo "fuzz.sh: '$p' is not in plugins/family.txt" >&2; exit 2; }
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVEX_FUZZ=ON \
  -DMARVEX_BUILD_TESTS=OFF -DMARVEX_SANITIZE=address,undefined >/dev/null
targets=(plugin_fuzzer)
for p in "${plugins[@]}"; do targets+=("${file[$p]}"); done
cmake --build "$build" -j "${MARVEX_JOBS:-$(nproc)}" --target "${targets[@]}"

mkdir -p "$build/crashes"
for p in "${plugins[@]}"; do
  corpus="$build/corpus/$p"
  mkdir -p "$corpus"
  echo "fuzzing $p for $seconds s"
  log="$build/fuzz-$p.log"
  if ! MARVEX_FUZZ_PLUGIN="$build/vst/${file[$p]}.so" "$build/bin/plugin_fuzzer" "$corpus" \
      -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$build/crashes/$p-" \
      -print_final_stats=1 >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzzing found a crash in $p: $(ls "$build/crashes/$p-"* 2>/dev/null)"
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$log" | tr '\n' ' '
  echo
done
