#!/usr/bin/env python3
"""Serves this folder to this computer's browsers, as Ombrel's page needs it served.

python3 serve.py [PORT]   (8615 unless given; Ctrl+C stops it)

The two Cross-Origin headers make the page cross-origin isolated, so the browser gives it
shared memory and the threaded program runs on every core. Files are sent with their
JavaScript and WebAssembly types, and browsers ask again whether a file changed instead of
fetching it anew. Only 127.0.0.1 is served: the address is not reachable from other machines.
Python's standard library only.
"""
import functools
import http.server
import os
import sys


class OmbrelHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.js': 'text/javascript', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
                      '.txt': 'text/plain; charset=utf-8', '.bmp': 'image/bmp'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8615
    folder = os.path.dirname(os.path.abspath(__file__))
    handler = functools.partial(OmbrelHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    print(f'Ombrel: open http://127.0.0.1:{server.server_address[1]}/ in a browser (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
