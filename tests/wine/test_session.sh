# The longest session, by each build at size $1: the first frame, a turn, a slide and its
# glide to rest, focus loss, resuming with Escape and quitting with Escape. The two builds'
# first screenshots then agree outside the figure's corner.
use_size "$1"
reference x64 turn "$turnScript"
for k in 1 2 3; do reference x64 "slide$k" "$(slide_script "$k")"; done

# matches_one_of SHOT NAME K...: SHOT equals, outside the corner, the headless frame NAME<k>
# for one of the ks; that k is in matchedK.
matches_one_of() {
  local shot=$1 name=$2 k
  shift 2
  matchedK=""
  for k in "$@"; do
    if same_masked "$shot" "$REFERENCE/$size-x64-$name$k.png"; then
      matchedK=$k
      return 0
    fi
  done
  return 1
}

session() {
  local arch=$1 label="$1 $size" shots=$WORK/$1-$size
  start_and_check_first "$arch" "$runFonts" "$arch-$size" masked || return 0
  check "$label: the figure is drawn in the corner" \
    wait_for_figure "$shots-figure.png" "$REFERENCE/$size-x64-start.png" 10

  # Turn: right button down, one step right, button up. The button's implicit grab sends
  # the move to the program alone, so it is taken exactly once.
  xdotool mousedown 3; sleep 0.3
  xdotool mousemove $((centreX + 60)) "$centreY"; sleep 0.3
  xdotool mouseup 3; sleep 0.5
  shot "$shots-turn.png"
  check "$label: a right-button drag turns the view (equals the headless turn)" \
    same_masked "$shots-turn.png" "$REFERENCE/$size-x64-turn.png"

  # Slide: a plain move, then the damped glide until two screenshots a second apart agree.
  xdotool mousemove $((centreX - 40)) $((centreY - 30))
  check "$label: after a plain mouse move the glide comes to rest" wait_for_still "$shots-rest.png" 20
  sleep 1
  shot "$shots-rest.png"
  if matches_one_of "$shots-rest.png" slide 1 2 3; then
    pass "$label: the plain move slid the view (equals the headless slide taken $matchedK time(s))"
  else
    fail_check "$label: the plain move slid the view as the headless slide does"
  fi

  # Focus loss: another Wine window takes the focus; a dialog with no caret, so nothing
  # on the screen changes by itself.
  wine winver </dev/null >/dev/null 2>&1 &
  local thiefPid=$!
  helperPids+=("$thiefPid")
  local i
  for ((i = 0; i < 50; i++)); do
    sleep 0.2
    shot "$shots-away1.png"
    same "$shots-away1.png" "$shots-rest.png" || break
  done
  sleep 1
  shot "$shots-away1.png"
  xdotool mousemove $((2 * centreX - 60)) $((2 * centreY - 60)); sleep 0.5
  xdotool mousemove $((2 * centreX - 120)) $((2 * centreY - 40)); sleep 0.5
  shot "$shots-away2.png"
  check "$label: after focus loss two screenshots a second apart are identical while the mouse moves" \
    same "$shots-away1.png" "$shots-away2.png"

  # Escape closes the dialog; the program then gets the focus back by a click. The pointer
  # goes back to the centre first: Wine may refuse the program's own warp after a focus
  # change, and a warp skipped would turn the pointer's travel into a slide.
  xdotool key Escape
  for ((i = 0; i < 50; i++)); do
    kill -0 "$thiefPid" 2>/dev/null || break
    sleep 0.1
  done
  end_processes "$thiefPid"
  helperPids=()
  xdotool mousemove "$centreX" "$centreY"; sleep 0.3
  xdotool click 1; sleep 0.5
  xdotool key Escape; sleep 1.5
  shot "$shots-resumed.png"
  check "$label: Escape resumes the frames where they stopped" same_masked "$shots-resumed.png" "$shots-rest.png"
  xdotool mousemove $((centreX + 30)) "$centreY"; sleep 1.5
  shot "$shots-resumed2.png"
  check "$label: after resuming a mouse move slides the view again" \
    different_masked "$shots-resumed.png" "$shots-resumed2.png"
  check "$label: a second Escape quits with result 0 within 5 s" quits_with_zero 5
  [[ -z $programPid ]] || wait_for_exit 1 || true
}

session x64
session x86
check "$size: x64 and x86 first screenshots are identical outside the figure's corner" \
  same_masked "$WORK/x64-$size-first.png" "$WORK/x86-$size-first.png"
