# Losing the focus stops the frames and Escape resumes them. R (raise the light's power)
# is pressed before the focus goes and released only once the program has seen the focus
# go, so the release reaches the other window: R stays held in the program's key table, as
# on Windows, and every frame rendered would brighten the picture. Frozen while another
# window has the focus, changing again after Escape.
start_xvfb 640x480
start_ombrel
wait_first_frame
xdotool keydown r
sleep 0.3
focus_other_window 160x60+400+380
# Events queued before the focus loss (R's auto-repeats) are still handled first, one per
# pass, so the picture may move on for a moment; then it must freeze for good.
wait_frozen paused-2
xdotool keyup r
sleep 1
shot paused-3
n=$(differing "$WORK/paused-2-masked.png" "$WORK/paused-3-masked.png")
[[ $n == 0 ]] || fail "$n pixels changed while another window had the focus"
kill -0 "$ombrelPid" 2>/dev/null || fail "ombrel ended on focus loss"

end_processes "${helperPids[@]}"
helperPids=()
xdotool windowfocus --sync "$ombrelWindow"
sleep 0.2
xdotool key Escape
sleep 0.5
shot resumed-1
sleep 0.5
shot resumed-2
n=$(differing "$WORK/resumed-1-masked.png" "$WORK/resumed-2-masked.png")
[[ $n != 0 ]] || fail "no frames after Escape (or R was let go on focus loss)"
kill -0 "$ombrelPid" 2>/dev/null || fail "Escape after the pause quit instead of resuming"
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "status $ombrelStatus"
echo "no pixel changed in 1 s without the focus; $n pixels changed in 0.5 s after Escape"
