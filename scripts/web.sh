#!/usr/bin/env bash
# scripts/web.sh [PORT]: builds the browser page (the web preset, into build/web) and serves
# build/web on 127.0.0.1 through the package's serve.py, with the two headers that make the
# page cross-origin isolated, so the browser gives it shared memory and the threaded build
# runs, and with revalidation instead of fresh downloads. Prints the address; stops with
# Ctrl+C. Installs Debian's emscripten first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-18615}

bash scripts/install-deps.sh web
[[ -f build/web/build.ninja ]] || cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" --target ombrel-web ombrel-web-threads ombrel-web-nosimd >/dev/null

# The package's own server script, which the build puts beside the page.
exec python3 build/web/serve.py "$port"
