# --window 640x480 on a larger screen: an ordinary window of exactly that client size, whose
# first frame is the start frame ombrel-headless draws at 640x480, outside the figure's corner.
# The pointer is held inside the window while it has the focus, let go when another window
# takes it, and held again once Escape resumes.
start_xvfb 1024x768
start_and_wait_for_frame --window 640x480
check "the window's drawing area is 640x480" test "$(identify -format '%wx%h' "$WORK/first.png")" = 640x480
headless start 640x480 'frame\n'
check "the first frame equals the headless start frame outside the figure's corner" \
  same "$WORK/first-masked.png" "$WORK/start-masked.png"

# pointer_after_move X Y: where the pointer ends up when moved to X, Y.
pointer_after_move() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1,\2/'
}
read -r left top < <(xdotool getwindowgeometry "$programWindow" | sed -nE 's/^ *Position: ([0-9]+),([0-9]+).*/\1 \2/p')
check "the pointer stays in the focused window when moved to 5,5" test "$(pointer_after_move 5 5)" = "$left,$top"
focus_other_window 150x50+10+10
sleep 0.3
check "the pointer is let go when the focus goes to another window" test "$(pointer_after_move 5 5)" = 5,5

xdotool windowfocus --sync "$programWindow"
xdotool key Escape
sleep 0.3
check "the pointer is held again after Escape resumes" test "$(pointer_after_move 5 5)" = "$left,$top"
check "Escape quits with status 0 within 5 s" quits_with_zero 5
echo "a 640x480 window on a 1024x768 screen shows the headless start frame; the pointer is held only while it has the focus"
