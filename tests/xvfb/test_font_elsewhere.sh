# Started by its path from a directory without the font, each program finds the font beside
# itself and says nothing of it; a copy with no font beside it, nor in the place the build
# would be installed to, says in one line where it looked (all three places), and draws no figure.
mkdir -p "$WORK/elsewhere" "$WORK/bare"
cp "$BUILD/ombrel" "$BUILD/ombrel-headless" "$WORK/bare/"
cd "$WORK/elsewhere"

printf 'tick 16\nframe 5\n' >"$WORK/figure.script"
"$BUILD/ombrel-headless" --size 160x120 --png "$WORK/found.png" "$WORK/figure.script" 2>"$WORK/found.err" ||
  fail "ombrel-headless failed"
[[ ! -s $WORK/found.err ]] || fail "ombrel-headless beside its font complained: $(cat "$WORK/found.err")"
"$WORK/bare/ombrel-headless" --size 160x120 --png "$WORK/bare.png" "$WORK/figure.script" 2>"$WORK/bare.err" ||
  fail "ombrel-headless without a font failed"
[[ $(wc -l <"$WORK/bare.err") == 1 ]] || fail "not one line: $(cat "$WORK/bare.err")"
grep -q "working directory, in $WORK/bare/ or in /.*/ombrel/;" "$WORK/bare.err" || fail "does not say where: $(cat "$WORK/bare.err")"
[[ $(differing "$WORK/found.png" "$WORK/bare.png") != 0 ]] || fail "the font beside the tool drew no figure"

start_xvfb 640x480
OMBREL_CWD="$WORK/elsewhere" start_ombrel --record "$WORK/live.script" --raw "$WORK/live"
wait_first_frame
sleep 0.5
xdotool key Escape
wait_ombrel_exit 5
[[ ! -s $WORK/ombrel.log ]] || fail "ombrel beside its font said: $(cat "$WORK/ombrel.log")"
"$BUILD/ombrel-headless" --size 640x480 --raw "$WORK/replay" "$WORK/live.script" || fail "replay refused"
cmp "$WORK/live.colour" "$WORK/replay.colour" || fail "the live frame differs from the replay with the font"

OMBREL_CWD="$WORK/elsewhere" OMBREL_PROGRAM="$WORK/bare/ombrel" start_ombrel
wait_first_frame
xdotool key Escape
wait_ombrel_exit 5
[[ $(wc -l <"$WORK/ombrel.log") == 1 ]] || fail "not one line: $(cat "$WORK/ombrel.log")"
grep -q "^ombrel: no usable font .* in $WORK/elsewhere, in $WORK/bare/ or in /.*/ombrel/;" "$WORK/ombrel.log" ||
  fail "does not say where: $(cat "$WORK/ombrel.log")"
echo "the font found beside each program from $WORK/elsewhere; without one, one line: $(cat "$WORK/ombrel.log")"
