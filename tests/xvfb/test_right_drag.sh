# A drag with the right button held turns the view: the picture after it is the one that
# ombrel-headless draws for the same button press, relative mouse steps and release, each
# of which the live program handles in a pass of its own.
start_xvfb 640x480
start_ombrel
wait_first_frame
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
# Assigned first, so that a picture that cannot be compared fails the test instead of
# reading as different.
n=$(differing "$WORK/turned-masked.png" "$WORK/start-masked.png")
[[ $n != 0 ]] || fail "the drag left the view as it was"
n=$(differing "$WORK/turned-masked.png" "$WORK/turned-headless-masked.png")
[[ $n == 0 ]] || fail "$n pixels differ from the headless frame turned by 0.4 right and 0.3 up"
# The same travel without the button slides instead, so the turn came from the button.
headless slid 640x480 'frame\nmove 40 0\nframe\nmove 0 -30\nframe 30\n'
n=$(differing "$WORK/turned-masked.png" "$WORK/slid-masked.png")
[[ $n != 0 ]] || fail "the turn looks like a slide"
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "status $ombrelStatus"
echo "right-button drag turned the view exactly as the headless program does"
