# Events that reach the queue together are still handled one per pass, each followed by a
# frame: a key tapped between two frames is held for exactly one frame, and a button
# press, a drag and the release sent at once reach three frames, the drag's travel as one
# mouse step. The pictures are those ombrel-headless draws for the same input one frame
# apart; handling the events together would leave the light or the view as they were.
start_xvfb 640x480
start_and_wait_for_frame
xdotool key --delay 0 r
sleep 0.5
shot tapped
headless tapped-headless 640x480 'frame\ndown 82\nframe\nup 82\nframe\n'
check "a tap of R holds it for one frame" same "$WORK/tapped-masked.png" "$WORK/tapped-headless-masked.png"

xdotool mousedown 3 mousemove_relative -- 25 10 mouseup 3
sleep 0.5
shot dragged
headless dragged-headless 640x480 'frame\ndown 82\nframe\nup 82\nframe\nrdown\nframe\nmove 25 10\nframe\nrup\nframe\n'
check "a press, a drag and a release sent at once reach three frames" \
  same "$WORK/dragged-masked.png" "$WORK/dragged-headless-masked.png"
check "Escape quits with status 0 within 5 s" quits_with_zero 5
echo "a tap held the key for one frame; a press, drag and release sent at once reached three frames"
