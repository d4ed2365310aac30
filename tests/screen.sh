# tests/screen.sh: what the Xvfb and Wine suites both do with a screen: start a private X
# server, paint the frames-per-second corner black, count the pixels two pictures differ
# in. Sourced by tests/xvfb/lib.sh, by scripts/wine-tests.sh and, before tests/wine/lib.sh,
# in the shell of each Wine test. Every process started here is remembered by its id and
# ended by that id alone.

screenRoot=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
screenPid=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_screen WxH DIR: a private server of that size on a display number it picks itself,
# this shell's DISPLAY; its log is DIR/xvfb.log. -noreset keeps the pointer where the tests
# put it when a client disconnects.
start_screen() {
  local fdFile="$2/xvfb.display" log="$2/xvfb.log"
  : >"$fdFile"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$fdFile" >"$log" 2>&1 &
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

# differing A B: how many pixels of two pictures differ. ImageMagick prints the count on
# stderr, as 1.2e+06 once it is large.
differing() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1 >/dev/null) || true
  [[ $count =~ ^[0-9]+(\.[0-9]+)?(e\+?[0-9]+)?$ ]] || fail "cannot compare $1 and $2: $count"
  awk -v n="$count" 'BEGIN { printf "%d\n", n }'
}
