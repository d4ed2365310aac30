#!/usr/bin/env bash
# scripts/package-web.sh: builds the browser page and packs it into dist/ombrel-web.zip, which
# unpacks into one folder, ombrel-web/: the page, its loader, the three programs, the font
# files, the icon, the licence, a short README.txt and serve.py, a server of Python's standard library
# that sends the two isolation headers. The threaded program runs only where the server
# sends them; elsewhere the page takes the single-thread one, and in a browser without
# WebAssembly SIMD the single-thread one built without it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh web
[[ -f build/web/build.ninja ]] || cmake --preset web >/dev/null
cmake --build --preset web --target ombrel-web ombrel-web-threads ombrel-web-nosimd >/dev/null

files=(index.html ombrel-page.js ombrel.js ombrel.wasm ombrel-threads.js ombrel-threads.wasm
       ombrel-threads.worker.js ombrel-nosimd.js ombrel-nosimd.wasm text1.txt text1.bmp ombrel.svg
       README.txt serve.py)
mkdir -p dist
rm -f dist/ombrel-web.zip
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/ombrel-web"
(cd build/web && cp "${files[@]}" "$stage/ombrel-web/")
cp LICENSE "$stage/ombrel-web/"
chmod 755 "$stage/ombrel-web/serve.py"
(cd "$stage" && zip -q -X -r "$OLDPWD/dist/ombrel-web.zip" ombrel-web)
echo "packed $(pwd)/dist/ombrel-web.zip"
