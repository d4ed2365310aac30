#!/usr/bin/env bash
# Checks the floors of the source tree. Every #include "..." of a file must name a file of its
# own folder or of a folder on a lower floor, and no file may reach itself again through the
# files it includes. The floors, lowest first:
#   0 core/                  the screen, input, allocation, the platform contract, threads, files
#   1 scene/                 records, pools, the demo scene, the ring texture
#   2 view/                  the light and view-rig controls
#   3 text/                  the digit font and the frame meter
#   4 render/                the frame driver and the rasteriser
#   5 app/startup.*, app/main_loop.*, app/session/   what the programs share
#   6 app/win32, app/sdl2, app/web, app/headless   one program each
#   7 bench/, tests/, tools/
# Folders of one floor do not include each other. Given a build directory, it also reads the
# objects of the core library and the start-up there (with nm) and fails on a circle of calls
# between their files. Run by CTest (include_floors, with its build), or by hand:
#   bash scripts/check-floors.sh [BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."

# room_of PATH: the folder a file belongs to; floor_of ROOM: its floor.
room_of() {
  case $1 in
    app/startup.* | app/main_loop.*) echo app/startup ;;
    app/*/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    */*) echo "${1%%/*}" ;;
    *) echo . ;;
  esac
}
floor_of() {
  case $1 in
    core) echo 0 ;;
    scene) echo 1 ;;
    view) echo 2 ;;
    text) echo 3 ;;
    render) echo 4 ;;
    app/startup | app/session) echo 5 ;;
    app/*) echo 6 ;;
    bench | tests | tools) echo 7 ;;
    *) echo ;;
  esac
}

mapfile -t files < <(find core scene view text render app bench tests tools -name node_modules -prune -o \
                       \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print | sort)
declare -A includes
failures=0
edges=0
for file in "${files[@]}"; do
  room=$(room_of "$file")
  floor=$(floor_of "$room")
  if [[ -z $floor ]]; then
    echo "check-floors: $file lies in no floor's folder" >&2
    failures=$((failures + 1))
    continue
  fi
  list=""
  while IFS= read -r name; do
    # Written from the top of the tree, or else beside the including file.
    if [[ -f $name ]]; then
      target=$name
    elif [[ -f $(dirname "$file")/$name ]]; then
      target=$(realpath -m --relative-to=. "$(dirname "$file")/$name")
    else
      echo "check-floors: $file includes \"$name\", which is no file of the tree" >&2
      failures=$((failures + 1))
      continue
    fi
    edges=$((edges + 1))
    list+="$target "
    targetRoom=$(room_of "$target")
    targetFloor=$(floor_of "$targetRoom")
    if [[ $targetRoom != "$room" && ! ${targetFloor:-9} -lt $floor ]]; then
      echo "check-floors: $file (floor $floor, $room) includes $target (floor ${targetFloor:-?}, $targetRoom)" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  includes[$file]=$list
done

# find_circles GRAPH WHAT FILE...: a depth-first walk over GRAPH (an array of each file's
# space-separated successors) from every FILE, counting each edge that meets a file still on
# the walk's path as a circle of WHAT.
find_circles() {
  local -n graph=$1
  local what=$2 file
  shift 2
  declare -A state=()  # 1 on the walk's path, 2 done
  walk() {
    local file=$1 next
    state[$file]=1
    for next in ${graph[$file]:-}; do
      if [[ ${state[$next]:-0} == 1 ]]; then
        echo "check-floors: a circle of $what through $file and $next" >&2
        failures=$((failures + 1))
      elif [[ ${state[$next]:-0} == 0 ]]; then
        walk "$next"
      fi
    done
    state[$file]=2
  }
  for file in "$@"; do
    [[ ${state[$file]:-0} == 0 ]] && walk "$file"
  done
}
find_circles includes includes "${files[@]}"

calls=0
if [[ $# -gt 0 ]]; then
  # Each object's file is its source's path; a call is an undefined symbol another defines.
  mapfile -t objects < <(find "$1" \( -path '*/ombrel_core.dir/*.o' -o -path '*/ombrel_startup.dir/*.o' \) | sort)
  ((${#objects[@]} > 0)) || { echo "check-floors: no objects of the core library under $1" >&2; exit 1; }
  declare -A definer callees
  sources=()
  for object in "${objects[@]}"; do
    source=${object#*.dir/}
    source=${source%.o}
    sources+=("$source")
    while read -r symbol; do
      definer[$symbol]=$source
    done < <(nm --defined-only -g "$object" | awk '$2 ~ /^[BDRTVW]$/ {print $3}')
  done
  for i in "${!objects[@]}"; do
    declare -A seen=()
    while read -r symbol; do
      target=${definer[$symbol]:-}
      if [[ -n $target && $target != "${sources[$i]}" && -z ${seen[$target]:-} ]]; then
        seen[$target]=1
        callees[${sources[$i]}]+="$target "
        calls=$((calls + 1))
      fi
    done < <(nm -u "${objects[$i]}" | awk '{print $2}')
    unset seen
  done
  find_circles callees calls "${sources[@]}"
fi

if ((failures > 0)); then
  echo "check-floors: $failures include(s) or call(s) out of place" >&2
  exit 1
fi
echo "check-floors: ${#files[@]} files, $edges includes, every one pointing down or within its folder, no circle${1:+; $calls calls between ${#objects[@]} objects, no circle}"
