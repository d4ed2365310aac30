# Holding W in build $2 at size $1 moves the light away from the eye, so its halo shrinks
# and moves toward the centre; key messages with codes no keyboard makes change nothing.
# The hold is kept short: the light leaves the inner room after five frames.
use_size "$1"
arch=$2
label="$arch $size"
maxLightFrames=8
for ((k = 1; k <= maxLightFrames; k++)); do reference x64 "light$k" "$(light_script "$k")"; done

# halo_box IMAGE: the bounding box "W H X Y" of the pixels with any red, outside the
# corner. The faces' texels have no red, so these are the halo's pixels; empty when none.
halo_box() {
  convert "$1" -fill black -draw "rectangle $(figure_corner)" -channel R -separate +channel \
    -threshold 0 -format '%@' info: 2>/dev/null | sed 's/[x+]/ /g'
}

# halo_smaller_and_nearer_centre BEFORE AFTER: the halo's box is lower and its middle nearer
# the screen's centre column.
halo_smaller_and_nearer_centre() {
  local w0 h0 x0 y0 w1 h1 x1 y1
  read -r w0 h0 x0 y0 <<<"$(halo_box "$1")"
  read -r w1 h1 x1 y1 <<<"$(halo_box "$2")"
  log "    halo box before ${w0}x${h0}+${x0}+${y0}, after ${w1:-none}x${h1:-}+${x1:-}+${y1:-}"
  [[ -n $w0 && -n $w1 ]] || return 1
  local d0=$((2 * x0 + w0 - 2 * centreX)) d1=$((2 * x1 + w1 - 2 * centreX))
  ((h1 < h0 && ${d1#-} < ${d0#-}))
}

start_and_check_first "$arch" "$runFonts" "$arch-$size-light" masked || exit
shots=$WORK/$arch-$size-light
# One xdotool, so that no process start under load stretches the hold.
xdotool keydown w sleep 0.05 keyup w; sleep 0.5
shot "$shots-after.png"
matched=""
for ((k = 1; k <= maxLightFrames; k++)); do
  if same_masked "$shots-after.png" "$REFERENCE/$size-x64-light$k.png"; then
    matched=$k
    break
  fi
done
if [[ -n $matched ]]; then
  pass "$label: holding W moved the light (equals the headless frame after $matched frame(s) with W)"
else
  fail_check "$label: holding W moved the light as the headless program does"
fi
check "$label: holding W makes the halo smaller and moves it toward the centre" \
  halo_smaller_and_nearer_centre "$shots-first.png" "$shots-after.png"

# Key messages another program posts: none may touch the table or act as the key it would
# alias (343 is 256 + W; 2^32 + 87 is W cut to 32 bits).
codes=(256 343 65535 0x7fffffff 0xffffffff)
[[ $arch == x64 ]] && codes+=(0x100000057 0xffffffffffffffff)
wine "${buildDir[$arch]}/ombrel-send-key.exe" "${codes[@]}" </dev/null >/dev/null 2>&1
sleep 1.5
shot "$shots-keys.png"
check "$label: key messages with codes of 256 and above change nothing" \
  same_masked "$shots-keys.png" "$shots-after.png"
quit_program "$label"
