#!/usr/bin/env bash
# Pristine Debian 12 roots: the base system that debootstrap makes and nothing else, to run our
# commands where nothing of ours or of the build machine's is installed. For the CI stages that
# try the README's commands (and the package) on a fresh system.
#
#   scripts/pristine-root.sh make ARCH DIR
#       Makes DIR (which must not exist yet) a fresh copy of the base root for ARCH (amd64 or
#       arm64). The base is made once per machine by debootstrap, from the mirror this machine's
#       apt uses, and kept untouched under /var/cache/ombrel-pristine (OMBREL_PRISTINE_CACHE to
#       put it elsewhere); every copy starts from it. The copy then takes this machine's network
#       settings and nothing else: its apt sources for Debian 12 (others would need keys a
#       pristine machine lacks), the apt.conf.d files that say how apt reaches the network, the
#       certificate authorities added under /usr/local/share/ca-certificates (taken in by
#       update-ca-certificates, or by the ca-certificates package once something installs it),
#       resolv.conf and hosts, and npm's configuration.
#   scripts/pristine-root.sh clone DIR [COMMIT]
#       Clones this repository at COMMIT (default HEAD) into DIR/root/ombrel.
#   scripts/pristine-root.sh run DIR COMMAND [ARG...]
#       Runs COMMAND as root inside DIR, in /root/ombrel if that exists (else /root), with a clean
#       environment (no DISPLAY; a proxy set in this one is passed on) and /proc, /sys and /dev
#       mounted for the time of the command. Exits with COMMAND's status. However it ends, the
#       processes it leaves inside DIR are ended and the mounts removed.
#   scripts/pristine-root.sh remove DIR
#       Ends what still runs inside DIR, removes its mounts and deletes it.
#   scripts/pristine-root.sh machine FILE
#       Prints the architecture FILE's program was built for: amd64, arm64 or unknown.
#
# A root of another architecture runs under qemu-user-static through a binfmt_misc entry that
# make and run register for as long as they run, say so on standard error, and remove at the
# end; where binfmt_misc cannot be used they fail with one line saying so. Runs as root, since
# debootstrap, chroot and mount need it; the host needs debootstrap and, for arm64,
# qemu-user-static (scripts/install-deps.sh test).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
cache=${OMBREL_PRISTINE_CACHE:-/var/cache/ombrel-pristine}
binfmt=/proc/sys/fs/binfmt_misc
entry=

fail() {
  echo "pristine-root: $*" >&2
  exit 1
}

host_arch() { dpkg --print-architecture; }

# The first URI of the host's apt sources that serves the suite itself (not -updates or
# -security), in either the one-line or the deb822 form.
host_mirror() {
  local files=()
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  files+=(/etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  local file uri
  for file in "${files[@]}"; do
    [[ -f $file ]] || continue
    if [[ $file == *.sources ]]; then
      uri=$(awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
        { uris = ""; hit = 0
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs: */, "", uris) }
            if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == suite) hit = 1 }
          }
          if (hit && uris != "") { split(uris, u, /[ \t]+/); print u[1]; exit } }' "$file")
    else
      uri=$(sed -E 's/\[[^]]*\]//' "$file" | awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }')
    fi
    if [[ -n $uri ]]; then echo "$uri"; return; fi
  done
  fail "no apt source of this machine serves Debian's $suite, so there is no mirror to debootstrap from"
}

# Writes to standard output the entries of an apt sources file whose suites are all Debian 12's
# own; a third party's repository needs a key the pristine root does not hold.
debian_sources() {
  local file=$1 debian="^$suite(-updates|-security|-backports|-proposed-updates)?\$"
  if [[ $file == *.sources ]]; then
    awk -v debian="$debian" 'BEGIN { RS = ""; FS = "\n"; ORS = "\n\n" }
      { keep = 0
        for (i = 1; i <= NF; i++) if ($i ~ /^Suites:/) {
          keep = 1; n = split($i, s, /[ \t]+/)
          for (j = 2; j <= n; j++) if (s[j] !~ debian) keep = 0
        }
        if (keep) print }' "$file"
  else
    sed -E 's/\[[^]]*\]//' "$file" | paste -d'\t' "$file" - |
      awk -F'\t' -v debian="$debian" '{ split($2, w, /[ \t]+/); if (w[1] ~ /^deb(-src)?$/ && w[3] ~ debian) print $1 }'
  fi
}

