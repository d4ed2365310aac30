#!/usr/bin/env bash
# Builds the program and starts it from the build directory, where the font files are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux
cd build/linux
./ombrel-headless --png start.png
echo "rendered the start frame into $(pwd)/start.png"
