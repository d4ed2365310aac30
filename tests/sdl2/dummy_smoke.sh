#!/usr/bin/env bash
# Smoke run of the window program with no X server: with SDL's dummy video driver asked
# for by name it starts, renders and ends with status 0 on SIGTERM (SDL's quit request);
# with no display and nothing asked for it refuses in one line with status 3, the status
# the run command reads as "no display". Its options are read before any display is
# looked for: --help and --version answer on standard output, and a bad option is refused
# in one line on standard error with status 2. Then the run command's start of a built tree
# (scripts/run-built.sh) with no display: it refuses as the program does, and otherwise draws
# the start frame at the --window size with the session's own end-of-run files.
# Usage: dummy_smoke.sh PATH-TO-OMBREL PATH-TO-OMBREL-HEADLESS
set -euo pipefail
ombrel=$1
headless=$2
runBuilt=$(cd "$(dirname "$0")/../../scripts" && pwd)/run-built.sh
log=$(mktemp)
out=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$log" "$out" "$scratch"' EXIT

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

# A build tree of its own, so that its start.png is no one else's: the two programs and the
# font beside them. Each case: the options; the status; the start frame's size, or - for
# none; text that standard output and error must hold between them; files the session's end
# must have left in the working directory, with their sizes (- for any).
mkdir -p "$scratch/build" "$scratch/work"
cp "$ombrel" "$headless" "$(dirname "$ombrel")"/text1.txt "$(dirname "$ombrel")"/text1.bmp "$scratch/build/"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }
started=(
  "--bogus --window 800x600|2|-|unknown option '--bogus'|"
  "--window 800x600 --threads 0|2|-|bad thread count '0'|"
  "--help|0|-|usage: ombrel|"
  "--window 800x600|0|800x600|rendered the start frame (800x600)|"
  "|0|1920x1080|rendered the start frame (1920x1080)|"
  "--window=64x48 --threads 2 --state s.state --raw=r --record s.script|0|64x48|--record s.script was not used|s.state:- r.colour:12288 r.depth:12288"
)
for case in "${started[@]}"; do
  IFS='|' read -r args want_status want_size want_text want_files <<<"$case"
  rm -rf "$scratch/work"/* "$scratch/build/start.png"
  status=0
  (cd "$scratch/work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER bash "$runBuilt" "$scratch/build" $args) \
    >"$log" 2>&1 || status=$?
  problem=
  [[ $status == "$want_status" ]] || problem="status $status, want $want_status"
  grep -qF -- "$want_text" "$log" || problem="no '$want_text' said"
  if [[ $want_size == - ]]; then
    [[ ! -e $scratch/build/start.png ]] || problem="drew start.png"
  elif [[ ! -f $scratch/build/start.png ]]; then
    problem="drew no start.png"
  else
    size=$(png_size "$scratch/build/start.png")
    [[ $size == "$want_size" ]] || problem="start.png is $size, want $want_size"
  fi
  for file in $want_files; do
    name=${file%%:*}
    bytes=${file#*:}
    if [[ ! -f $scratch/work/$name ]]; then
      problem="wrote no $name"
    elif [[ $bytes != - && $(stat -c %s "$scratch/work/$name") != "$bytes" ]]; then
      problem="$name is not $bytes bytes"
    fi
  done
  [[ $(ls "$scratch/work" | wc -l) == $(wc -w <<<"$want_files") ]] || problem="wrote $(ls "$scratch/work" | tr '\n' ' ')"
  [[ -z $problem ]] || { echo "FAIL: run-built.sh '$args' with no display: $problem:"; cat "$log"; exit 1; }
done

echo "options: help and version on stdout, ${#refusals[@]} refusals in one line each; dummy driver: ran and quit with 0; no display: refused with 3; the run command's start with no display: ${#started[@]} cases"
