# Started by its path from a directory without the font, each program finds the font beside
# itself and says nothing of it; a copy with no font beside it, nor in the place the build
# would be installed to, says in one line where it looked (all three places), and draws no figure.
mkdir -p "$WORK/elsewhere" "$WORK/bare"
cp "$BUILD/ombrel" "$BUILD/ombrel-headless" "$WORK/bare/"
cd "$WORK/elsewhere"

# one_line FILE: the file holds exactly one line.
one_line() { [[ $(wc -l <"$1") == 1 ]]; }

printf 'tick 16\nframe 5\n' >"$WORK/figure.script"
"$BUILD/ombrel-headless" --size 160x120 --png "$WORK/found.png" "$WORK/figure.script" 2>"$WORK/found.err" ||
  fail "ombrel-headless failed"
check "ombrel-headless beside its font says nothing" test ! -s "$WORK/found.err"
"$WORK/bare/ombrel-headless" --size 160x120 --png "$WORK/bare.png" "$WORK/figure.script" 2>"$WORK/bare.err" ||
  fail "ombrel-headless without a font failed"
check "ombrel-headless without a font says so in one line" one_line "$WORK/bare.err"
check "ombrel-headless without a font says where it looked" \
  grep -q "working directory, in $WORK/bare/ or in /.*/ombrel/;" "$WORK/bare.err"
check "the font beside ombrel-headless draws the figure" different "$WORK/found.png" "$WORK/bare.png"

start_xvfb 640x480
PROGRAM_CWD="$WORK/elsewhere" start_and_wait_for_frame --record "$WORK/live.script" --raw "$WORK/live"
sleep 0.5
check "Escape quits with status 0 within 5 s" quits_with_zero 5
check "ombrel beside its font says nothing" test ! -s "$WORK/program.log"
"$BUILD/ombrel-headless" --size 640x480 --raw "$WORK/replay" "$WORK/live.script" || fail "replay refused"
check "the live frame with the font beside ombrel equals its replay" cmp "$WORK/live.colour" "$WORK/replay.colour"

PROGRAM_CWD="$WORK/elsewhere" PROGRAM="$WORK/bare/ombrel" start_and_wait_for_frame
check "ombrel without a font quits with status 0 within 5 s" quits_with_zero 5
check "ombrel without a font says so in one line" one_line "$WORK/program.log"
check "ombrel without a font says where it looked" \
  grep -q "^ombrel: no usable font .* in $WORK/elsewhere, in $WORK/bare/ or in /.*/ombrel/;" "$WORK/program.log"
echo "the font found beside each program from $WORK/elsewhere; without one, one line: $(cat "$WORK/program.log")"
