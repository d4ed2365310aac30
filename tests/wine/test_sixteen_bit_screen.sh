# On a 16-bit screen (the depth remote sessions still use) build $2 at size $1 shows the frame
# GDI converted from the buffer's words: the screenshot, outside the figure's corner, is the
# headless start frame with each channel cut to the screen's 5, 6 and 5 bits, not stripes of
# words copied into a bitmap of another format.
use_size "$1"
arch=$2
label="$arch $size 16-bit"
reference x64 start 'frame\n'

# five_six_five IN OUT: the picture in 8 bits a channel (a screenshot of a 16-bit screen comes
# in 16) with only the top 5, 6 and 5 bits of red, green and blue kept. ImageMagick's quantum
# is 16 bits, each 8-bit value repeated in both bytes, hence the masks' doubled bytes.
five_six_five() {
  convert "$1" -depth 8 png24:- |
    convert - -channel R -evaluate And 63736 -channel G -evaluate And 64764 -channel B -evaluate And 63736 \
      +channel "png:$2"
}
five_six_five "$REFERENCE/$size-x64-start.png" "$WORK/start-565.png"

wait_for_blank 10
shot "$WORK/before.png"
start_program "$arch" "$runFonts"
wait_for_frame "$WORK/before.png" "$WORK/first.png" 30 || fail "$label: the program shows no picture"
five_six_five "$WORK/first.png" "$WORK/first-565.png"
check "$label: the screenshot is the headless frame in 5-6-5 bits, outside the figure's corner" \
  same_masked "$WORK/first-565.png" "$WORK/start-565.png"
log "measured: $(differing "$WORK/first.png" "$REFERENCE/$size-x64-start.png") pixels of the screenshot differ from the full-depth frame"
quit_program "$label"
