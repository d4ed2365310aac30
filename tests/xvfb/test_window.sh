# --window 640x480 on a larger screen: an ordinary window of exactly that client size, whose
# first frame is the start frame ombrel-headless draws at 640x480, outside the figure's corner.
start_xvfb 1024x768
start_ombrel --window 640x480
wait_first_frame
[[ $(identify -format '%wx%h' "$WORK/first.png") == 640x480 ]] || fail "window is $(identify -format '%wx%h' "$WORK/first.png")"
headless start 640x480 'frame\n'
n=$(differing "$WORK/first-masked.png" "$WORK/start-masked.png")
[[ $n == 0 ]] || fail "$n pixels of the first frame differ from the headless start frame"
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "status $ombrelStatus"
echo "a 640x480 window on a 1024x768 screen shows the headless start frame"
