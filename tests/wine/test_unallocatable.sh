# On a desktop of $1 (the runner makes it 16384x16384), whose two buffers do not fit a
# 32-bit address space (1 GiB each, with no large-address flag), the 32-bit program stops
# at once with its one-line message and status 1.
result=0
(cd "$runFonts" && timeout 60 wine "${buildDir[x86]}/Ombrel.exe" </dev/null >"$WORK/alloc.log" 2>&1) || result=$?
check "x86 on a $1 desktop stops with status 1" test "$result" -eq 1
# The C runtime's text-mode stderr ends the line with a carriage return.
check "x86 on a $1 desktop says why in one line" \
  test "$(tr -d '\r' <"$WORK/alloc.log")" = "ombrel: out of memory: cannot allocate frame buffers for $1"
