#!/usr/bin/env bash
# Fuzzes plug-ins with libFuzzer: random sequences of host calls, parameter
# values, program changes and process calls of random sizes.
#   tools/fuzz.sh [SECONDS] [PLUGIN...]     (default: 60 s each, all five)
# A long run: tools/fuzz.sh 3600 reverb. Crashes land in build-fuzz/crashes/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
plugins=("$@")
((${#plugins[@]})) || plugins=(delay reverb flanger chorus compressor)
build="$root/build-fuzz"

declare -A file=([delay]=marvexdelay [reverb]=MarvexVerb [flanger]=MarvexFlanger [chorus]=MarvexChorus
                 [compressor]=MarvexCompressor)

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
