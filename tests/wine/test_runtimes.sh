# The two Windows builds agree bit for bit on the ring texture and on the sine and cosine of
# every mouse step; against Linux, whose C runtime rounds some of them otherwise, the
# difference is measured, not asserted.
check "x64 and x86 ring textures are the same bit for bit" cmp -s "$(probe x64 texture)" "$(probe x86 texture)"
check "x64 and x86 sinf and cosf of every mouse step are the same bit for bit" \
  cmp -s "$(probe x64 turns)" "$(probe x86 turns)"
log "measured: $(records_differing "$(probe linux texture)" "$(probe x64 texture)" 4) of 1048576 texels of the ring texture differ between Linux and Windows"
log "measured: $(records_differing "$(probe linux turns)" "$(probe x64 turns)" 8) of 8193 mouse steps (-4096 to 4096 pixels) get a different sinf or cosf on Linux and Windows"