# Lets this machine run ARCH's programs, if it cannot already, through an entry of our own
# (removed by cleanup) that qemu-user-static's own definition describes.
allow_arch() {
  local arch=$1
  [[ $arch == "$(host_arch)" ]] && return
  [[ $arch == arm64 ]] || fail "no way to run $arch programs on $(host_arch) is known here"
  local definition=/usr/lib/binfmt.d/qemu-aarch64.conf
  [[ -f $definition ]] || fail "arm64 needs qemu-user-static (scripts/install-deps.sh test): $definition is missing"
  if [[ ! -e $binfmt/register ]]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
      fail "binfmt_misc cannot be used here (it cannot be mounted on $binfmt), so arm64 programs cannot run"
  fi
  local name=ombrel-aarch64-$$
  if ! sed -E "s/^:[^:]*:/:$name:/" "$definition" >"$binfmt/register" 2>/dev/null; then
    fail "binfmt_misc cannot be used here (registering $name was refused), so arm64 programs cannot run"
  fi
  entry=$binfmt/$name
  echo "pristine-root: registered binfmt_misc entry $name for arm64 programs (qemu-user-static), for this run" >&2
}

# Ends the processes whose root is DIR, then undoes every mount below it, innermost first.
release() {
  local dir=$1 pid link
  [[ -d $dir ]] || return 0
  for pass in TERM KILL; do
    local found=0
    for pid in /proc/[0-9]*; do
      link=$(readlink "$pid/root" 2>/dev/null) || continue
      if [[ $link == "$dir" ]]; then
        kill -s "$pass" "${pid#/proc/}" 2>/dev/null || true
        found=1
      fi
    done
    [[ $found -eq 0 ]] && break
    sleep 1
  done
  awk -v dir="$dir/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
    while read -r point; do umount "$point" 2>/dev/null || umount -l "$point"; done
}

