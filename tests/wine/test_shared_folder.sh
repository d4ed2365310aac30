# The Linux and the Windows headless programs writing into one folder: a run of either keeps
# its temporary while the other writes beside it (the two see different process ids, so only
# the temporary's lock tells it is live), and writes its state once its script ends; a run of
# either that was killed leaves a temporary the other removes. Each holder reads its script
# from a FIFO this shell keeps open, so it waits, holding, until the last line is written.
# Needs no screen.
linux=$ROOT/build/linux/ombrel-headless
windows=${buildDir[x64]}/ombrel-headless.exe
dir=$WORK/shared
run_linux() { "$linux" --size 8x6 "$@" </dev/null >/dev/null 2>&1; }
run_windows() { wine "$windows" --size 8x6 "$@" </dev/null >/dev/null 2>&1; }
hold_linux() { exec "$linux" --size 8x6 --state a.state - <in >/dev/null 2>&1; }
hold_windows() { exec wine "$windows" --size 8x6 --state a.state - <in >/dev/null 2>&1; }
temporaries() { ls -A | grep '[.]part$' | tr '\n' ' ' || true; }

# row HOLDER OTHER END: HOLDER holds a temporary while OTHER writes b.state beside it; END is
# "finish" (the holder's last line) or "kill".
row() {
  local holder=$1 other=$2 end=$3 label="$1 holding, $2 beside it, the holder's end: $3" held i result=0
  rm -rf "$dir"
  mkdir -p "$dir"
  cd "$dir"
  mkfifo in
  "hold_$holder" &
  local pid=$!
  exec 3>in
  for ((i = 0; i < 100; i++)); do
    [[ -n $(temporaries) ]] && break
    sleep 0.1
  done
  held=$(temporaries)
  [[ -n $held ]] || fail "$label: the holder made no temporary"
  if [[ $end == finish ]]; then
    "run_$other" --state b.state || result=$?
    check "$label: the other run writes its state (status $result)" test "$result" = 0 -a -s b.state
    check "$label: the holder's temporary stays (left '$(temporaries)')" test "$(temporaries)" = "$held"
    echo frame >&3
    exec 3>&-
    result=0
    wait "$pid" || result=$?
    check "$label: the holder then writes its state (status $result)" test "$result" = 0 -a -s a.state
  else
    # Killed: for the Windows program, its Wine server with it, which ends its locks.
    if [[ $holder == windows ]]; then wineserver -k; else kill -KILL "$pid"; fi
    exec 3>&-
    wait "$pid" 2>/dev/null || true
    check "$label: the killed holder left its temporary" test "$(temporaries)" = "$held"
    "run_$other" --state b.state || result=$?
    check "$label: the other run writes its state (status $result)" test "$result" = 0 -a -s b.state
    check "$label: and removes the killed run's temporary (left '$(temporaries)')" test -z "$(temporaries)"
  fi
  cd "$WORK"
}
for end in finish kill; do
  row linux windows "$end"
  row windows linux "$end"
done
