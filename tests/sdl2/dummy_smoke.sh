#!/usr/bin/env bash
# Smoke run of the window program with no X server: with SDL's dummy video driver asked
# for by name it starts, renders and ends with status 0 on SIGTERM (SDL's quit request);
# with no display and nothing asked for it refuses in one line with status 3, the status
# the run command reads as "no display". Its options are read before any display is
# looked for: --help and --version answer on standard output, and a bad option is refused
# in one line on standard error with status 2. Usage: dummy_smoke.sh PATH-TO-OMBREL
set -euo pipefail
ombrel=$1
log=$(mktemp)
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT

for args in --help -h --version; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$ombrel" $args >"$out" 2>"$log" || status=$?
  [[ $status == 0 && -s $out && ! -s $log ]] ||
    { echo "FAIL: $args: status $status, stdout '$(cat "$out")', stderr '$(cat "$log")'"; exit 1; }
done
grep -q -- '--window WxH' "$out" && { echo "FAIL: --version printed the usage"; exit 1; }
grep -q '^ombrel [0-9]' "$out" || { echo "FAIL: --version printed '$(cat "$out")'"; exit 1; }

# Each refusal: status 2, nothing on stdout, one line on stderr naming what was wrong.
refusals=(
  "--fullscreen|unknown option '--fullscreen'"
  "--window 640|bad window size '640'"
  "--window=0x0|bad window size '0x0'"
  "--threads 0|bad thread count '0'"
  "--threads|'--threads' needs a value"
  "stray|unexpected argument 'stray'"
  "--record /nonexistent-dir/s.script|/nonexistent-dir/s.script"
)
for refusal in "${refusals[@]}"; do
  args=${refusal%%|*}
  want=${refusal#*|}
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$ombrel" $args >"$out" 2>"$log" || status=$?
  if [[ $status != 2 || -s $out || $(wc -l <"$log") != 1 ]] || ! grep -qF -- "$want" "$log"; then
    echo "FAIL: '$args': status $status, stdout '$(cat "$out")', stderr '$(cat "$log")'"
    exit 1
  fi
done

SDL_VIDEODRIVER=dummy "$ombrel" >"$log" 2>&1 &
pid=$!
sleep 1
kill -0 "$pid" 2>/dev/null || { echo "FAIL: ombrel ended under the dummy driver:"; cat "$log"; exit 1; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status == 0 ]] || { echo "FAIL: status $status after SIGTERM under the dummy driver"; cat "$log"; exit 1; }

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$ombrel" >"$log" 2>&1 || status=$?
[[ $status == 3 ]] || { echo "FAIL: status $status with no display, want 3"; cat "$log"; exit 1; }
grep -q '^ombrel: no display' "$log" || { echo "FAIL: no one-line reason given:"; cat "$log"; exit 1; }
echo "options: help and version on stdout, ${#refusals[@]} refusals in one line each; dummy driver: ran and quit with 0; no display: refused with 3"
