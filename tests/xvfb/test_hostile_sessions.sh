# Sessions that a hostile or careless user ends, shares or starts in other ways. Every signal
# whose default would kill the program ends the session as SIGTERM does: status 0, the state
# and raw dumps written, equal to the replay of the record, and no temporary left. A lost
# display (the X server gone, the window's connection killed or the window destroyed from
# outside) ends it with one line of the program's own and status 1, the record whole and
# replayable, no temporary left.
# A second session given the same record is refused while the first holds it. Standard error
# closed at start leaves the outputs as a normal run writes them.
start_xvfb 1024x768
mkdir -p "$WORK/bare" "$WORK/out"
# A copy with no font anywhere it looks: no figure, so two sessions with the same input draw
# the same frames however long their frames took, and one line about the font to misplace.
cp "$BUILD/ombrel" "$BUILD/ombrel-headless" "$WORK/bare/"

# temporaries DIR: the temporaries left in DIR, one line.
temporaries() { (cd "$1" && find . -name '.ombrel-*' | tr '\n' ' '); }

# drive: a few passes of input the record takes: a slide, a light key, a mouse move.
drive() {
  xdotool keydown w
  sleep 0.3
  xdotool keyup w key d
  xdotool mousemove_relative -- 15 5
  sleep 0.3
}

# replays_as_live ROW DIR ENDED [TOOLS]: the record in DIR replays, by the ombrel-headless in
# TOOLS (the build's), to the state and last frame the session wrote there. ENDED is how the
# session ended: "escape", or "closed" for a close or a signal, which no script can replay, so
# the replay's state says no quit was posted where the session's says one was.
replays_as_live() {
  local row=$1 dir=$2 ended=$3 tools=${4:-$BUILD}
  (cd "$tools" && ./ombrel-headless --size 320x240 --raw "$dir/replay" --state "$dir/replay.state" "$dir/r.script" 2>/dev/null) ||
    { fail_check "$row: the record replays"; return; }
  check "$row: the replay's last frame has the live colours" cmp "$dir/live.colour" "$dir/replay.colour"
  check "$row: the replay's last frame has the live depths" cmp "$dir/live.depth" "$dir/replay.depth"
  local live
  live=$(cat "$dir/live.state")
  [[ $ended == closed ]] && live=$(sed 's/^quit 1$/quit 0/' <<<"$live")
  check "$row: the replay ends in the live state" diff <(echo "$live") "$dir/replay.state"
}

# Each signal that ends a session, by its name.
for signal in TERM INT HUP QUIT USR1; do
  row="SIG$signal"
  dir="$WORK/out/$signal"
  mkdir -p "$dir"
  start_and_wait_for_frame --window 320x240 --record "$dir/r.script" --state "$dir/live.state" --raw "$dir/live"
  drive
  kill -s "$signal" "$programPid"
  wait_for_exit 5 || fail_check "$row: the session did not end within 5 s"
  check "$row: status 0 (was $programResult)" test "$programResult" = 0
  check "$row: nothing said (said '$(cat "$WORK/program.log")')" test ! -s "$WORK/program.log"
  check "$row: no temporary left (left '$(temporaries "$dir")')" test -z "$(temporaries "$dir")"
  check "$row: the state written" grep -q '^light ' "$dir/live.state"
  replays_as_live "$row" "$dir" closed
done

# lose_display ROW HOW: a session whose display goes by HOW (a command run with the program's
# window as its argument) ends with one line of its own, status 1, its record whole.
lose_display() {
  local row=$1 how=$2 dir="$WORK/out/lost-$3"
  mkdir -p "$dir"
  start_and_wait_for_frame --window 320x240 --record "$dir/r.script" --state "$dir/live.state" --raw "$dir/live"
  drive
  $how "$programWindow"
  wait_for_exit 5 || fail_check "$row: the session did not end within 5 s"
  check "$row: status 1 (was $programResult)" test "$programResult" = 1
  check "$row: one line of the program's own (said '$(cat "$WORK/program.log")')" \
    test "$(wc -l <"$WORK/program.log")" = 1 -a "$(grep -c '^ombrel: lost the display' "$WORK/program.log")" = 1
  check "$row: no temporary left (left '$(temporaries "$dir")')" test -z "$(temporaries "$dir")"
  check "$row: no state nor raw dumps" test ! -e "$dir/live.state" -a ! -e "$dir/live.colour"
  check "$row: the record ends on a whole line" test "$(tail -c1 "$dir/r.script" | od -An -c | tr -d ' ')" = '\n'
  check "$row: the record replays" bash -c 'cd "$1" && ./ombrel-headless --size 320x240 "$2"' _ "$BUILD" "$dir/r.script"
}
kill_connection() { xdotool windowkill "$1"; }
destroy_window() { xdotool windowclose "$1"; }
stop_server() { stop_screen; }
lose_display "the window's connection killed from outside" kill_connection killed
lose_display "the window destroyed from outside" destroy_window destroyed
lose_display "the X server gone" stop_server gone

