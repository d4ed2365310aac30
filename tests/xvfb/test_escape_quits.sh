# Escape while active ends the program with status 0.
start_xvfb 640x480
start_ombrel
wait_first_frame
xdotool key Escape
wait_ombrel_exit 5
[[ $ombrelStatus == 0 ]] || fail "Escape ended ombrel with status $ombrelStatus"
echo "Escape quit with status 0"
