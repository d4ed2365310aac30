# tests/wine/lib.sh: helpers for the Windows programs' tests under Wine, sourced by each
# test_*.sh that scripts/wine-tests.sh runs, after tests/screen.sh. Expects ROOT (the
# checkout, with build/linux, build/win64 and build/win32 built), WORK (a fresh directory
# for this test's pictures and logs), REFERENCE (the run-fonts directory with the shipped
# font files, and headless frames and probe dumps shared by every test of the run, each made
# by the first test that asks for it), and the Wine prefix, its server and the screen, which
# the runner sets up.

declare -A buildDir=([x64]=$ROOT/build/win64 [x86]=$ROOT/build/win32)

# The program reads its font by relative name, so it is started from a directory that holds
# the font files (or a broken or missing font).
runFonts=$REFERENCE/run-fonts

# use_size WxH: the size this test runs at, and the screen's centre, where the program
# keeps the pointer.
use_size() {
  size=$1
  width=${size%x*}
  height=${size#*x}
  centreX=$((width / 2))
  centreY=$((height / 2))
}

# The headless scripts whose frames the live programs are held against. The turn is one
# 60-pixel step with the right button held; the slide a step of 40 pixels left and 30 up
# after it, taken K times (Wine's virtual desktop can deliver the same pointer position in
# two mouse moves), then the glide to rest; the light K frames with W held.
turnScript='rdown\nmove 60 0\nframe\nrup\nframe\n'
slide_script() {
  printf '%s' "$turnScript"
  local i
  for ((i = 0; i < $1; i++)); do printf 'move -40 -30\\nframe\\n'; done
  printf 'frame 120\\n'
}
light_script() { printf 'down 87\\nframe %d\\nup 87\\nframe\\n' "$1"; }

# reference ARCH NAME SCRIPT-TEXT: the Windows headless frame NAME at this test's size,
# as raw dumps $REFERENCE/SIZE-ARCH-NAME.colour and .depth and as a picture .png.
reference() {
  local out=$REFERENCE/$size-$1-$2
  [[ -f $out.png ]] && return 0
  printf '%b' "$3" >"$out.script"
  (cd "$runFonts" && wine "${buildDir[$1]}/ombrel-headless.exe" --size "$size" --raw "$out" "$out.script" \
    </dev/null >/dev/null 2>&1) || fail "ombrel-headless.exe ($1) failed on $2"
  # The words are 0x00RRGGBB in little-endian order: B, G, R and a top byte never shown.
  convert -size "$size" -depth 8 "bgra:$out.colour" -alpha off "png:$out.tmp.png"
  mv "$out.tmp.png" "$out.png"
}

# probe ARCH WHAT: what ombrel-probe of that build writes for WHAT (texture, turns), made
# once per run; prints the file's path.
probe() {
  local out=$REFERENCE/$2-$1.raw
  if [[ ! -f $out ]]; then
    if [[ $1 == linux ]]; then
      "$ROOT/build/linux/ombrel-probe" "$2" "$out.tmp"
    else
      wine "${buildDir[$1]}/ombrel-probe.exe" "$2" "$out.tmp" </dev/null >/dev/null 2>&1
    fi || fail "ombrel-probe ($1) failed on $2"
    mv "$out.tmp" "$out"
  fi
  echo "$out"
}

# records_differing_list A B BYTES: indices of the records of BYTES bytes that differ
# between two files of equal length; records_differing counts them.
records_differing_list() {
  cmp -l "$1" "$2" | awk -v n="$3" '{print int(($1 - 1) / n)}' | uniq
}
records_differing() { records_differing_list "$@" | wc -l; }

# The smallest step to the right whose sinf or cosf differs between Linux and Windows.
differing_step() {
  local step
  step=$(records_differing_list "$(probe linux turns)" "$(probe x64 turns)" 8 | awk '$1 > 4096 {print $1 - 4096; exit}')
  echo "${step:-60}"
}

helperPids=()

# On the way out, however the test ends: its programs are ended, and a failed check fails
# the test.
cleanup() {
  local status=$?
  end_processes "${helperPids[@]}" $programPid
  ((failCount == 0)) || status=1
  exit "$status"
}
trap cleanup EXIT
trap "exit 143" TERM INT

# start_program ARCH DIR: starts that build's Ombrel.exe from DIR, with the pointer already
# at the screen centre, so that no stray first mouse move carries a step.
start_program() {
  xdotool mousemove "$centreX" "$centreY"
  (cd "$2" && exec wine "${buildDir[$1]}/Ombrel.exe" >"$WORK/program.log" 2>&1) &
  programPid=$!
  programResult=""
}

# shot FILE: the whole screen, which is the Wine desktop.
shot() { import -window root "png:$1"; }

# same_masked A B: identical outside the figure's corner; different_masked: not so.
same_masked() {
  mask "$1" "$1.m.png"
  mask "$2" "$2.m.png"
  same "$1.m.png" "$2.m.png"
}
different_masked() { ! same_masked "$1" "$2"; }

# The number of distinct colours: a screen of one colour is a bare desktop or an erased
# window, not a frame.
colour_count() { identify -format '%k' "$1"; }

# wait_for_frame BEFORE OUT SECONDS: screenshots until the first one that shows a picture
# (not the screen from before the start and not one plain colour); that one is OUT.
wait_for_frame() {
  local tenths=$(($3 * 10)) i
  for ((i = 0; i < tenths; i += 2)); do
    shot "$2"
    if ! same "$1" "$2" && [[ $(colour_count "$2") -gt 1 ]]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# wait_for_figure OUT FRAME SECONDS: screenshots until one differs from FRAME, the headless
# frame with no figure, at most SECONDS; the last is OUT. A frame whose rendering no tick of the
# clock falls inside measures 0 ms, which leaves the smoothed time 0 and no figure until one
# does, so the program's first frames may have none.
wait_for_figure() {
  local tenths=$(($3 * 10)) i
  for ((i = 0; i < tenths; i += 2)); do
    shot "$1"
    different "$1" "$2" && return 0
    sleep 0.2
  done
  return 1
}

# wait_for_still OUT SECONDS: screenshots a second apart until two in a row are the same
# outside the corner (a glide has come to rest); the last is OUT.
wait_for_still() {
  local i
  shot "$1.prev.png"
  for ((i = 0; i < $2; i++)); do
    sleep 1
    shot "$1"
    same_masked "$1.prev.png" "$1" && return 0
    cp "$1" "$1.prev.png"
  done
  return 1
}

# wait_for_blank SECONDS: until the screen is one colour, the empty desktop that a program
# leaves when it ends, so that the next start is not mistaken for the last one's picture.
wait_for_blank() {
  local tenths=$(($1 * 10)) i
  for ((i = 0; i < tenths; i += 2)); do
    shot "$WORK/blank.png"
    [[ $(colour_count "$WORK/blank.png") -eq 1 ]] && return 0
    sleep 0.2
  done
  return 1
}

# start_and_check_first ARCH DIR LABEL masked|whole: starts the program from DIR, checks its
# first picture against the headless start frame (masked unless the font is broken, when no
# figure may be drawn) and leaves it running; its first screenshot is $WORK/LABEL-first.png.
# False when no picture came.
start_and_check_first() {
  local arch=$1 dir=$2 label=$3
  reference x64 start 'frame\n'
  wait_for_blank 10
  shot "$WORK/$label-before.png"
  start_program "$arch" "$dir"
  if ! wait_for_frame "$WORK/$label-before.png" "$WORK/$label-first.png" 30; then
    fail_check "$label: the program shows a picture"
    return 1
  fi
  if [[ $4 == masked ]]; then
    check "$label: first screenshot equals the headless frame outside the figure's corner" \
      same_masked "$WORK/$label-first.png" "$REFERENCE/$size-x64-start.png"
  else
    check "$label: first screenshot equals the headless frame, corner included (no figure)" \
      same "$WORK/$label-first.png" "$REFERENCE/$size-x64-start.png"
  fi
}

# quit_program LABEL: Escape ends the running program with result 0.
quit_program() {
  check "$1: Escape quits with result 0 within 5 s" quits_with_zero 5
  [[ -z $programPid ]] || wait_for_exit 1 || true
}
