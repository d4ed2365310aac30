#!/usr/bin/env bash
# Makes the pictures docs/ shows with the project's own programs, built in a tree of their own
# (build/pictures: the linux preset's settings without the tests), and writes them into docs/:
#   flight    docs/flight.webp, the README's animation: ombrel-headless --video, from
#             docs/flight.script
#   scaling   docs/scaling.svg: ombrel-bench --scaling (1 to every core's threads beside as
#             many one-thread copies), drawn by tools/bench_plots.py
#   timeline  docs/timeline.svg: ombrel-bench --timeline at 1920x1080 and the start pose,
#             one bar a thread, drawn likewise
# The figures are this machine's: each plot names its processor, the date and the load
# average before the run, and holds the benchmark's own output in its description; the
# output is also left in build/pictures/.
#   bash scripts/make-pictures.sh [flight] [scaling] [timeline]   (all three by default)
set -euo pipefail
cd "$(dirname "$0")/.."
wanted=" $* "
[[ $# -gt 0 ]] || wanted=" flight scaling timeline "
for picture in "$@"; do
  [[ $picture == flight || $picture == scaling || $picture == timeline ]] ||
    { echo "usage: $0 [flight] [scaling] [timeline]" >&2; exit 2; }
done

bash scripts/install-deps.sh pictures
build=build/pictures
cmake --preset linux -B "$build" -DOMBREL_TESTS=OFF >/dev/null
cmake --build "$build" --target ombrel-headless ombrel-bench

# Said before each measurement, so that the load it names is the one the run started under.
note() {
  local cpu
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  echo "${cpu:-$(uname -m)}, $(nproc) processors; $(date -u +%Y-%m-%d); load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"
}

# The timeline before the scaling, whose fifteen copies would still be in the load it names.
for picture in flight timeline scaling; do
  [[ $wanted == *" $picture "* ]] || continue
  case $picture in
    flight)
      "$build/ombrel-headless" --size 640x360 --video docs/flight.webp --fps 20 --quality 75 docs/flight.script
      echo "drew docs/flight.webp, $(stat -c %s docs/flight.webp) bytes"
      ;;
    scaling)
      said=$(note)
      "$build/ombrel-bench" --scaling --frames 120 | tee "$build/scaling.txt"
      python3 tools/bench_plots.py scaling "$build/scaling.txt" docs/scaling.svg "$said"
      echo "drew docs/scaling.svg ($said)"
      ;;
    timeline)
      said=$(note)
      "$build/ombrel-bench" --timeline --size 1920x1080 --pose start --frames 200 | tee "$build/timeline.txt"
      python3 tools/bench_plots.py timeline "$build/timeline.txt" docs/timeline.svg "$said"
      echo "drew docs/timeline.svg ($said)"
      ;;
  esac
done