cleanup() {
  local status=$?
  [[ -n ${held:-} ]] && release "$held"
  if [[ -n $entry && -e $entry ]]; then echo -1 >"$entry" || true; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Sets base to the untouched base root of ARCH, made on first use; its directory is only ever
# copied. Made under a lock, so that stages running at once make it once.
base_root() {
  local arch=$1 mirror
  mirror=$(host_mirror)
  base=$cache/$suite-$arch
  mkdir -p "$cache"
  exec 9>"$base.lock"
  flock 9
  if [[ -d $base && $(cat "$base.mirror" 2>/dev/null) == "$mirror" ]]; then
    return
  fi
  command -v debootstrap >/dev/null || fail "needs debootstrap (scripts/install-deps.sh test)"
  rm -rf "$base" "$base.new"
  # debootstrap reaches the mirror with wget, which reads no apt configuration.
  local proxy=
  eval "$(apt-config shell proxy Acquire::http::Proxy)"
  [[ -n $proxy && -z ${http_proxy:-} ]] && export http_proxy=$proxy
  held=$base.new
  if [[ $arch == "$(host_arch)" ]]; then
    debootstrap --arch "$arch" "$suite" "$base.new" "$mirror" >&2
  else
    debootstrap --arch "$arch" --foreign "$suite" "$base.new" "$mirror" >&2
    chroot "$base.new" /debootstrap/debootstrap --second-stage >&2
  fi
  release "$base.new"
  held=
  rm -f "$base.new/etc/resolv.conf" "$base.new/etc/hostname"
  mv "$base.new" "$base"
  echo "$mirror" >"$base.mirror"
}

take_network_settings() {
  local dir=$1 file
  rm -f "$dir/etc/apt/sources.list" "$dir"/etc/apt/sources.list.d/*
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    local kept
    kept=$(debian_sources "$file")
    [[ -n $kept ]] && printf '%s\n' "$kept" >"$dir$file"
  done
  for file in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
    [[ -f $file ]] || continue
    if grep -Eqi 'Acquire.*(proxy|Check-Valid-Until|Check-Date)|Acquire::(https?|ftp|socks)::' "$file"; then
      cp "$file" "$dir$file"
    fi
  done
  if [[ -d /usr/local/share/ca-certificates ]]; then
    mkdir -p "$dir/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$dir/usr/local/share/ca-certificates/"
  fi
  cat /etc/resolv.conf >"$dir/etc/resolv.conf"
  cat /etc/hosts >"$dir/etc/hosts"
  # npm's user configuration, and its global one where Debian's npm reads it.
  [[ -f $HOME/.npmrc ]] && cp "$HOME/.npmrc" "$dir/root/.npmrc"
  local global
  global=$(npm config get globalconfig 2>/dev/null || true)
  [[ -n $global && -f $global ]] && cp "$global" "$dir/etc/npmrc"
  return 0
}

# The architecture a program was built for, from the machine field of its ELF header.
machine_of() {
  case $(od -An -tx1 -j18 -N2 "$1" | tr -d ' ') in
    3e00) echo amd64 ;;
    b700) echo arm64 ;;
    *) echo unknown ;;
  esac
}

# The architecture of a root's programs, that of its shell.
root_arch() {
  local arch
  arch=$(machine_of "$1/usr/bin/bash")
  [[ $arch != unknown ]] || fail "$1 holds programs of no architecture known here"
  echo "$arch"
}

run_in() {
  local dir=$1
  shift
  [[ -x $dir/bin/bash ]] || fail "$dir is not a root made by $0 make"
  held=$dir
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --rbind /dev "$dir/dev"
  mount --make-rslave "$dir/dev"
  local home=/root env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
                        LANG=C.UTF-8 TERM=dumb)
  [[ -d $dir/root/ombrel ]] && home=/root/ombrel
  local var
  for var in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    [[ -n ${!var:-} ]] && env+=("$var=${!var}")
  done
  # Waited for in the background, so that a signal reaches the traps at once and the cleanup
  # ends what runs inside.
  local status=0
  chroot "$dir" /usr/bin/env -i "${env[@]}" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$home" "$@" <&0 &
  wait $! || status=$?
  return "$status"
}

[[ $(id -u) -eq 0 ]] || fail "must run as root (debootstrap, chroot and mount need it)"
command=${1:-}
shift || true
case "$command" in
  make)
    [[ $# -eq 2 ]] || fail "usage: $0 make ARCH DIR"
    arch=$1 dir=$2
    [[ -e $dir ]] && fail "$dir exists already; a fresh root needs a new directory"
    allow_arch "$arch"
    base_root "$arch"
    exec 9>&-
    mkdir -p "$(dirname "$dir")"
    dir=$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")
    cp -a "$base" "$dir"
    take_network_settings "$dir"
    if [[ -x $dir/usr/sbin/update-ca-certificates ]]; then
      run_in "$dir" update-ca-certificates >/dev/null
    fi
    ;;
  clone)
    [[ $# -ge 1 && $# -le 2 ]] || fail "usage: $0 clone DIR [COMMIT]"
    dir=$1
    commit=$(git -C "$repo" rev-parse "${2:-HEAD}^{commit}")
    [[ -d $dir/root ]] || fail "$dir is not a root made by $0 make"
    rm -rf "$dir/root/ombrel"
    git clone --quiet --no-hardlinks --no-checkout "$repo" "$dir/root/ombrel"
    git -C "$dir/root/ombrel" checkout --quiet --detach "$commit"
    ;;
  run)
    [[ $# -ge 2 ]] || fail "usage: $0 run DIR COMMAND [ARG...]"
    dir=$(cd "$1" && pwd)
    shift
    arch=$(root_arch "$dir")
    allow_arch "$arch"
    run_in "$dir" "$@"
    ;;
  machine)
    [[ $# -eq 1 ]] || fail "usage: $0 machine FILE"
    machine_of "$1"
    ;;
  remove)
    [[ $# -eq 1 ]] || fail "usage: $0 remove DIR"
    [[ -d $1 ]] || exit 0
    dir=$(cd "$1" && pwd)
    release "$dir"
    rm -rf --one-file-system "$dir"
    ;;
  *)
    fail "usage: $0 make ARCH DIR | clone DIR [COMMIT] | run DIR COMMAND [ARG...] | remove DIR"
    ;;
esac
