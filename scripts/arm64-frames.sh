#!/usr/bin/env bash
# Draws a few scripted sequences with the x86 ombrel-headless and with the 64-bit ARM one
# under qemu-user, and compares their raw dumps and state files byte for byte. Called by
# scripts/test.sh after the linux and linux-arm64 presets are built; takes both build
# directories (default build/linux and build/linux-arm64). The dumps stay in
# ARM_BUILD/arm64-frames/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
x86=$(cd "${1:-build/linux}" && pwd)
arm=$(cd "${2:-build/linux-arm64}" && pwd)
emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
work="$arm/arm64-frames"
rm -rf "$work"
mkdir -p "$work"

# Odd and full sizes, turns and light moves, a halo over the whole screen, and the worker
# counts that split rows differently.
runs=(
  "docs/start.script 1920x1080 3"
  "docs/off-centre.script 1920x1080 2"
  "tests/golden/turn.script 333x197 1"
  "tests/golden/light.script 640x480 3"
  "tests/golden/behind_wall.script 1920x1080 3"
  "tests/golden/slide.script 7x5 2"
)
failed=0
for run in "${runs[@]}"; do
  read -r script size threads <<<"$run"
  name="$(basename "$script" .script)_${size}_${threads}"
  options=(--size "$size" --threads "$threads")
  # Both run from their build directories, beside their font files.
  (cd "$x86" && ./ombrel-headless "${options[@]}" --raw "$work/$name.x86" --state "$work/$name.x86.state" \
    "$root/$script")
  (cd "$arm" && "${emulator[@]}" ./ombrel-headless "${options[@]}" --raw "$work/$name.arm64" \
    --state "$work/$name.arm64.state" "$root/$script")
  for suffix in colour depth state; do
    if ! cmp -s "$work/$name.x86.$suffix" "$work/$name.arm64.$suffix"; then
      echo "arm64-frames: $name: the .$suffix dumps differ" >&2
      failed=1
    fi
  done
done
[[ $failed -eq 0 ]] || exit 1
echo "arm64-frames: ${#runs[@]} sequences drawn alike on x86 and 64-bit ARM"
