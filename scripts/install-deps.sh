#!/usr/bin/env bash
# Installs the Debian packages that are missing for a set of uses:
#   scripts/install-deps.sh build   what building and running the program needs
#   scripts/install-deps.sh web     what building the browser page needs (Debian's emscripten)
#   scripts/install-deps.sh test    all of that, plus the cross compilers, Wine, Xvfb, chromium and
#                                   the tools the tests use
# Runs apt-get as root, or through sudo.
set -euo pipefail

build=(build-essential cmake ninja-build libsdl2-dev libpng-dev)
# emscripten's optimiser needs acorn, which Debian packages apart for its own node; the
# tests built to WebAssembly compile GoogleTest from Debian's sources.
web=(cmake ninja-build emscripten node-acorn googletest)
test=("${build[@]}" "${web[@]}" chromium libgtest-dev libbenchmark-dev libx11-dev
      g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
      wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick zip unzip
      clang-14 libclang-rt-14-dev)

case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  web) wanted=("${web[@]}") ;;
  test) wanted=("${test[@]}") ;;
  *) echo "usage: $0 [build|web|test]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
