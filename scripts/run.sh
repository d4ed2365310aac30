#!/usr/bin/env bash
# The README's run command: installs the build packages that are missing, builds the Linux
# program and ombrel-headless (not the tests or the benchmark) and starts the program from the
# directory this was run in, passing on any options (bash scripts/run.sh --window 1280x720).
# The program finds its font beside itself. With no display to open a window on,
# ombrel-headless draws the start frame into a PNG instead (scripts/run-built.sh says how).
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh build
# The tests and the benchmark are switched off, so configuring looks for no test library; the
# preset switches them on again for scripts/test.sh.
cmake --preset linux -DOMBREL_TESTS=OFF -DOMBREL_BENCH=OFF >/dev/null
# ombrel-headless too, for a machine with no display to open a window on.
cmake --build --preset linux --target ombrel ombrel-headless
cd "$here"
exec bash "$root/scripts/run-built.sh" "$root/build/linux" "$@"
