#!/usr/bin/env bash
# scripts/web-tests.sh: the browser page in Debian's chromium and Firefox ESR, where each is
# installed (tests/web/page_test.mjs, through puppeteer-core from tests/web's lock file, which
# drives Firefox through WebDriver BiDi), the fast path's identity check, the
# page's key table and the goldens of the build without SIMD built for WebAssembly and run
# under node, the package's contents, and the difference of the
# WebAssembly runtime's sinf and cosf from glibc's. Called by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The builds' output is kept out of the way, and shown when a step fails.
Quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    echo "FAILED: $*" >&2
    tail -n 40 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
[[ -f build/linux/build.ninja ]] || Quietly cmake --preset linux
Quietly cmake --preset web -DOMBREL_WERROR=ON
Quietly cmake --build --preset linux --target ombrel-headless ombrel-probe
Quietly cmake --build --preset web
(cd tests/web && Quietly npm ci --no-audit --no-fund --loglevel=error)

# This emscripten's loader fetches its .wasm by URL when node has fetch; without it, it
# reads the file.
echo "== web: the fast path's identity and the threads' calls in WebAssembly (threads), the page's key table"
(cd build/web && node --no-experimental-fetch ombrel-wasm-tests.js)
echo "== web: the goldens in the build without SIMD (the reference loops)"
(cd build/web && node --no-experimental-fetch ombrel-wasm-nosimd-tests.js --gtest_brief=1)

echo "== web: the C runtimes' sinf and cosf, glibc against WebAssembly"
work=build/web-tests
rm -rf "$work"
mkdir -p "$work"
build/linux/ombrel-probe turns "$work/turns-linux.raw"
node --no-experimental-fetch build/web/ombrel-probe.js turns "$work/turns-wasm.raw"
build/linux/ombrel-probe texture "$work/texture-linux.raw"
node --no-experimental-fetch build/web/ombrel-probe.js texture "$work/texture-wasm.raw"
differing=$( (cmp -l "$work/turns-linux.raw" "$work/turns-wasm.raw" || true) | awk '{print int(($1 - 1) / 8)}' | uniq | wc -l)
echo "  measured: $differing of 8193 mouse steps (-4096 to 4096 pixels) get a different sinf or cosf"
if cmp -s "$work/texture-linux.raw" "$work/texture-wasm.raw"; then
  echo "  the ring texture is the same bit for bit"
else
  echo "  FAILED: the ring texture differs between glibc and WebAssembly" >&2
  exit 1
fi

echo "== web: the package"
bash scripts/package-web.sh >/dev/null
listing=$(unzip -Z1 dist/ombrel-web.zip | LC_ALL=C sort | tr '\n' ' ')
want=""
for file in LICENSE README.txt index.html ombrel-nosimd.js ombrel-nosimd.wasm ombrel-page.js ombrel-threads.js ombrel-threads.wasm \
            ombrel-threads.worker.js ombrel.js ombrel.svg ombrel.wasm serve.py text1.bmp text1.txt; do
  want+="ombrel-web/$file "
done
want="ombrel-web/ $want"
if [[ $listing != "$want" ]]; then
  echo "  FAILED: dist/ombrel-web.zip holds: $listing" >&2
  exit 1
fi
echo "  dist/ombrel-web.zip holds one folder: the page, the three programs, the font files, the icon, the licence, README.txt and serve.py"

# Each browser engine that is installed; chromium at least.
for engine in chromium firefox; do
  binary=$( [[ $engine == chromium ]] && echo /usr/bin/chromium || echo /usr/bin/firefox-esr )
  if [[ $engine == firefox && ! -x $binary ]]; then
    echo "== web: the page in firefox: not installed (firefox-esr), left out"
    continue
  fi
  echo "== web: the page in $engine"
  (cd tests/web && OMBREL_BROWSER=$engine node --test page_test.mjs)
done
