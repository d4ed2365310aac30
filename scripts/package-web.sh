#!/usr/bin/env bash
# scripts/package-web.sh: builds the browser page and packs the static files a web server
# needs into dist/ombrel-web.zip: the page, its loader, the three programs, the font
# files and the licence. The threaded program runs only where the server sends the two isolation headers
# (see scripts/web.sh); elsewhere the page takes the single-thread one, and in a browser
# without WebAssembly SIMD the single-thread one built without it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh web
[[ -f build/web/build.ninja ]] || cmake --preset web >/dev/null
cmake --build --preset web --target ombrel-web ombrel-web-threads ombrel-web-nosimd >/dev/null

files=(index.html ombrel-page.js ombrel.js ombrel.wasm ombrel-threads.js ombrel-threads.wasm
       ombrel-threads.worker.js ombrel-nosimd.js ombrel-nosimd.wasm text1.txt text1.bmp)
mkdir -p dist
rm -f dist/ombrel-web.zip
(cd build/web && zip -q -X ../../dist/ombrel-web.zip "${files[@]}")
zip -q -X dist/ombrel-web.zip LICENSE
echo "packed $(pwd)/dist/ombrel-web.zip"
