#!/usr/bin/env bash
# Runs both Windows executables for real under Wine on Xvfb: each tests/wine/test_*.sh is one
# behaviour, run in a shell of its own with a time limit, and told its screen size and build
# by arguments. Screenshots are compared pixel for pixel with frames the Windows
# ombrel-headless draws. Called by scripts/test.sh; builds what it needs. One Wine prefix
# serves the run; each screen size gets an Xvfb server and a Wine desktop of that size.
# Pictures and logs of each test stay in build/wine-tests/NAME/.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tests/screen.sh
limitSeconds=300
sizes=(1024x768 1920x1080)

for tool in Xvfb xdotool import convert compare identify wine wineserver unzip; do
  command -v "$tool" >/dev/null || { echo "wine-tests: $tool is missing (bash scripts/install-deps.sh test)" >&2; exit 1; }
done
for preset in linux win64 win32; do
  if [[ ! -f build/$preset/build.ninja ]]; then
    cmake --preset "$preset" >/dev/null || { echo "wine-tests: cannot configure $preset" >&2; exit 1; }
  fi
  cmake --build --preset "$preset" >/dev/null || { echo "wine-tests: cannot build $preset" >&2; exit 1; }
done

work=$root/build/wine-tests
rm -rf "$work"
mkdir -p "$work/reference/run-fonts"
cp assets/text1.txt assets/text1.bmp "$work/reference/run-fonts/"
export ROOT=$root REFERENCE=$work/reference
suiteStart=$SECONDS

# A fresh prefix per run. Without the overrides wineboot can open the Mono and Gecko
# installers, which wait forever for a click.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
# A crashing program must end, not wait on a dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wineserver -w
echo "wine-tests: prefix made in $((SECONDS - suiteStart)) s ($(wine --version 2>/dev/null))"

# use_screen WxH [DESKTOP [DEPTH]]: an Xvfb screen of WxH and DEPTH bits (24 unless given)
# and a Wine desktop of DESKTOP (the same size unless given), so the root window is the desktop. The desktop's size is read when the
# desktop is made, so the server is ended around each change; a persistent server with its
# stdio on /dev/null then keeps every later wine start fast and holds no pipe of ours open.
use_screen() {
  end_screen
  start_screen "$1" "$work" "${3:-}"
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${2:-$1}" /f >/dev/null 2>&1
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}
end_screen() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  stop_screen
}
trap end_screen EXIT

passed=()
failed=()
# run TEST ARG...: tests/wine/TEST.sh with its arguments, its output shown indented.
run() {
  local name="$1${2:+ $2}${3:+ $3}" dir="$work/$1${2:+-$2}${3:+-$3}" start=$SECONDS
  mkdir -p "$dir"
  local script="$root/tests/wine/$1.sh"
  shift
  if WORK="$dir" timeout "$limitSeconds" \
      bash -c 'set -uo pipefail; source "$1"; source "$2"; script=$3; shift 3; source "$script" "$@"' \
      _ "$root/tests/screen.sh" "$root/tests/wine/lib.sh" "$script" "$@" >"$dir/output.log" 2>&1; then
    passed+=("$name")
    echo "wine-tests: PASS $name ($((SECONDS - start)) s)"
  else
    failed+=("$name")
    echo "wine-tests: FAIL $name ($((SECONDS - start)) s)"
  fi
  sed 's/^/    /' "$dir/output.log"
}

run test_imports
run test_package
run test_headless_threads
run test_shared_folder
use_screen "${sizes[0]}"
run test_runtimes
for size in "${sizes[@]}"; do
  use_screen "$size"
  run test_builds_agree "$size"
  run test_session "$size"
  for arch in x64 x86; do run test_light "$size" "$arch"; done
  if [[ $size == "${sizes[0]}" ]]; then
    for arch in x64 x86; do run test_broken_font "$size" "$arch"; done
  fi
done
use_screen 1024x768 16384x16384
run test_unallocatable 16384x16384
use_screen 1024x768 1024x768 16
for arch in x64 x86; do run test_sixteen_bit_screen 1024x768 "$arch"; done
end_screen

# The prefix is 1.3 GB of copied DLLs; the pictures stay for inspection.
rm -rf "$WINEPREFIX"
echo "wine-tests: took $((SECONDS - suiteStart)) s; ${#passed[@]} passed, ${#failed[@]} failed${failed:+: ${failed[*]}}"
((${#failed[@]} == 0))
