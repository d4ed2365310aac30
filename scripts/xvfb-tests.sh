#!/usr/bin/env bash
# Runs the window program for real under Xvfb, driven by xdotool: each tests/xvfb/test_*.sh
# gets a fresh X server of its own and a time limit. Called by scripts/test.sh after the
# linux preset is built; takes the build directory (default build/linux).
# Pictures and logs of each test stay in BUILD/xvfb-tests/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build/linux}" && pwd)
limitSeconds=90

for tool in Xvfb xdotool xmessage xwininfo import convert compare identify; do
  command -v "$tool" >/dev/null || { echo "xvfb-tests: $tool is missing (bash scripts/install-deps.sh test)" >&2; exit 1; }
done
for program in ombrel ombrel-headless; do
  [[ -x $build/$program ]] || { echo "xvfb-tests: $build/$program is not built" >&2; exit 1; }
done

failed=()
for test in tests/xvfb/test_*.sh; do
  name=$(basename "$test" .sh)
  work="$build/xvfb-tests/$name"
  rm -rf "$work"
  mkdir -p "$work"
  start=$SECONDS
  if BUILD="$build" WORK="$work" timeout "$limitSeconds" \
      bash -c 'set -euo pipefail; source "$1"; source "$2"' _ "$root/tests/xvfb/lib.sh" "$root/$test" \
      >"$work/output.log" 2>&1; then
    echo "xvfb-tests: PASS $name ($((SECONDS - start)) s): $(tail -n1 "$work/output.log")"
  else
    echo "xvfb-tests: FAIL $name ($((SECONDS - start)) s), output follows:"
    sed 's/^/    /' "$work/output.log"
    [[ -s $work/program.log ]] && { echo "    the program said:"; sed 's/^/    /' "$work/program.log"; }
    failed+=("$name")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "xvfb-tests: failed: ${failed[*]}"
  exit 1
fi
echo "xvfb-tests: all passed"
