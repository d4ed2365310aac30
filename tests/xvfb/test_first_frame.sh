# The first frame on the screen is the start frame that ombrel-headless draws at the same
# size, pixel for pixel, apart from the frames-per-second figure (the live clock differs).
# An odd size as well: the centre truncates and rows are not a multiple of 8 pixels.
for size in 640x480 801x601; do
  start_xvfb "$size"
  start_and_wait_for_frame
  headless "start-$size" "$size" 'frame\n'
  check "$size: the window is $size" test "$(identify -format '%wx%h' "$WORK/first.png")" = "$size"
  check "$size: the first frame equals the headless start frame outside the figure's corner" \
    same "$WORK/first-masked.png" "$WORK/start-$size-masked.png"
  cleanup
done
echo "the first frame equals the headless start frame outside the figure's corner at 640x480 and 801x601"
