#!/usr/bin/env bash
# The README's run command: installs the build packages that are missing, builds the Linux
# program alone (not the tests or the benchmark) and starts it from the directory this was
# run in, passing on any options (bash scripts/run.sh --window 1280x720). The program finds
# its font beside itself. With no display to open a window on, it builds ombrel-headless
# instead and draws the start frame into a PNG.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh build
# The tests and the benchmark are switched off, so configuring looks for no test library; the
# preset switches them on again for scripts/test.sh.
cmake --preset linux -DOMBREL_TESTS=OFF -DOMBREL_BENCH=OFF >/dev/null
cmake --build --preset linux --target ombrel
build=$root/build/linux

headless_instead() {
  cmake --build --preset linux --target ombrel-headless
  "$build/ombrel-headless" --png "$build/start.png"
  echo "rendered the start frame into $build/start.png"
}

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window: drawing a picture instead"
  headless_instead
  exit 0
fi
cd "$here"
status=0
"$build/ombrel" "$@" || status=$?
# 3 is the program's own "found no display to open a window on", already said on stderr.
if [[ $status == 3 ]]; then
  cd "$root"
  headless_instead
  exit 0
fi
exit "$status"
