#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the Linux unit tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, both Windows builds, the window
# programs for real under Xvfb and Wine, the browser page in chromium, and a bounded fuzz and
# soak run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
stages=0
for preset in linux sanitize; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  stages=$((stages + 1))
done

for preset in win64 win32; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  stages=$((stages + 1))
done

bash scripts/xvfb-tests.sh
stages=$((stages + 1))
bash scripts/wine-tests.sh
stages=$((stages + 1))
bash scripts/web-tests.sh
stages=$((stages + 1))
bash scripts/fuzz.sh 60 1000000  # a minute per fuzzer and a million soak frames; the long run is in the README
stages=$((stages + 1))

# Every stage stops the script on its first failure, so reaching here means all passed.
echo "test stages: $stages passed, 0 failed"
