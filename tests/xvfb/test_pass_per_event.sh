# Events that reach the queue together are still handled one per pass, each followed by a
# frame: a key tapped between two frames is held for exactly one frame, and a button
# press, a drag and the release sent at once reach three frames, the drag's travel as one
# mouse step. The pictures are those ombrel-headless draws for the same input one frame
# apart; handling the events together would leave the light or the view as they were.
start_xvfb 640x480
start_ombrel
wait_first_frame
xdotool key --delay 0 r
sleep 0.5
shot tapped
headless tapped-headless 640x480 'frame\ndown 82\nframe\nup 82\nframe\n'
n=$(differing "$WORK/tapped-masked.png" "$WORK/tapped-headless-masked.png")
[[ $n == 0 ]] || fail "a tap of R: $n pixels differ from one frame with R held"

xdotool mousedown 3 mousemove_relative -- 25 10 mouseup 3
sleep 0.5
shot dragged
headless dragged-headless 640x480 'frame\ndown 82\nframe\nup 82\nframe\nrdown\nframe\nmove 25 10\nframe\nrup\nframe\n'
n=$(differing "$WORK/dragged-masked.png" "$WORK/dragged-headless-masked.png")
[[ $n == 0 ]] || fail "a drag sent at once: $n pixels differ from press, step and release a frame apart"
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "status $ombrelStatus"
echo "a tap held the key for one frame; a press, drag and release sent at once reached three frames"
