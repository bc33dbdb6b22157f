#!/usr/bin/env bash
# Packs the Windows x64 build into dist/marvex-windows-x64.zip: the five
# plug-in DLLs of plugins/family.txt and marvex.exe (stripped), and a short
# install note. Builds first (tools/build-windows.sh) unless BUILD_DIR is given
# and already built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
dist="$root/dist"
name="marvex-windows-x64"

mapfile -t names < <(awk '!/^#/ && NF {print $1}' "$root/plugins/family.txt")
mapfile -t libraries < <(awk '!/^#/ && NF {print $2}' "$root/plugins/family.txt")

[[ -f "$build/CMakeCache.txt" ]] || "$root/tools/build-windows.sh" "$build"
cmake --build "$build" -j "${MARVEX_JOBS:-$(nproc)}" --target "${libraries[@]}" marvex

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name"
for plugin in "${libraries[@]}"; do
  cp "$build/vst/$plugin.dll" "$stage/$name/"
done
cp "$build/bin/marvex.exe" "$stage/$name/"
x86_64-w64-mingw32-strip --strip-all "$stage/$name"/*.dll "$stage/$name/marvex.exe"

version="$(sed -n 's/^project(Marvex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
sed 's/$/\r/' > "$stage/$name/INSTALL.txt" <<NOTE
Marvex $version for Windows x64: ${#libraries[@]} VST 2.x effect plug-ins.

$(printf '  %s.dll\n' "${libraries[@]}")

Installing: copy the DLLs into the folder your host scans for VST 2 plug-ins,
then let the host rescan. Hosts name that folder in their plug-in settings;
common ones are

  C:\\Program Files\\VSTPlugins
  C:\\Program Files\\Common Files\\VST2

The plug-ins are 64-bit: they load in 64-bit hosts only. They need nothing
besides Windows itself and keep no files or settings; the host saves their
parameters with your project.

marvex.exe, a command-line host, renders WAV files through them and shows,
benchmarks and checks them. Keep it beside the DLLs (it finds them there, or
in the folders above), then in a command prompt:

  marvex help
  marvex info reverb
  marvex render delay input.wav output.wav
  marvex edit compressor
  marvex validate ${names[*]}
NOTE

mkdir -p "$dist"
rm -f "$dist/$name.zip"
(cd "$stage" && python3 -m zipfile -c "$dist/$name.zip" "$name")
echo "$dist/$name.zip"
python3 -m zipfile -l "$dist/$name.zip"
