# The screenshot key: F12 writes the frame on screen as a PNG in XDG_PICTURES_DIR, the very
# colours ombrel-headless draws for that frame from the record; a folder that cannot be
# written gives one line and the session goes on; the key is in the record as itself and the
# replay still ends in the live state. Started in /proc, whose "." takes no file, for the
# failure once the pictures folder is gone.
start_xvfb 1024x768
mkdir -p "$WORK/pictures"
export XDG_PICTURES_DIR=$WORK/pictures XDG_CONFIG_HOME=$WORK/config
PROGRAM_CWD=/proc start_and_wait_for_frame --window 320x240 --record "$WORK/session.script" \
  --state "$WORK/live.state"
xdotool keydown w
sleep 0.3
xdotool keyup w
sleep 0.2
xdotool key F12
sleep 0.5
mv "$WORK"/pictures/ombrel-*.png "$WORK/" || fail "no screenshot in the pictures folder: $(cat "$WORK/program.log")"
rmdir "$WORK/pictures"
xdotool key F12
sleep 0.5
xdotool key d
sleep 0.2
xdotool key Escape
check "Escape quits with status 0 within 5 s after both screenshots" quits_with_zero 5

shots=$(grep -c '^ombrel: screenshot ' "$WORK/program.log" || true)
check "one screenshot was said to be written" test "$shots" = 1
written=$(sed -n "s/^ombrel: screenshot '\(.*\)'$/\1/p" "$WORK/program.log")
check "it is named ombrel-YYYYMMDD-HHMMSS.png in the pictures folder" \
  grep -qE "^$WORK/pictures/ombrel-[0-9]{8}-[0-9]{6}\.png$" <<<"$written"
check "the folder gone, the second says in one line that it wrote none" \
  grep -qE "^ombrel: no screenshot: cannot write 'ombrel-[0-9]{8}-[0-9]{6}\.png'" "$WORK/program.log"
check "the record has both presses of F12 as the key itself" test "$(grep -c '^down 123$' "$WORK/session.script")" = 2

# The frame on screen at the first press: the record up to that press, replayed.
sed -n '/^down 123$/q;p' "$WORK/session.script" >"$WORK/before-shot.script"
(cd "$BUILD" && ./ombrel-headless --size 320x240 --raw "$WORK/shot-replay" "$WORK/before-shot.script") ||
  fail "ombrel-headless refused the record up to the screenshot"
convert "$WORK/$(basename "$written")" -depth 8 rgb:"$WORK/shot.rgb"
convert -size 320x240 -depth 8 bgra:"$WORK/shot-replay.colour" rgb:"$WORK/shot-replay.rgb"
check "the screenshot has the replayed frame's colours bit for bit" cmp "$WORK/shot.rgb" "$WORK/shot-replay.rgb"

(cd "$BUILD" && ./ombrel-headless --size 320x240 --state "$WORK/replay.state" "$WORK/session.script") ||
  fail "ombrel-headless refused the record"
check "the replay of the whole record ends in the live state" diff "$WORK/live.state" "$WORK/replay.state"
echo "F12 wrote the replayed frame bit for bit; a folder gone gave one line; the replay ends in the live state"
