# The 32-bit Windows headless program asked for far more threads than a frame can use, on a
# tall screen of a thousand row groups so that only the cap holds them back: it ends with
# status 0, says nothing, and draws the very bits it draws on one thread. Needs no screen.
printf 'rdown\nmove 40 -25\nframe 2\nrup\ndown 68\nframe\n' >"$WORK/turn.script"
(cd "$runFonts" && timeout 120 wine "${buildDir[x86]}/ombrel-headless.exe" --size 256x8000 --threads 1 \
  --raw "$WORK/one" "$WORK/turn.script" </dev/null >/dev/null 2>&1) || fail "ombrel-headless.exe failed on one thread"
result=0
(cd "$runFonts" && timeout 120 wine "${buildDir[x86]}/ombrel-headless.exe" --size 256x8000 --threads 1024 \
  --raw "$WORK/many" "$WORK/turn.script" </dev/null >/dev/null 2>"$WORK/many.err") || result=$?
check "x86 headless with --threads 1024 ends with status 0" test "$result" -eq 0
check "x86 headless with --threads 1024 says nothing" test ! -s "$WORK/many.err"
for buffer in colour depth; do
  check "x86 headless with --threads 1024 draws the $buffer buffer of one thread bit for bit" \
    cmp -s "$WORK/one.$buffer" "$WORK/many.$buffer"
done
