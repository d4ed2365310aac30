# A drag with the right button held turns the view: the picture after it is the one that
# ombrel-headless draws for the same button press, relative mouse steps and release, each
# of which the live program handles in a pass of its own.
start_xvfb 640x480
start_and_wait_for_frame
xdotool mousedown 3
sleep 0.2
xdotool mousemove_relative -- 40 0
sleep 0.2
xdotool mousemove_relative -- 0 -30
sleep 0.2
xdotool mouseup 3
sleep 0.3
shot turned
headless turned-headless 640x480 'rdown\nframe\nmove 40 0\nframe\nmove 0 -30\nframe\nrup\nframe\n'
headless start 640x480 'frame\n'
# A picture that cannot be compared ends the test (differing fails) instead of reading as
# different.
check "the drag moves the view" different "$WORK/turned-masked.png" "$WORK/start-masked.png"
check "the drag turns the view as the headless frame turned by 0.4 right and 0.3 up" \
  same "$WORK/turned-masked.png" "$WORK/turned-headless-masked.png"
# The same travel without the button slides instead, so the turn came from the button.
headless slid 640x480 'frame\nmove 40 0\nframe\nmove 0 -30\nframe 30\n'
check "the turn is not a slide" different "$WORK/turned-masked.png" "$WORK/slid-masked.png"
check "Escape quits with status 0 within 5 s" quits_with_zero 5
echo "right-button drag turned the view exactly as the headless program does"
