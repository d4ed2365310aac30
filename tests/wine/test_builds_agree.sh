# At size $1, the 64-bit and 32-bit Windows headless programs draw the start frame, the
# 60-pixel turn and the turn by the smallest step whose sinf or cosf differs on Linux with
# the same colour and depth words; how many pixels Linux draws otherwise is measured.
use_size "$1"
step=$(differing_step)
declare -A scripts=([start]='frame\n' [turn]=$turnScript [differing-turn]="rdown\\nmove $step 0\\nframe\\nrup\\nframe\\n")
for frame in start turn differing-turn; do
  reference x64 "$frame" "${scripts[$frame]}"
  reference x86 "$frame" "${scripts[$frame]}"
  for buffer in colour depth; do
    check "$size headless $frame frame: x64 and x86 $buffer buffers are the same bit for bit" \
      cmp -s "$REFERENCE/$size-x64-$frame.$buffer" "$REFERENCE/$size-x86-$frame.$buffer"
  done
  printf '%b' "${scripts[$frame]}" >"$WORK/$frame.script"
  (cd "$runFonts" && "$ROOT/build/linux/ombrel-headless" --size "$size" --raw "$WORK/linux-$frame" \
    "$WORK/$frame.script" >/dev/null 2>&1) || fail "ombrel-headless failed on $frame"
  log "measured: $(records_differing "$WORK/linux-$frame.colour" "$REFERENCE/$size-x64-$frame.colour" 4) of $((width * height)) pixels of the $frame frame differ between Linux and Windows"
done
log "(the turn is 60 pixels right; the differing turn $step pixels, the smallest step whose sinf or cosf differs)"
