# A session driven as a user would (slides, a right-button drag, light keys, a focus change
# and Escape to resume and to quit) and recorded with --record: ombrel-headless replaying the
# record draws the live program's frames bit for bit, figure included, and ends in its state.
# Twice: from the record as it stood while the window was paused (what a killed session
# leaves), against a screenshot; and from the whole record, against the buffers and state the
# program wrote when it ended. In a window, so the other window can sit beside it.
start_xvfb 1024x768
start_ombrel --window 640x480 --record "$WORK/session.script" --state "$WORK/live.state" --raw "$WORK/live"
wait_first_frame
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
wait_frozen paused
cp "$WORK/session.script" "$WORK/paused.script"
xdotool keyup r

kill "${helperPids[@]}"
wait "${helperPids[@]}" 2>/dev/null || true
helperPids=()
xdotool windowfocus --sync "$ombrelWindow"
sleep 0.2
xdotool key Escape
sleep 0.3
xdotool mousemove_relative -- -20 5
sleep 0.3
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "status $ombrelStatus"

frames=$(grep -c '^frame$' "$WORK/session.script")
for line in 'rdown' 'rup' 'down 87' 'up 87' 'down 68' 'down 82' 'blur' 'down 27'; do
  grep -qx "$line" "$WORK/session.script" || fail "the record has no '$line'"
done

(cd "$BUILD" && ./ombrel-headless --size 640x480 --png "$WORK/paused-replay.png" "$WORK/paused.script") ||
  fail "ombrel-headless refused the record taken while paused"
n=$(differing "$WORK/paused.png" "$WORK/paused-replay.png")
[[ $n == 0 ]] || fail "$n pixels of the paused window differ from the replay of the record it had written"

(cd "$BUILD" && ./ombrel-headless --size 640x480 --raw "$WORK/replay" --state "$WORK/replay.state" \
  "$WORK/session.script") || fail "ombrel-headless refused the record"
cmp "$WORK/live.colour" "$WORK/replay.colour" || fail "the replay's last frame differs in colour"
cmp "$WORK/live.depth" "$WORK/replay.depth" || fail "the replay's last frame differs in depth"
diff "$WORK/live.state" "$WORK/replay.state" || fail "the replay ends in another state"
echo "$frames recorded frames replayed: paused window and last frame equal bit for bit, state equal"
