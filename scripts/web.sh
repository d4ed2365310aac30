#!/usr/bin/env bash
# scripts/web.sh [PORT]: builds the browser page (the web preset, into build/web) and serves
# build/web on 127.0.0.1 with the two headers that make the page cross-origin isolated, so
# the browser gives it shared memory and the threaded build runs. Prints the address; stops
# with Ctrl+C. Installs Debian's emscripten first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-18615}

bash scripts/install-deps.sh web
[[ -f build/web/build.ninja ]] || cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" --target ombrel-web ombrel-web-threads ombrel-web-nosimd >/dev/null

echo "Ombrel in a browser: http://127.0.0.1:$port/"
exec python3 - "$port" build/web <<'PY'
import functools, http.server, sys

class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, '.wasm': 'application/wasm',
                      '.js': 'text/javascript'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, *args):
        pass

handler = functools.partial(IsolatedHandler, directory=sys.argv[2])
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), handler).serve_forever()
PY
