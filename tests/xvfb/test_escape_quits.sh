# Escape while active ends the program with status 0.
start_xvfb 640x480
start_and_wait_for_frame
check "Escape quits with status 0 within 5 s" quits_with_zero 5
echo "Escape quit with status 0"
