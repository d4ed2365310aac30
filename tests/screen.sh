# tests/screen.sh: what the Xvfb and Wine suites both do with a screen and a program on it:
# start a private X server, check a behaviour, wait for the program's end, paint the
# frames-per-second corner black, count the pixels two pictures differ in. Sourced by
# tests/xvfb/lib.sh, by scripts/wine-tests.sh and, before tests/wine/lib.sh, in the shell of
# each Wine test. Every process started here is remembered by its id and ended by that id
# alone.

screenRoot=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
screenPid=""

# Both suites fail one way. A failed check is counted and the test goes on, so one run names
# every broken behaviour, and the test fails at its end; fail ends the test at once where
# nothing after could be checked.
passCount=0
failCount=0

log() { printf '%s\n' "$*"; }

pass() {
  passCount=$((passCount + 1))
  log "ok   $1"
}

fail_check() {
  failCount=$((failCount + 1))
  log "FAIL $1"
}

# check NAME COMMAND...: one pass or one failure, named.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail_check "$name"; fi
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The program under test, started by the suite's start_program: its id while it runs, and
# its exit status once wait_for_exit has seen it end.
programPid=""
programResult=""

# wait_for_exit SECONDS: true when the program ended within the time; its result is then
# in programResult. A program still running is killed, by its own id.
wait_for_exit() {
  local tenths=$(($1 * 10)) i
  for ((i = 0; i < tenths; i++)); do
    if ! kill -0 "$programPid" 2>/dev/null; then
      programResult=0
      wait "$programPid" || programResult=$?
      programPid=""
      return 0
    fi
    sleep 0.1
  done
  kill "$programPid" 2>/dev/null || true
  wait "$programPid" 2>/dev/null || true
  programPid=""
  programResult=killed
  return 1
}

# ends_with_zero SECONDS: the program ends within the time, with result 0.
ends_with_zero() { wait_for_exit "$1" && [[ $programResult == 0 ]]; }

# quits_with_zero SECONDS: Escape while active ends the program within the time, result 0.
quits_with_zero() {
  xdotool key Escape
  ends_with_zero "$1"
}

# start_screen WxH DIR [DEPTH]: a private server of that size and depth (24 bits unless
# given) on a display number it picks itself, this shell's DISPLAY; its log is DIR/xvfb.log.
# -noreset keeps the pointer where the tests put it when a client disconnects.
start_screen() {
  local fdFile="$2/xvfb.display" log="$2/xvfb.log"
  : >"$fdFile"
  Xvfb -displayfd 3 -screen 0 "${1}x${3:-24}" -nolisten tcp -noreset 3>"$fdFile" >"$log" 2>&1 &
  screenPid=$!
  local i
  for i in $(seq 100); do
    [[ -s $fdFile ]] && break
    kill -0 "$screenPid" 2>/dev/null || fail "Xvfb did not start: $(cat "$log")"
    sleep 0.1
  done
  [[ -s $fdFile ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$fdFile")"
}

stop_screen() {
  end_processes $screenPid
  screenPid=""
}

# end_processes PID...: ends each of this shell's processes by its id and waits for it.
end_processes() {
  local pid
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "$@"; do
    wait "$pid" 2>/dev/null || true
  done
}

# The rectangle the figure may cover, "0,0 RIGHT,BOTTOM": six digits' worth of the shipped
# font (glyph count, height, width, spacing), less one spacing.
figure_corner() {
  local count height width spacing
  read -r count height width spacing <"$screenRoot/assets/text1.txt"
  echo "0,0 $((6 * (width + spacing) - spacing - 1)),$((height - 1))"
}

# mask IN OUT: the picture with the figure's corner painted black.
mask() {
  convert "$1" -fill black -draw "rectangle $(figure_corner)" "png:$2"
}

# same A B, different A B: whether two pictures are identical.
same() { [[ $(differing "$1" "$2") == 0 ]]; }
different() { [[ $(differing "$1" "$2") -gt 0 ]]; }

# differing A B: how many pixels of two pictures differ. ImageMagick prints the count on
# stderr, as 1.2e+06 once it is large.
differing() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1 >/dev/null) || true
  [[ $count =~ ^[0-9]+(\.[0-9]+)?(e\+?[0-9]+)?$ ]] || fail "cannot compare $1 and $2: $count"
  awk -v n="$count" 'BEGIN { printf "%d\n", n }'
}