# The same record twice: the second session ends at once, the first goes on and keeps it.
start_xvfb 1024x768
dir="$WORK/out/twice"
mkdir -p "$dir"
start_and_wait_for_frame --window 320x240 --record "$dir/r.script" --state "$dir/live.state" --raw "$dir/live"
first=$programPid
status=0
timeout -s KILL 5 "$BUILD/ombrel" --window 320x240 --record "$dir/r.script" >"$WORK/second.out" 2>"$WORK/second.err" ||
  status=$?
check "the same record twice: the second ends with status 2 (was $status)" test "$status" = 2
check "the same record twice: one line (said '$(cat "$WORK/second.err")')" \
  test "$(wc -l <"$WORK/second.err")" = 1 -a "$(grep -c "^ombrel: cannot write '$dir/r.script': another run" "$WORK/second.err")" = 1
check "the same record twice: the first goes on" kill -0 "$first"
drive
check "the same record twice: the first quits with status 0 within 5 s" quits_with_zero 5
check "the same record twice: no temporary left" test -z "$(temporaries "$dir")"
replays_as_live "the same record twice" "$dir" escape

# Standard error closed: the outputs are the normal run's. The two sessions take no input but
# the Escape that ends them and, with no figure, draw the same frames, so the raw dumps are
# equal byte for byte; each record is a script (its frames' ticks differ with the machine's
# pace) that replays to its session's last frame.
printf '#!/usr/bin/env bash\nexec 2>&-\nexec "%s" "$@"\n' "$WORK/bare/ombrel" >"$WORK/closed.sh"
chmod +x "$WORK/closed.sh"
for run in normal closed; do
  dir="$WORK/out/$run"
  mkdir -p "$dir"
  program="$WORK/bare/ombrel"
  [[ $run == closed ]] && program="$WORK/closed.sh"
  PROGRAM="$program" PROGRAM_CWD="$dir" start_and_wait_for_frame --window 320x240 --record "$dir/r.script" \
    --state "$dir/live.state" --raw "$dir/live"
  sleep 0.3
  check "$run standard error: Escape quits with status 0 within 5 s" quits_with_zero 5
  check "$run standard error: the record begins with its own first line" \
    grep -q '^# ombrel session at 320x240' <(head -n1 "$dir/r.script")
  replays_as_live "$run standard error" "$dir" escape "$WORK/bare"
  if [[ $run == normal ]]; then
    check "normal standard error: the line about the font is there" grep -q '^ombrel: no usable font' "$WORK/program.log"
  fi
done
for file in live.colour live.depth; do
  check "standard error closed: $file as the normal run's" cmp "$WORK/out/normal/$file" "$WORK/out/closed/$file"
done
# DISPLAY naming the second screen of a server with two: the window opens on that screen.
cleanup
: >"$WORK/two.display"
Xvfb -displayfd 3 -screen 0 640x480x24 -screen 1 800x600x24 -nolisten tcp -noreset 3>"$WORK/two.display" \
  >"$WORK/two.log" 2>&1 &
helperPids+=($!)
for i in $(seq 100); do [[ -s $WORK/two.display ]] && break; sleep 0.1; done
two=":$(head -n1 "$WORK/two.display")"
DISPLAY="$two.1" "$BUILD/ombrel" --window 200x150 >"$WORK/program.log" 2>&1 &
programPid=$!
for i in $(seq 50); do
  xwininfo -display "$two.1" -root -tree 2>/dev/null | grep -q '"Ombrel"' && break
  sleep 0.1
done
check "DISPLAY=$two.1: the window is on screen 1" bash -c "xwininfo -display $two.1 -root -tree | grep -q '\"Ombrel\"'"
check "DISPLAY=$two.1: none on screen 0" bash -c "! xwininfo -display $two.0 -root -tree | grep -q '\"Ombrel\"'"
kill -TERM "$programPid"
check "DISPLAY=$two.1: SIGTERM ends it with status 0" ends_with_zero 5

echo "sessions ended by SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGUSR1 wrote their state and replay; a lost display ends with one line and a whole record; a held record is refused; closed standard error changes no output; DISPLAY's screen is the window's"
