#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the Linux unit tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, both Windows builds, and the
# window programs for real under Xvfb and Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
for preset in linux sanitize; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

for preset in win64 win32; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
bash scripts/xvfb-tests.sh
bash scripts/wine-tests.sh
bash scripts/fuzz.sh 60 100000  # a minute per fuzzer, a short soak; the long run is in the README
