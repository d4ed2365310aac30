#!/usr/bin/env bash
# The Debian package checked the Debian way, one line of log per step with its time and result:
# made by scripts/package-deb.sh, lintian (no errors; its other tags are listed), the menu entry
# through desktop-file-validate, then in a pristine Debian 12 root (scripts/pristine-root.sh):
# `apt-get install ./the.deb` pulls in the dependencies, `ombrel --version` and `man -w ombrel`
# work, ombrel-headless run from an empty directory draws, with the installed font, the frame
# the build tree's ombrel-headless draws beside its font (pixel for pixel), `apt-get purge
# ombrel` leaves none of its files, and once the dependencies are removed too the root holds
# what it held before the install.
#   scripts/package-tests.sh [ARCH] [BUILD]   ARCH: amd64 (default: this machine's) or arm64;
#                                             BUILD: the build tree drawing the reference
#                                             frame (default build/linux)
# An arm64 package is made and tried in arm64 roots under qemu-user; its reference frame is
# still the host's build tree, since the frames are the same bits on both.
# Scratch files stay in build/package-tests-ARCH/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/screen.sh
native=$(dpkg --print-architecture)
arch=${1:-$native}
reference=$(cd "${2:-build/linux}" && pwd)
work=$(pwd)/build/package-tests-$arch
root=$work/root
started=$SECONDS

step() {
  echo "package-tests $arch: $1 ($((SECONDS - stepStart)) s)"
  stepStart=$SECONDS
[[ $arch == "$native" ]] ||
  echo "package-tests $arch: the root's programs run under qemu-user-static, through a binfmt_misc entry scripts/pristine-root.sh registers for each command"
}
fail() {
  echo "package-tests $arch: FAIL $* ($((SECONDS - stepStart)) s)"
  exit 1
}
# The runner says on each run of an arm64 root that it registered its binfmt_misc entry; the
# stage says it once, below.
in_root() {
  bash scripts/pristine-root.sh run "$root" env DEBIAN_FRONTEND=noninteractive "$@" \
    2> >(grep -v '^pristine-root: registered binfmt_misc entry' >&2)
}
# Every path under the root but the kernel's file systems, scratch places and /var, whose state
# (apt's and dpkg's lists, caches, logs, ids the dependencies' scripts make) an install and
# removal rightly change; the package itself puts nothing there and runs no script.
root_files() {
  (cd "$root" && find . \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
      -o -path ./var -o -path ./root/package-test \) -prune -o -print | LC_ALL=C sort)
}

[[ -x $reference/ombrel-headless ]] || { echo "package-tests: $reference/ombrel-headless is not built" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
trap 'bash scripts/pristine-root.sh remove "$root"' EXIT
stepStart=$SECONDS

bash scripts/package-deb.sh "$arch" >"$work/package.log" 2>&1 || { tail -n 30 "$work/package.log"; fail "the package was not made"; }
deb=$(tail -n1 "$work/package.log")
[[ -f $deb ]] || fail "package-deb.sh named no package: $deb"
step "PASS made $(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian says when it runs as root, which CI does; that notice is no finding.
lintian --pedantic -I "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian.log" || true
grep -q '^E:' "$work/lintian.log" && { cat "$work/lintian.log"; fail "lintian reports errors"; }
step "PASS lintian, no errors; tags: $(awk '{ printf "%s%s %s", sep, $1, $3; sep = ", " }' "$work/lintian.log")"

mkdir -p "$work/contents"
dpkg-deb -x "$deb" "$work/contents"
desktop-file-validate "$work/contents/usr/share/applications/ombrel.desktop" >"$work/desktop.log" 2>&1 ||
  { cat "$work/desktop.log"; fail "desktop-file-validate"; }
[[ -s $work/desktop.log ]] && { cat "$work/desktop.log"; fail "desktop-file-validate has remarks"; }
step "PASS desktop-file-validate"

bash scripts/pristine-root.sh make "$arch" "$root" >"$work/root.log" 2>&1 || { cat "$work/root.log"; fail "no pristine root"; }
mkdir -p "$root/root/package-test/empty"
cp "$deb" "$root/root/package-test/"
printf 'tick 16\nframe 5\n' >"$work/figure.script"
cp "$work/figure.script" "$root/root/package-test/"
# man -w needs man-db, which the package only recommends; it goes in before the first list.
in_root sh -c 'apt-get update -q && apt-get install -y -q --no-install-recommends man-db' >"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log"; fail "man-db could not be installed in the root"; }
root_files >"$work/before.files"
in_root apt-mark showauto | LC_ALL=C sort >"$work/before.auto"
step "PASS pristine root made, man-db in it"

