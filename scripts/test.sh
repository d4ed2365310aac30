#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the Linux unit tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the 64-bit ARM build's tests under
# qemu-user and its frames against the x86 build's, both Windows builds, the window
# programs for real under Xvfb and Wine, the Debian package installed and purged in a pristine
# root, the browser page in chromium, and a bounded fuzz and soak run.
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

echo "== linux-arm64"
cmake --preset linux-arm64 -DOMBREL_WERROR=ON >/dev/null
cmake --build --preset linux-arm64 -j "$jobs"
ctest --preset linux-arm64 -j "$jobs"
bash scripts/arm64-frames.sh build/linux build/linux-arm64
stages=$((stages + 1))

for preset in win64 win32; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  stages=$((stages + 1))
done

bash scripts/xvfb-tests.sh
stages=$((stages + 1))
bash scripts/package-tests.sh "$(dpkg --print-architecture)" build/linux
stages=$((stages + 1))
bash scripts/wine-tests.sh
stages=$((stages + 1))
bash scripts/web-tests.sh
stages=$((stages + 1))
bash scripts/fuzz.sh 60 1000000  # a minute per fuzzer and a million soak frames; the long run is in the README
stages=$((stages + 1))

# Every stage stops the script on its first failure, so reaching here means all passed.
echo "test stages: $stages passed, 0 failed"
