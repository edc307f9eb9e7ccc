# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that work in a Debian 13 (trixie) root made with debootstrap (test-debian13.sh for the
# tests, web-toolchain.sh for the browser build): the suite and its mirrors, a root's making, and running in it.
# Needs root (debootstrap, chroot, mounts). The sourcing script sets root_dir (the working tree) and die.

suite=trixie
mirror=${OEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${OEL_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

# in_root NET ROOT COMMAND...: runs COMMAND inside ROOT with /proc, /sys and /dev, in private namespaces whose
# mounts and processes end with it; with NET "private" in a network of its own (only loopback), else the host's.
# Each folder in the space-separated bind_paths is mounted at the same path inside; the variables named in
# passed_env (NAME=VALUE, space-separated) are the only ones of the caller's environment that reach COMMAND.
in_root() {
  local net=() target=$2
  [ "$1" = private ] && net=(--net)
  shift 2
  passed_env=${passed_env:-} bind_paths=${bind_paths:-} \
    unshare --mount "${net[@]}" --pid --fork --propagation private bash -euo pipefail -c '
    target=$1; shift
    read -r -a passed <<<"$passed_env"
    read -r -a binds <<<"$bind_paths"
    ip link set lo up 2>/dev/null || true
    mount -t proc proc "$target/proc"
    mount -t sysfs sys "$target/sys"
    mount --rbind /dev "$target/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
    for path in "${binds[@]}"; do
      mkdir -p "$target$path"
      mount --bind "$path" "$target$path"
    done
    exec chroot "$target" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root TERM=dumb LANG=C.UTF-8 CI="${CI:-}" "${passed[@]}" "$@"' in_root "$target" "$@"
}

# make_root PARTIAL LOGS GROUP: a minimal root in PARTIAL, upgraded, with scripts/install-deps.sh GROUP installed;
# debootstrap's and apt's output go to LOGS/debootstrap.log and LOGS/install.log.
make_root() {
  local partial=$1 logs=$2 group=$3
  rm -rf "$partial"
  echo "== debootstrap $suite from $mirror into $partial"
  # A second try outlasts a mirror that changed its index during the first.
  local try
  for try in 1 2; do
    debootstrap --variant=minbase "$suite" "$partial" "$mirror" >"$logs/debootstrap.log" 2>&1 && break
    tail -n 30 "$logs/debootstrap.log" >&2
    rm -rf "$partial"
    [ "$try" = 2 ] && die "debootstrap could not make a $suite root from $mirror (the log: $logs/debootstrap.log)"
    echo "== debootstrap failed; once more"
  done
  cat >"$partial/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security_mirror $suite-security main
EOF
  # No service starts inside the root while packages are installed.
  printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
  chmod 755 "$partial/usr/sbin/policy-rc.d"
  mkdir -p "$partial/tmp/deps/scripts"
  # shellcheck disable=SC2154 # root_dir is the sourcing script's
  cp "$root_dir/scripts/install-deps.sh" "$partial/tmp/deps/scripts/"
  echo "== apt-get upgrade and scripts/install-deps.sh $group inside the root"
  if ! in_root host "$partial" bash -c "export DEBIAN_FRONTEND=noninteractive; apt-get update -qq --error-on=any &&
      apt-get -y -qq upgrade && bash /tmp/deps/scripts/install-deps.sh $group && apt-get clean" \
      >"$logs/install.log" 2>&1; then
    tail -n 30 "$logs/install.log" >&2
    die "installing the $group packages into the $suite root failed (the log: $logs/install.log)"
  fi
  rm -rf "$partial/tmp/deps"
}
