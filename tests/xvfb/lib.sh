# tests/xvfb/lib.sh: helpers for the window program's tests under Xvfb, sourced by each
# test_*.sh that scripts/xvfb-tests.sh runs. Expects BUILD (holding ombrel, ombrel-headless
# and the font files) and WORK (a fresh directory for this test's pictures and logs).
# Every process started here is remembered by its id and ended by that id alone.

xvfbPid=""
ombrelPid=""
helperPids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  local pid
  for pid in "${helperPids[@]}" $ombrelPid $xvfbPid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${helperPids[@]}" $ombrelPid $xvfbPid; do
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap "exit 143" TERM INT

# start_xvfb WxH: a private server on a free display number, this test's DISPLAY.
start_xvfb() {
  local fdFile="$WORK/display"
  : >"$fdFile"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$fdFile" >"$WORK/xvfb.log" 2>&1 &
  xvfbPid=$!
  local i
  for i in $(seq 100); do
    [[ -s $fdFile ]] && break
    kill -0 "$xvfbPid" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    sleep 0.1
  done
  [[ -s $fdFile ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$fdFile")"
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

# The rectangle the frames-per-second figure may cover: six digits' worth of the font in
# the build directory (glyph count, height, width, spacing).
figure_corner() {
  local count height width spacing
  read -r count height width spacing <"$BUILD/text1.txt"
  echo "0,0 $((6 * (width + spacing) - spacing - 1)),$((height - 1))"
}

# shot NAME: the program's window as $WORK/NAME.png, and the same with the figure's corner
# painted black as $WORK/NAME-masked.png.
shot() {
  import -window "$ombrelWindow" "$WORK/$1.png"
  mask "$WORK/$1.png" "$WORK/$1-masked.png"
}

mask() {
  convert "$1" -fill black -draw "rectangle $(figure_corner)" "$2"
}

# differing A B: how many pixels of two pictures differ (ImageMagick prints it on stderr).
differing() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1 >/dev/null) || true
  [[ $count =~ ^[0-9]+$ ]] || fail "cannot compare $1 and $2: $count"
  echo "$count"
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
