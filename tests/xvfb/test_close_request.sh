# The window's close request (what a window manager's close button sends) ends the
# program with status 0, as Escape does.
[[ -x $BUILD/ombrel-close-window ]] || fail "ombrel-close-window is not built (libx11-dev missing?)"
start_xvfb 640x480
start_ombrel
wait_first_frame
"$BUILD/ombrel-close-window" "$ombrelWindow"
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "the close request ended ombrel with status $ombrelStatus"
echo "the close request quit with status 0"
