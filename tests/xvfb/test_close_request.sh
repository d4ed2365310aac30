# The window's close request (what a window manager's close button sends) ends the
# program with status 0, as Escape does.
[[ -x $BUILD/ombrel-close-window ]] || fail "ombrel-close-window is not built (libx11-dev missing?)"
start_xvfb 640x480
start_and_wait_for_frame
"$BUILD/ombrel-close-window" "$programWindow"
check "the close request ends the program with status 0 within 5 s" ends_with_zero 5
echo "the close request quit with status 0"
