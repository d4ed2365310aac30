# The first frame on the screen is the start frame that ombrel-headless draws at the same
# size, pixel for pixel, apart from the frames-per-second figure (the live clock differs).
# An odd size as well: the centre truncates and rows are not a multiple of 8 pixels.
for size in 640x480 801x601; do
  start_xvfb "$size"
  start_ombrel
  wait_first_frame
  headless "start-$size" "$size" 'frame\n'
  [[ $(identify -format '%wx%h' "$WORK/first.png") == "$size" ]] || fail "window is not $size"
  n=$(differing "$WORK/first-masked.png" "$WORK/start-$size-masked.png")
  [[ $n == 0 ]] || fail "$size: $n pixels of the first frame differ from the headless start frame"
  echo "$size: first frame equals the headless start frame outside the figure's corner"
  cleanup
done
