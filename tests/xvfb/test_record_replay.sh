# A session driven as a user would (slides, a right-button drag, light keys, a focus change
# and Escape to resume and to quit) and recorded with --record: ombrel-headless replaying the
# record draws the live program's frames bit for bit, figure included, and ends in its state.
# Twice: from the record as it stood while the window was paused (what a killed session
# leaves), against a screenshot; and from the whole record, against the buffers and state the
# program wrote when it ended. In a window, so the other window can sit beside it.
start_xvfb 1024x768
start_and_wait_for_frame --window 640x480 --record "$WORK/session.script" --state "$WORK/live.state" --raw "$WORK/live"
xdotool mousemove_relative -- 30 10
sleep 0.2
xdotool mousedown 3
sleep 0.2
xdotool mousemove_relative -- 40 0
sleep 0.1
xdotool mousemove_relative -- 0 -25
sleep 0.2
xdotool mouseup 3
xdotool keydown w
sleep 0.3
xdotool keyup w
xdotool key d key q
xdotool keydown r
sleep 0.3

focus_other_window 150x50+10+10
# Frozen once every event queued before the focus loss has had its pass.
wait_for_still paused 6 || fail "the picture kept changing for 6 s without the focus"
cp "$WORK/session.script" "$WORK/paused.script"
xdotool keyup r

end_processes "${helperPids[@]}"
helperPids=()
xdotool windowfocus --sync "$programWindow"
sleep 0.2
xdotool key Escape
sleep 0.3
xdotool mousemove_relative -- -20 5
sleep 0.3
check "Escape quits with status 0 within 5 s" quits_with_zero 5

frames=$(grep -c '^frame$' "$WORK/session.script")
for line in 'rdown' 'rup' 'down 87' 'up 87' 'down 68' 'down 82' 'blur' 'down 27'; do
  check "the record has '$line'" grep -qx "$line" "$WORK/session.script"
done

(cd "$BUILD" && ./ombrel-headless --size 640x480 --png "$WORK/paused-replay.png" "$WORK/paused.script") ||
  fail "ombrel-headless refused the record taken while paused"
check "the paused window equals the replay of the record it had written" \
  same "$WORK/paused.png" "$WORK/paused-replay.png"

(cd "$BUILD" && ./ombrel-headless --size 640x480 --raw "$WORK/replay" --state "$WORK/replay.state" \
  "$WORK/session.script") || fail "ombrel-headless refused the record"
check "the replay's last frame has the live colours" cmp "$WORK/live.colour" "$WORK/replay.colour"
check "the replay's last frame has the live depths" cmp "$WORK/live.depth" "$WORK/replay.depth"
check "the replay ends in the live state" diff "$WORK/live.state" "$WORK/replay.state"
echo "$frames recorded frames replayed: paused window and last frame equal bit for bit, state equal"
