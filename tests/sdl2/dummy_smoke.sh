#!/usr/bin/env bash
# Smoke run of the window program with no X server: with SDL's dummy video driver asked
# for by name it starts, renders and ends with status 0 on SIGTERM (SDL's quit request);
# with no display and nothing asked for it refuses in one line with status 2, the status
# the run command reads as "no display". Usage: dummy_smoke.sh PATH-TO-OMBREL
set -euo pipefail
ombrel=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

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
[[ $status == 2 ]] || { echo "FAIL: status $status with no display, want 2"; cat "$log"; exit 1; }
grep -q '^ombrel: no display' "$log" || { echo "FAIL: no one-line reason given:"; cat "$log"; exit 1; }
echo "dummy driver: ran and quit with 0; no display: refused with 2"
