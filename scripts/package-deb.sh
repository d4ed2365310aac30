#!/usr/bin/env bash
# Makes the Debian package dist/ombrel_VERSION-RELEASE_ARCH.deb: ombrel and ombrel-headless,
# the digit font, the menu entry and icon, the manual pages and the copyright file, with the
# dependencies dpkg-shlibdeps finds in the binaries. Tests and benchmark are not built.
#   bash scripts/package-deb.sh          for this machine's architecture, built here
#   bash scripts/package-deb.sh arm64    on an amd64 machine: built natively in a pristine
#                                        arm64 Debian 12 root under qemu-user, from the commit
#                                        checked out (scripts/pristine-root.sh), which is slow
# Installs what it needs through scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)
arch=${1:-$native}
mkdir -p dist

if [[ $arch != "$native" ]]; then
  root=$(pwd)/build/deb-root-$arch
  bash scripts/pristine-root.sh remove "$root"
  trap 'bash scripts/pristine-root.sh remove "$root"' EXIT
  bash scripts/pristine-root.sh make "$arch" "$root"
  bash scripts/pristine-root.sh clone "$root"
  bash scripts/pristine-root.sh run "$root" bash scripts/package-deb.sh
  cp "$root"/root/ombrel/dist/ombrel_*_"$arch".deb dist/
  ls dist/ombrel_*_"$arch".deb
  exit 0
fi

bash scripts/install-deps.sh package >&2
# Debian's own build flags with all its hardening (stack protector, fortified calls, read-only
# relocations bound at start), which change no float operation; CMake reads no CPPFLAGS, so
# they join the C++ flags. The release build's -O3 comes after their -O2 and wins, as in every
# other build.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
rm -rf build/deb
cmake --preset deb >/dev/null
cmake --build --preset deb -j "$(nproc)" >&2
# Without SDL2 the build makes no window program, and the package would lack it.
[[ -x build/deb/ombrel ]] || { echo "package-deb: build/deb/ombrel was not built (is libsdl2-dev there?)" >&2; exit 1; }
cpack --preset deb >&2
rm -f dist/ombrel_*_"$arch".deb
cp build/deb/ombrel_*_"$arch".deb dist/
ls dist/ombrel_*_"$arch".deb
