#!/usr/bin/env bash
# The README's run command: installs the build packages that are missing, builds the linux
# preset and starts the full-screen program from the build directory, where the font files
# are. With no display to open a window on, it draws the start frame into a PNG instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux
cd build/linux

headless_instead() {
  ./ombrel-headless --png start.png
  echo "rendered the start frame into $(pwd)/start.png"
}

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window: drawing a picture instead"
  headless_instead
  exit 0
fi
status=0
./ombrel || status=$?
# 2 is the program's own "found no display to open a window on", already said on stderr.
if [[ $status == 2 ]]; then
  headless_instead
  exit 0
fi
exit "$status"
