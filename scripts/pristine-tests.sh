#!/usr/bin/env bash
# The README's quick start on a pristine Debian 12 root of each architecture given (amd64,
# arm64; both by default), made by scripts/pristine-root.sh and holding nothing but the base
# system and this machine's network settings, in a fresh clone of the commit: every command of
# the code blocks above the README's first section, as written, but the test command, which is
# what runs this. With no display there, the run command must install what the program needs
# and no test package, build the Linux program and ombrel-headless natively for the root's
# architecture and draw start.png with the pixels this machine's own ombrel-headless draws. A root of another architecture than this machine's runs under
# qemu-user-static through a binfmt_misc entry the stage registers for itself.
# One line per architecture with its time; the details go to build/pristine/ARCH.log, shown
# only when it fails. A root that passed is removed; one that failed stays for a look inside.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
work=$repo/build/pristine
mkdir -p "$work"
archs=("$@")
[[ ${#archs[@]} -gt 0 ]] || archs=(amd64 arm64)

# The commands of the quick start: the lines of the code blocks (indented or fenced) above the
# README's first "## " heading, without comments, as the commit the roots clone has them.
quick_start=()
while IFS= read -r command; do
  quick_start+=("$command")
done < <(awk '
  /^## / { exit }
  /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
  fenced { print; next }
  /^(    |\t)/ && (blank || indented) { indented = 1; sub(/^(    |\t)/, ""); print; next }
  { indented = 0; blank = ($0 ~ /^[ \t]*$/) }
' <(git show HEAD:README.md) | sed 's/^[ \t]*//' | grep -v '^#' | grep -v '^$')
test_command="bash scripts/test.sh"
run_commands=()
for command in "${quick_start[@]}"; do
  [[ $command == "$test_command" ]] || run_commands+=("$command")
done
if [[ ${#run_commands[@]} -eq 0 ]]; then
  echo "pristine: FAILED: the README's quick start holds no command but the test command (it holds: ${quick_start[*]:-nothing})"
  exit 1
fi
said=$(printf '`%s`, ' "${run_commands[@]}")
said=${said%, }

# Packages only the tests need: the run command must leave them out.
test_only=(libgtest-dev googletest xvfb wine)

# The frame to match, drawn as the run command draws it.
[[ -f build/linux/build.ninja ]] || cmake --preset linux >/dev/null
cmake --build --preset linux --target ombrel-headless >/dev/null
host_frame=$work/host-start.png
build/linux/ombrel-headless --png "$host_frame"

# Whether two PNG files hold the same picture: the same bytes, or the same size and pixels.
same_picture() {
  if cmp -s "$1" "$2"; then
    echo "the same bytes"
  elif [[ $(identify -format '%wx%h' "$1") == "$(identify -format '%wx%h' "$2")" ]] &&
       cmp -s <(convert "$1" -depth 8 rgba:-) <(convert "$2" -depth 8 rgba:-); then
    echo "the same pixels"
  else
    return 1
  fi
}

failed=0
for arch in "${archs[@]}"; do
  start=$SECONDS
  root=$work/$arch
  log=$work/$arch.log
  how="natively"
  [[ $arch == "$(dpkg --print-architecture)" ]] || how="under qemu-user-static, through a binfmt_misc entry this stage registers"
  problem=
  bash scripts/pristine-root.sh remove "$root"
  if ! bash scripts/pristine-root.sh make "$arch" "$root" >"$log" 2>&1; then
    problem="no root could be made"
  elif ! bash scripts/pristine-root.sh clone "$root" >>"$log" 2>&1; then
    problem="the commit could not be cloned into the root"
  else
    for command in "${run_commands[@]}"; do
      echo "+ $command" >>"$log"
      if ! bash scripts/pristine-root.sh run "$root" bash -c "$command" >>"$log" 2>&1; then
        problem="the README's \`$command\` failed"
        break
      fi
    done
  fi
  if [[ -z $problem ]]; then
    built=$root/root/ombrel/build/linux
    for program in ombrel ombrel-headless; do
      if [[ ! -f $built/$program ]]; then
        problem="$program was not built"
      else
        machine=$(bash scripts/pristine-root.sh machine "$built/$program")
        [[ $machine == "$arch" ]] || problem="$program was built for $machine, not $arch"
      fi
    done
    for pkg in "${test_only[@]}"; do
      if dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
        problem="the run command installed $pkg, which only the tests need"
      fi
    done
    if [[ -z $problem ]] && ! alike=$(same_picture "$built/start.png" "$host_frame"); then
      problem="its start.png differs from the frame this machine's ombrel-headless draws"
    fi
  fi
  seconds=$((SECONDS - start))
  if [[ -z $problem ]]; then
    echo "pristine $arch ($how): the README's quick start ($said) installed, built and drew start.png, $alike as this machine's frame; passed in $seconds s"
    bash scripts/pristine-root.sh remove "$root"
  else
    # A root that could not be made says why in one line (binfmt_misc unusable, say).
    if [[ $(wc -l <"$log") -le 1 ]]; then
      echo "pristine $arch ($how): FAILED in $seconds s: $problem: $(cat "$log")"
    else
      echo "pristine $arch ($how): FAILED in $seconds s: $problem; the last lines of $log:"
      tail -n 40 "$log"
    fi
    failed=1
  fi
done
exit "$failed"
