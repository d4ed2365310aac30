# --window 640x480 on a larger screen: an ordinary window of exactly that client size, whose
# first frame is the start frame ombrel-headless draws at 640x480, outside the figure's corner.
# The pointer is held inside the window while it has the focus, let go when another window
# takes it, and held again once Escape resumes.
start_xvfb 1024x768
start_ombrel --window 640x480
wait_first_frame
[[ $(identify -format '%wx%h' "$WORK/first.png") == 640x480 ]] || fail "window is $(identify -format '%wx%h' "$WORK/first.png")"
headless start 640x480 'frame\n'
n=$(differing "$WORK/first-masked.png" "$WORK/start-masked.png")
[[ $n == 0 ]] || fail "$n pixels of the first frame differ from the headless start frame"

# pointer_after_move X Y: where the pointer ends up when moved to X, Y.
pointer_after_move() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1,\2/'
}
read -r left top < <(xdotool getwindowgeometry "$ombrelWindow" | sed -nE 's/^ *Position: ([0-9]+),([0-9]+).*/\1 \2/p')
[[ $(pointer_after_move 5 5) == "$left,$top" ]] || fail "the pointer left the focused window for 5,5"
focus_other_window 150x50+10+10
sleep 0.3
[[ $(pointer_after_move 5 5) == 5,5 ]] || fail "the pointer is still held after the focus went to another window"

xdotool windowfocus --sync "$ombrelWindow"
xdotool key Escape
sleep 0.3
[[ $(pointer_after_move 5 5) == "$left,$top" ]] || fail "the pointer is not held again after Escape resumed"
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "status $ombrelStatus"
echo "a 640x480 window on a 1024x768 screen shows the headless start frame; the pointer is held only while it has the focus"
