#!/usr/bin/env bash
# Installs the Debian packages that are missing for a set of uses:
#   scripts/install-deps.sh build   what building and running the program needs
#   scripts/install-deps.sh video   the build's, with FFmpeg's libraries, through which
#                                   ombrel-headless writes video (found by pkg-config)
#   scripts/install-deps.sh package what making the Debian package needs (the video build's,
#                                   with dpkg-shlibdeps and file, through which CPack finds
#                                   the dependencies)
#   scripts/install-deps.sh web     what building the browser page needs (Debian's emscripten)
#   scripts/install-deps.sh pictures what scripts/make-pictures.sh needs (the video build's,
#                                   with python3 for the plots)
#   scripts/install-deps.sh test    all of that, plus the cross compilers, qemu-user, Wine, Xvfb,
#                                   chromium and firefox-esr, node and npm, debootstrap, lintian and
#                                   the tools the tests use (git clones the commit into the pristine
#                                   roots, python3 checks the documents' links)
# Runs apt-get as root, or through sudo.
set -euo pipefail

build=(build-essential cmake ninja-build libsdl2-dev libpng-dev)
# emscripten's optimiser needs acorn, which Debian packages apart for its own node; the
# tests built to WebAssembly compile GoogleTest from Debian's sources.
web=(cmake ninja-build emscripten node-acorn googletest)
video=("${build[@]}" pkg-config libavcodec-dev libavformat-dev libswscale-dev libavutil-dev)
package=("${video[@]}" dpkg-dev file)
# The animation in the README is made with --video, so the pictures need the video build.
pictures=("${video[@]}" python3)
test=("${package[@]}" "${web[@]}" lintian desktop-file-utils chromium firefox-esr libgtest-dev libx11-dev
      g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
      g++-aarch64-linux-gnu qemu-user
      wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick zip unzip
      clang-14 libclang-rt-14-dev nodejs npm debootstrap qemu-user-static git libsimde-dev python3)
# What only an x86 machine uses: the cross compiler to 64-bit ARM and the emulator its tests
# run under, Wine, which runs x86 Windows programs, and SIMDe, which runs the AVX-512 code on
# an x86 processor without it. On 64-bit ARM the linux build is the ARM one and
# scripts/test.sh leaves those stages out.
if [[ $(dpkg --print-architecture) == arm64 ]]; then
  x86_only=" g++-aarch64-linux-gnu qemu-user qemu-user-static wine wine64 wine32:i386 libsimde-dev "
  kept=()
  for pkg in "${test[@]}"; do
    [[ $x86_only == *" $pkg "* ]] || kept+=("$pkg")
  done
  test=("${kept[@]}")
fi

case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  video) wanted=("${video[@]}") ;;
  package) wanted=("${package[@]}") ;;
  web) wanted=("${web[@]}") ;;
  pictures) wanted=("${pictures[@]}") ;;
  test) wanted=("${test[@]}") ;;
  *) echo "usage: $0 [build|video|package|web|pictures|test]" >&2; exit 2 ;;
esac

# A name counts as present when a package of it is installed or an installed package provides
# it: a node built elsewhere that brings its own npm must not be replaced by Debian's. A name
# without an architecture means the machine's own (or one for all).
native=$(dpkg --print-architecture)
present=$(dpkg-query -W -f='${Status}\t${Architecture}\t${Package}, ${Provides}\n' 2>/dev/null |
  awk -F'\t' -v native="$native" '$1 == "install ok installed" {
    gsub(/ *\([^)]*\)/, "", $3)
    n = split($3, names, / *, */)
    for (i = 1; i <= n; i++) if (names[i] != "") {
      print names[i] ":" $2
      if ($2 == native || $2 == "all") print names[i]
    }
  }' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  grep -qxF "$pkg" <<<"$present" || missing+=("$pkg")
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