in_root sh -c "cd /root/package-test && apt-get install -y -q ./$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log"; fail "apt-get install ./$(basename "$deb")"; }
pulled=$(in_root apt-mark showauto | LC_ALL=C sort | comm -13 "$work/before.auto" - | wc -l)
[[ $pulled -gt 0 ]] || fail "the install pulled in no dependency"
in_root dpkg-query -L ombrel >"$work/installed.files"
step "PASS apt-get install ./$(basename "$deb"), $pulled packages pulled in"

version=$(in_root ombrel --version) || fail "ombrel --version"
page=$(in_root man -w ombrel) || fail "man -w ombrel"
[[ $page == /usr/share/man/man1/ombrel.1.gz ]] || fail "man -w ombrel gives $page"
# Its standard error goes to a file inside: the root's runner has its own say on the outer one.
in_root sh -c 'cd /root/package-test/empty && ombrel-headless --png f.png ../figure.script 2>../headless.err' ||
  { cat "$root/root/package-test/headless.err"; fail "ombrel-headless in the root"; }
# Under emulation the frames can take over a second, and then a summary line says so; nothing
# else may be said.
said=$(grep -v '^ombrel-headless: [0-9]* frames in [0-9.]* s ' "$root/root/package-test/headless.err" || true)
[[ -z $said ]] || fail "ombrel-headless said: $said"
(cd "$work" && "$reference/ombrel-headless" --png reference.png figure.script 2>/dev/null)
mkdir -p "$work/bare"
cp "$reference/ombrel-headless" "$work/bare/"
(cd "$work/bare" && ./ombrel-headless --png ../no-font.png ../figure.script 2>/dev/null)
[[ $(differing "$root/root/package-test/empty/f.png" "$work/reference.png") == 0 ]] ||
  fail "the installed program's frame differs from the build tree's"
[[ $(differing "$work/no-font.png" "$work/reference.png") != 0 ]] || fail "the frame shows no figure"
step "PASS $version, man -w ombrel, the installed font's frame equals the build tree's"

in_root apt-get purge -y -q ombrel >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt-get purge ombrel"; }
left=()
while read -r path; do
  [[ -e $root$path || -L $root$path ]] || continue
  # A directory stays while another package still owns it.
  [[ -d $root$path ]] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$work/installed.files"
[[ ${#left[@]} -eq 0 ]] || fail "apt-get purge ombrel left ${left[*]}"
step "PASS apt-get purge ombrel left none of its $(wc -l <"$work/installed.files") paths"

# What the install pulled in goes too. apt's autoremove keeps what a package of the base system
# recommends (dbus), so those are named and purged by hand; then the root must be as it was.
in_root apt-get autoremove --purge -y -q >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt-get autoremove"; }
kept=$(in_root apt-mark showauto | LC_ALL=C sort | comm -13 "$work/before.auto" - | paste -sd' ')
if [[ -n $kept ]]; then
  # shellcheck disable=SC2086
  in_root apt-get purge -y -q $kept >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt-get purge $kept"; }
  in_root apt-get autoremove --purge -y -q >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt-get autoremove"; }
fi
root_files >"$work/after.files"
if ! diff "$work/before.files" "$work/after.files" >"$work/left.diff"; then
  head -n 20 "$work/left.diff"
  fail "the root differs from before the install"
fi
step "PASS the dependencies removed (by hand: ${kept:-none}), the root is as before the install"
echo "package-tests $arch: all passed ($((SECONDS - started)) s)"
