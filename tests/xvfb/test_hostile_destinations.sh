# The window program's outputs where a hostile user points them. A destination that cannot
# be written ends the program before any window (a FIFO is refused, never waited on), with
# one line, and touches nothing; no display leaves an existing record as it was; a record
# through a link replaces the link's target. A write that fails mid-session (a file-size
# limit, a full file system) ends the recording at its last whole line, which still replays,
# and the session goes on; the dumps at its end then appear all together or not at all.
start_xvfb 1024x768
scratch="$WORK/scratch"
mkdir -p "$scratch/ro" "$scratch/full"
mounts=()
# Unmounted once the program that may hold files there has been ended.
trap 'status=$?; cleanup; for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done; end_test "$status"' EXIT

# A directory the program cannot write into: a read-only file system for root, whom
# permissions do not stop; the permissions for anyone else.
readOnly=yes
if [[ $(id -u) != 0 ]]; then
  chmod a-w "$scratch/ro"
elif mount -t tmpfs -o ro,size=16k tmpfs "$scratch/ro" 2>/dev/null; then
  mounts+=("$scratch/ro")
else
  readOnly=""
fi
mkfifo "$scratch/fifo"
printf 'frame\n' >"$scratch/keep.script"
cp "$scratch/keep.script" "$WORK/keep.original"

# listing: every name under the scratch directory, hidden ones included, one line.
listing() { (cd "$scratch" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' '); }
fixtures=$(listing)

# ends_at_once ROW STATUS WANT [ENV...] -- ARGS...: the program, started in the scratch
# directory, ends within 5 s with STATUS and one line naming WANT, says nothing on standard
# output and leaves the scratch directory as it was.
ends_at_once() {
  local row=$1 want=$3 status=0 envs=()
  local expected=$2
  shift 3
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  (cd "$scratch" && env "${envs[@]}" timeout -s KILL 5 "$BUILD/ombrel" --window 320x240 "$@") \
    >"$WORK/row.out" 2>"$WORK/row.err" || status=$?
  check "$row: status $expected (was $status)" test "$status" = "$expected"
  check "$row: one line naming '$want' (said '$(cat "$WORK/row.err")')" says_one_line "$WORK/row.err" "$want"
  check "$row: nothing on standard output" test ! -s "$WORK/row.out"
  check "$row: the scratch directory as it was" test "$(listing)" = "$fixtures"
  check "$row: the existing record unchanged" cmp -s "$scratch/keep.script" "$WORK/keep.original"
}

# says_one_line FILE WANT: the program's one line, its own ("ombrel: "), names WANT, and is
# the only line, with no display too (nothing of what SDL's probing prints).
says_one_line() {
  [[ $(grep -c '^ombrel: ' "$1") == 1 && $(wc -l <"$1") == 1 ]] && grep -qF -- "$2" "$1"
}

ends_at_once "a FIFO as the record" 2 "cannot write 'fifo': not a regular file" -- --record fifo
ends_at_once "a FIFO as the state" 2 "cannot write 'fifo': not a regular file" -- --record s --state fifo
if [[ -n $readOnly ]]; then
  ends_at_once "raw dumps into a directory that cannot be written" 2 "cannot write 'ro/live.colour'" -- \
    --state s --raw ro/live
else
  log "raw dumps into a directory that cannot be written: skipped, root here can write anywhere and mount nothing"
fi
ends_at_once "the record and the state one file" 2 "are the same file" -- --record s --state ./s
ends_at_once "an existing record, no display" 3 "no display" -u DISPLAY -- --record keep.script --state s
ends_at_once "no display and no XDG_RUNTIME_DIR" 3 "no display" -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -- \
  --state s
# What the user typed reaches the terminal only escaped, so a newline or an escape sequence in
# a value cannot break the line or move the cursor.
ends_at_once "a value with a newline and an escape" 2 "bad thread count '4\x0a\x1b[2J'" -- --threads $'4\n\e[2J'
check "a value with a newline and an escape: no raw escape byte" cmp -s "$WORK/row.err" <(tr -d '\033' <"$WORK/row.err")

# A record through a link: the link stays, what it names becomes the record.
ln -s keep.script "$scratch/link"
start_and_wait_for_frame --window 320x240 --record "$scratch/link"
check "record through a link: Escape quits with status 0 within 5 s" quits_with_zero 5
check "record through a link: the link stays" test "$(readlink "$scratch/link")" = keep.script
check "record through a link: its target is the record" grep -q '^# ombrel session at 320x240' "$scratch/keep.script"
rm "$scratch/link"

# cut_session ROW DIR WANT: a session recording into DIR, with its state and raw dumps there
# too, that moves the light about until a write fails; then Escape. The record ends on a whole
# line and replays; the dumps, too large for what is left, are none of them written.
cut_session() {
  local row=$1 dir=$2 want=$3 i
  start_and_wait_for_frame --window 320x240 --record "$dir/s.script" --state "$dir/s.state" --raw "$dir/live"
  # Paced to the passes (a key's press and release take one each), so no backlog of key
  # events keeps the program from its Escape later.
  for i in $(seq 100); do
    grep -q 'stopped recording' "$WORK/program.log" && break
    xdotool key --delay 100 d a
  done
  grep -q 'stopped recording' "$WORK/program.log" || fail "$row: the record never stopped"
  # The session goes on: it still draws and still quits.
  check "$row: the program goes on without its record" kill -0 "$programPid"
  xdotool key Escape
  wait_for_exit 5 || fail "$row: Escape did not end the program within 5 s"
  check "$row: status 1 for the dumps that did not fit (was $programResult)" test "$programResult" = 1
  check "$row: two lines (said '$(cat "$WORK/program.log")')" test "$(wc -l <"$WORK/program.log")" = 2
  check "$row: the first says where the record stopped" grep -qF \
    "stopped recording: cannot write '$dir/s.script': $want; the record ends at its last whole line" "$WORK/program.log"
  check "$row: the second says the dumps failed" grep -q "cannot write" <(tail -n1 "$WORK/program.log")
  check "$row: the record alone is left (left '$(ls -A "$dir" | tr '\n' ' ')')" \
    test "$(ls -A "$dir" | grep -v '^filler$' | tr '\n' ' ')" = "s.script "
  check "$row: the record ends on a whole line" test "$(tail -c1 "$dir/s.script" | od -An -c | tr -d ' ')" = '\n'
  check "$row: the cut record replays" \
    bash -c 'cd "$1" && ./ombrel-headless --size 320x240 --state "$2" "$3"' _ "$BUILD" "$WORK/replay.state" "$dir/s.script"
}

# A file-size limit of 1 KiB on the program alone: its signal must not kill it.
printf '#!/usr/bin/env bash\nulimit -f 1\nexec "%s/ombrel" "$@"\n' "$BUILD" >"$WORK/limited.sh"
chmod +x "$WORK/limited.sh"
mkdir "$scratch/limited"
PROGRAM="$WORK/limited.sh" cut_session "a file-size limit" "$scratch/limited" "File too large"

# A file system with one page left.
if [[ $(id -u) == 0 ]] && mount -t tmpfs -o size=64k tmpfs "$scratch/full" 2>/dev/null; then
  mounts+=("$scratch/full")
  head -c $((60 * 1024)) /dev/zero >"$scratch/full/filler"
  cut_session "a full file system" "$scratch/full" "No space left on device"
else
  log "a full file system: skipped, no tmpfs can be mounted here (as root it can)"
fi
echo "hostile destinations: refused at once and untouched; cut records whole and replayable; dumps all or none"
