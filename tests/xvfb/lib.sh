# tests/xvfb/lib.sh: helpers for the window program's tests under Xvfb, sourced by each
# test_*.sh that scripts/xvfb-tests.sh runs; the checks, the program's end and the pictures'
# comparison are tests/screen.sh's, shared with the Wine suite. Expects BUILD (holding
# ombrel, ombrel-headless and the font files) and WORK (a fresh directory for this test's
# pictures and logs). Every process started here is remembered by its id and ended by that
# id alone.
source "$(dirname "${BASH_SOURCE[0]}")/../screen.sh"

helperPids=()

# Ends the test's programs and its server; a test that starts more than one server calls it
# between them.
cleanup() {
  end_processes "${helperPids[@]}" $programPid
  programPid=""
  helperPids=()
  stop_screen
}

# On the way out, however the test ends: cleanup, and a failed check fails the test. A test
# with more to undo traps its own and ends with this, given the status it was called with.
end_test() {
  local status=${1:-$?}
  cleanup
  ((failCount == 0)) || status=1
  exit "$status"
}
trap end_test EXIT
trap "exit 143" TERM INT

# start_xvfb WxH: a private server, this test's DISPLAY, set up for the SDL program.
start_xvfb() {
  start_screen "$1" "$WORK"
  # The renderer is the program's own choice, SDL's software one, as a user gets it.
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION
}

# start_program [ARGS...]: the program ($PROGRAM, or the one in the build directory, where
# the font files are), started from the build directory or from $PROGRAM_CWD, with ARGS;
# what it says goes to $WORK/program.log. Sets programWindow once its window exists and has
# the keyboard focus.
start_program() {
  (cd "${PROGRAM_CWD:-$BUILD}" && exec "${PROGRAM:-$BUILD/ombrel}" "$@") >"$WORK/program.log" 2>&1 &
  programPid=$!
  programResult=""
  local i
  programWindow=""
  for i in $(seq 100); do
    programWindow=$(xdotool search --onlyvisible --name '^Ombrel$' 2>/dev/null | head -n1 || true)
    [[ -n $programWindow ]] && break
    kill -0 "$programPid" 2>/dev/null || fail "the program ended at start: $(cat "$WORK/program.log")"
    sleep 0.1
  done
  [[ -n $programWindow ]] || fail "no window titled Ombrel appeared"
  xdotool windowfocus --sync "$programWindow"
}

# shot NAME: the program's window as $WORK/NAME.png, and the same with the figure's corner
# painted black as $WORK/NAME-masked.png.
shot() {
  import -window "$programWindow" "$WORK/$1.png"
  mask "$WORK/$1.png" "$WORK/$1-masked.png"
}

# headless NAME WxH SCRIPT-TEXT: the same frames drawn by ombrel-headless into
# $WORK/NAME.png and its masked copy.
headless() {
  printf '%b' "$3" >"$WORK/$1.script"
  (cd "$BUILD" && ./ombrel-headless --size "$2" --png "$WORK/$1.png" "$WORK/$1.script") ||
    fail "ombrel-headless failed on $1"
  mask "$WORK/$1.png" "$WORK/$1-masked.png"
}

# wait_for_frame NAME SECONDS: screenshots until the window shows something other than
# black (a presented frame), kept as $WORK/NAME.png and its masked copy; false when the
# program ended first or no frame came within the time.
wait_for_frame() {
  local tenths=$(($2 * 10)) i
  for ((i = 0; i < tenths; i++)); do
    shot "$1"
    [[ $(convert "$WORK/$1.png" -format '%[fx:maxima]' info:) != 0 ]] && return 0
    kill -0 "$programPid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# start_and_wait_for_frame [ARGS...]: start_program, then its first frame as $WORK/first.png;
# the test ends when none comes within 10 s, as nothing after could be checked.
start_and_wait_for_frame() {
  start_program "$@"
  wait_for_frame first 10 || fail "no frame was shown within 10 s: $(cat "$WORK/program.log")"
}

# focus_other_window GEOMETRY: opens a small window of another program at GEOMETRY and gives
# it the keyboard focus, which is the focus loss the program sees.
focus_other_window() {
  local i other=""
  xmessage -geometry "$1" 'other window' &
  helperPids+=($!)
  for i in $(seq 50); do
    other=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -n1 || true)
    [[ -n $other ]] && break
    sleep 0.1
  done
  [[ -n $other ]] || fail "the second window did not appear"
  xdotool windowfocus --sync "$other"
}

# wait_for_still NAME SECONDS: screenshots 0.3 s apart until two in a row are the same (every
# event queued before a focus loss has had its pass); the last is $WORK/NAME.png with its
# masked copy. False when the picture still changes after the time.
wait_for_still() {
  local tries=$(($2 * 10 / 3)) i
  shot "$1-before"
  for ((i = 0; i < tries; i++)); do
    sleep 0.3
    shot "$1"
    same "$WORK/$1-before.png" "$WORK/$1.png" && return 0
    mv "$WORK/$1.png" "$WORK/$1-before.png"
  done
  return 1
}
