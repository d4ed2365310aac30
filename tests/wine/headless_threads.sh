# tests/wine/headless_threads.sh: the 32-bit Windows headless renderer asked for far more
# threads than a frame can use, on a tall screen of a thousand row groups so that only the
# cap holds them back: it must end with status 0, say nothing, and draw the very bits it
# draws on one thread. Sourced by scripts/wine-tests.sh, which has made the prefix and
# defines workDir, runFonts, headlessPath and Check.

HeadlessThreadsTest() {
    local dir=$workDir/headless-threads result=0
    mkdir -p "$dir"
    printf 'rdown\nmove 40 -25\nframe 2\nrup\ndown 68\nframe\n' >"$dir/turn.txt"
    (cd "$runFonts" && timeout 120 wine "${headlessPath[x86]}" --size 256x8000 --threads 1 --raw "$dir/one" \
        "$dir/turn.txt" </dev/null >/dev/null 2>&1)
    (cd "$runFonts" && timeout 120 wine "${headlessPath[x86]}" --size 256x8000 --threads 1024 --raw "$dir/many" \
        "$dir/turn.txt" </dev/null >/dev/null 2>"$dir/many.err") || result=$?
    Check "x86 headless with --threads 1024 ends with status 0 and says nothing" \
        test "$result" -eq 0 -a ! -s "$dir/many.err"
    for buffer in colour depth; do
        Check "x86 headless with --threads 1024 draws the $buffer buffer of one thread bit for bit" \
            cmp -s "$dir/one.$buffer" "$dir/many.$buffer"
    done
}
