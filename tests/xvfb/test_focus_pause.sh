# Losing the focus stops the frames and Escape resumes them. R (raise the light's power)
# is pressed before the focus goes and released only once the program has seen the focus
# go, so the release reaches the other window: R stays held in the program's key table, as
# on Windows, and every frame rendered would brighten the picture. Frozen while another
# window has the focus, changing again after Escape.
start_xvfb 640x480
start_and_wait_for_frame
xdotool keydown r
sleep 0.3
focus_other_window 160x60+400+380
# Events queued before the focus loss (R's auto-repeats) are still handled first, one per
# pass, so the picture may move on for a moment; then it must freeze for good.
wait_for_still paused-2 6 || fail "the picture kept changing for 6 s without the focus"
xdotool keyup r
sleep 1
shot paused-3
check "no pixel changes for 1 s while another window has the focus" \
  same "$WORK/paused-2-masked.png" "$WORK/paused-3-masked.png"
check "the program goes on without the focus" kill -0 "$programPid"

end_processes "${helperPids[@]}"
helperPids=()
xdotool windowfocus --sync "$programWindow"
sleep 0.2
xdotool key Escape
sleep 0.5
shot resumed-1
sleep 0.5
shot resumed-2
check "frames follow Escape, R still held" different "$WORK/resumed-1-masked.png" "$WORK/resumed-2-masked.png"
check "Escape after the pause resumes instead of quitting" kill -0 "$programPid"
check "Escape then quits with status 0 within 5 s" quits_with_zero 5
echo "no pixel changed in 1 s without the focus; frames again after Escape"
