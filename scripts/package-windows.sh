#!/usr/bin/env bash
# scripts/package-windows.sh: builds both Windows executables and packs them, each beside its
# own copy of the font files, with the readme and the licence, into dist/ombrel-windows.zip.
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in win64 win32; do
  [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target ombrel
done

stage=build/package-windows
rm -rf "$stage"
for pair in x64:win64 x86:win32; do
  folder=${pair%%:*}
  preset=${pair#*:}
  mkdir -p "$stage/$folder"
  cp "build/$preset/Ombrel.exe" assets/text1.txt assets/text1.bmp "$stage/$folder/"
done
# Windows' own tools show a readme with bare line feeds on one line.
sed 's/$/\r/' app/win32/readme.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"

mkdir -p dist
rm -f dist/ombrel-windows.zip
(cd "$stage" && zip -q -X -r ../../dist/ombrel-windows.zip LICENSE.txt README.txt x64 x86)
echo "packed $(pwd)/dist/ombrel-windows.zip"
