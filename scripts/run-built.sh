#!/usr/bin/env bash
# Starts the Linux program of a build tree from the directory this was run in, passing on its
# options. Where there is no display to open a window on, it draws the start frame with the
# tree's ombrel-headless instead, into BUILD/start.png: at the --window size when one was given
# (1920x1080 without), on the --threads given, and writing the --state and --raw files the
# session would have written at its end. The program reads its options before it looks for a
# display, so a bad one is refused with the program's own message and status 2 either way.
#   scripts/run-built.sh BUILD [OPTIONS]     (scripts/run.sh builds the tree, then runs this)
set -euo pipefail
build=$(cd "$1" && pwd)
shift
status=0
"$build/ombrel" "$@" || status=$?
# 3 is the program's own "found no display to open a window on", already said on stderr.
[[ $status == 3 ]] || exit "$status"

# The options have passed the program's checks (--help and --version have ended it), so each
# here takes a value, after an '=' or as the next argument, and the last of each counts.
size=1920x1080
threads= state= raw= record=
while [[ $# -gt 0 ]]; do
  name=${1%%=*}
  if [[ $1 == *=* ]]; then
    value=${1#*=}
    shift
  else
    value=$2
    shift 2
  fi
  case $name in
    --window) size=$value ;;
    --threads) threads=$value ;;
    --state) state=$value ;;
    --raw) raw=$value ;;
    --record) record=$value ;;
    *) echo "with no window, $name $value was not used" ;;
  esac
done
extra=()
[[ -z $threads ]] || extra+=(--threads "$threads")
[[ -z $state ]] || extra+=(--state "$state")
[[ -z $raw ]] || extra+=(--raw "$raw")
[[ -z $record ]] || echo "with no window there is no session to record: --record $record was not used"
"$build/ombrel-headless" --size "$size" --png "$build/start.png" "${extra[@]}"
echo "rendered the start frame ($size) into $build/start.png"
