# tests/xvfb/lib.sh: helpers for the window program's tests under Xvfb, sourced by each
# test_*.sh that scripts/xvfb-tests.sh runs. Expects BUILD (holding ombrel, ombrel-headless
# and the font files) and WORK (a fresh directory for this test's pictures and logs).
# Every process started here is remembered by its id and ended by that id alone.
source "$(dirname "${BASH_SOURCE[0]}")/../screen.sh"

ombrelPid=""
helperPids=()

cleanup() {
  end_processes "${helperPids[@]}" $ombrelPid
  ombrelPid=""
  helperPids=()
  stop_screen
}
trap cleanup EXIT
trap "exit 143" TERM INT

# start_xvfb WxH: a private server, this test's DISPLAY, set up for the SDL program.
start_xvfb() {
  start_screen "$1" "$WORK"
  # The software renderer without the GL framebuffer path: pixels are the same either way,
  # and each present costs a third of the time through llvmpipe.
  export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}

# start_ombrel [ARGS...]: the program ($OMBREL_PROGRAM, or the one in the build directory,
# where the font files are), started from the build directory or from $OMBREL_CWD, with
# ARGS; sets ombrelWindow once its window exists and has the keyboard focus.
start_ombrel() {
  (cd "${OMBREL_CWD:-$BUILD}" && exec "${OMBREL_PROGRAM:-$BUILD/ombrel}" "$@") >"$WORK/ombrel.log" 2>&1 &
  ombrelPid=$!
  local i
  ombrelWindow=""
  for i in $(seq 100); do
    ombrelWindow=$(xdotool search --onlyvisible --name '^Ombrel$' 2>/dev/null | head -n1 || true)
    [[ -n $ombrelWindow ]] && break
    kill -0 "$ombrelPid" 2>/dev/null || fail "ombrel ended at start: $(cat "$WORK/ombrel.log")"
    sleep 0.1
  done
  [[ -n $ombrelWindow ]] || fail "no window titled Ombrel appeared"
  xdotool windowfocus --sync "$ombrelWindow"
}

# wait_ombrel_exit SECONDS: sets ombrelStatus; fails if the program is still running then.
wait_ombrel_exit() {
  local i
  for i in $(seq $(($1 * 10))); do
    kill -0 "$ombrelPid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$ombrelPid" 2>/dev/null && fail "ombrel still running $1 s later"
  ombrelStatus=0
  wait "$ombrelPid" || ombrelStatus=$?
  ombrelPid=""
}

# shot NAME: the program's window as $WORK/NAME.png, and the same with the figure's corner
# painted black as $WORK/NAME-masked.png.
shot() {
  import -window "$ombrelWindow" "$WORK/$1.png"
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

# wait_first_frame: waits until the window shows something other than black (a presented
# frame) and keeps that screenshot as $WORK/first.png.
wait_first_frame() {
  local i
  for i in $(seq 100); do
    shot first
    [[ $(convert "$WORK/first.png" -format '%[fx:maxima]' info:) != 0 ]] && return 0
    kill -0 "$ombrelPid" 2>/dev/null || fail "ombrel ended before its first frame"
    sleep 0.1
  done
  fail "no frame was shown within 10 s"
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

# wait_frozen NAME: takes screenshots until two in a row are the same (every event queued
# before a focus loss has had its pass) and keeps that picture as $WORK/NAME.png and its
# masked copy; fails if the picture still changes after 6 s.
wait_frozen() {
  local i
  shot "$1-before"
  for i in $(seq 20); do
    sleep 0.3
    shot "$1"
    [[ $(differing "$WORK/$1-before.png" "$WORK/$1.png") == 0 ]] && return 0
    mv "$WORK/$1.png" "$WORK/$1-before.png"
  done
  fail "the picture kept changing for 6 s without the focus"
}
