#!/usr/bin/env bash
# The whole test suite: installs what is needed, then
#   1. builds and runs the unit and end-to-end tests (editor tests under Xvfb included;
#      on Linux the LV2 bundles too, with lilv's lv2ls, lv2info and lv2apply),
#   2. checks the committed skins against their drawing program and validates
#      the five plug-ins with `marvex validate` (editor checks under Xvfb),
#   3. runs the tests again built with AddressSanitizer + UndefinedBehaviorSanitizer,
#   4. runs the thread checks (unit tests and the validator's) built with ThreadSanitizer,
#   5. renders through every plug-in under valgrind memcheck,
#   6. fuzzes each plug-in for MARVEX_FUZZ_SECONDS (default 30) with libFuzzer,
#   7. cross-builds the Windows x64 plug-ins and marvex.exe and runs their tests
#      under Wine, headless: the unit and editor tests, marvex.exe end to end,
#      marvex.exe validate on the five DLLs, renders compared with the Linux
#      marvex's bit for bit; checks what each DLL and marvex.exe import.
# `tools/test.sh --quick` runs step 1 only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${MARVEX_JOBS:-$(nproc)}"
quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

stage() { printf '\n==> %s (%s)\n' "$*" "$(date +%T)"; }
mapfile -t plugins < <(awk '!/^#/ && NF {print $1}' "$root/plugins/family.txt")

stage "dependencies"
if ((quick)); then "$root/tools/install-deps.sh"; else "$root/tools/install-deps.sh" --windows; fi

stage "build and unit tests"
"$root/tools/build.sh"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
((quick)) && exit 0

stage "skins"
/usr/bin/python3 "$root/tools/skins/test_skins.py"

marvex="$root/build/bin/marvex"
stage "validate"
xvfb-run -a -s "-screen 0 1024x768x24" "$marvex" validate "${plugins[@]}"

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
# Sanitizer builds at -O1 with line tables only: half the compile time of -O2 -g,
# and the level the sanitizers are made for.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
MARVEX_BUILD_DIR="$root/build-asan" "$root/tools/build.sh" "${sanitizer_flags[@]}" -DMARVEX_SANITIZE=address,undefined
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

stage "ThreadSanitizer"
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" "${sanitizer_flags[@]}" -DMARVEX_SANITIZE=thread >/dev/null
cmake --build "$tsan" -j "$jobs" --target family_tests delay_tests delay_editor_tests marvex
export TSAN_OPTIONS=halt_on_error=1
"$tsan/bin/family_tests" --gtest_filter='*Threads*'
"$tsan/bin/delay_tests" --gtest_filter='*Threads*'
"$tsan/bin/delay_editor_tests" --gtest_filter='*Races*'
"$tsan/bin/marvex" validate --quick --only threads "${plugins[@]}"
unset TSAN_OPTIONS

stage "valgrind memcheck"
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  "$marvex" demo "$root/build/valgrind-demo" --tail 0.5 --force

# The fuzzers run one process at a time, so the Windows cross-build runs
# beside them, its output kept for when it fails.
stage "fuzzing, and the Windows x64 build beside it"
windows_log="$root/build/windows-build.log"
"$root/tools/build-windows.sh" "$root/build-windows" >"$windows_log" 2>&1 &
windows_build=$!
"$root/tools/fuzz.sh" "${MARVEX_FUZZ_SECONDS:-30}" "${plugins[@]}"

stage "Windows x64 under Wine"
if ! wait "$windows_build"; then
  cat "$windows_log"
  echo "test.sh: the Windows build failed" >&2
  exit 1
fi
tail -n 1 "$windows_log"
# ctest starts the prefix's wineserver (fixture wine_prefix) and stops it after.
status=0
(cd "$root/build-windows" && ctest --output-on-failure -j "$jobs") || status=$?
"$root/tools/wine-env.sh" stop "$root/build-windows/wine-prefix"
stage "finished, status $status"
exit "$status"
