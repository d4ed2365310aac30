#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the Linux unit tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the 64-bit ARM build's tests under
# qemu-user and its frames against the x86 build's, both Windows builds, the window
# programs for real under Xvfb and Wine, the Debian package installed and purged in a pristine
# root, the browser page in chromium, a bounded fuzz and soak run, and the run command on
# pristine Debian 12 roots of both architectures.
# On 64-bit ARM the Linux build is the ARM one; the stages that need an x86 machine are left
# out, each with a line saying why.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
stages=0
left_out=0
arm=0
[[ $(dpkg --print-architecture) == arm64 ]] && arm=1
leave_out() {
  echo "== $1: left out on 64-bit ARM: $2"
  left_out=$((left_out + 1))
}

for preset in linux sanitize; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  stages=$((stages + 1))
done

if [[ $arm -eq 1 ]]; then
  leave_out linux-arm64 "the linux stage above is already the native ARM build, and there is no x86 build here to compare its frames with"
else
  echo "== linux-arm64"
  cmake --preset linux-arm64 -DOMBREL_WERROR=ON >/dev/null
  cmake --build --preset linux-arm64 -j "$jobs"
  ctest --preset linux-arm64 -j "$jobs"
  bash scripts/arm64-frames.sh build/linux build/linux-arm64
  stages=$((stages + 1))
fi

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
if [[ $arm -eq 1 ]]; then
  leave_out wine "Wine runs x86 Windows programs only on an x86 machine"
else
  bash scripts/wine-tests.sh
  stages=$((stages + 1))
fi
bash scripts/web-tests.sh
stages=$((stages + 1))
bash scripts/fuzz.sh 60 1000000  # a minute per fuzzer and a million soak frames; the long run is in docs/testing.md
stages=$((stages + 1))

if [[ $arm -eq 1 ]]; then
  leave_out "pristine amd64" "an x86 root would run under emulation, which the stage sets up only for ARM roots on x86"
else
  bash scripts/pristine-tests.sh amd64
  stages=$((stages + 1))
fi
bash scripts/pristine-tests.sh arm64
stages=$((stages + 1))

# Every stage stops the script on its first failure, so reaching here means all passed.
if [[ $left_out -gt 0 ]]; then
  echo "test stages: $stages passed, 0 failed, $left_out left out on 64-bit ARM (said above)"
else
  echo "test stages: $stages passed, 0 failed"
fi
