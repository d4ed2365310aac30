#!/usr/bin/env bash
# Builds the fuzz targets and the soak with clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer (float-cast-overflow included) in build/fuzz, then runs both
# fuzzers side by side for SECONDS each and the soak for FRAMES frames. Any sanitizer report,
# crash, hang or broken invariant fails the script.
#   scripts/fuzz.sh [SECONDS] [FRAMES]     defaults: 60 seconds per fuzzer, 1000000 frames
# New inputs the fuzzers find are kept in build/fuzz/corpus/ and used by the next run; an
# input that fails is written to build/fuzz/artifacts/ (replay: build/fuzz/ombrel_fuzz_font FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
frames=${2:-1000000}
if ! [[ $seconds =~ ^[1-9][0-9]*$ && $frames =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS] [FRAMES]" >&2
  exit 2
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBREL_FUZZ=ON -DOMBREL_SANITIZE=ON -DOMBREL_WERROR=ON \
  -DOMBREL_TESTS=OFF -DOMBREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The font target writes its two files once per input: memory is faster than a disk.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
mkdir -p "$build/artifacts"

declare -A maxLen=([font]=20000 [script]=4096)
pids=()
for target in font script; do
  mkdir -p "$build/corpus/$target"
  # The first folder receives what the run finds; the committed seeds are only read.
  "$build/ombrel_fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len="${maxLen[$target]}" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "tests/fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in 0 1; do
  target=$([[ $i == 0 ]] && echo font || echo script)
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$target.log")
    echo "fuzz $target: $runs executions in $seconds s, no fault"
  else
    failed=1
    echo "fuzz $target: FAILED (log $build/fuzz-$target.log, inputs in $build/artifacts/):"
    tail -n 40 "$build/fuzz-$target.log"
  fi
done

echo "soak: $frames frames"
if ! "$build/ombrel-soak" --frames "$frames" --seed 1; then
  failed=1
  echo "soak: FAILED"
fi
exit "$failed"
