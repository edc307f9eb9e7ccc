#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and tests the working tree on Debian 13 (trixie) inside a minimal root made with debootstrap, as a new
# user there would: the project's own scripts/install-deps.sh test, a build with warnings as errors, the tests.
#   scripts/test-debian13.sh [CTEST ARGUMENTS...]     e.g. -LE e2e to leave out the end-to-end tests
# Needs root (debootstrap, chroot, mounts). The root with every package installed is kept under
# OEL_DEBIAN13_CACHE (/var/cache/oeltropfen/debian13), keyed by the package list and the way it is made, and made
# again when either changes or when it is older than OEL_DEBIAN13_MAX_AGE_DAYS (14), so that point releases come
# in. Each run works on a throw-away overlay of it, in private mount, network and process namespaces: the tests'
# X screens, buses and package installs never meet the host's, and nothing of a run is left behind.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$root_dir"

# shellcheck source=scripts/debian13-root.sh
. scripts/debian13-root.sh
cache=${OEL_DEBIAN13_CACHE:-/var/cache/oeltropfen/debian13}
max_age_days=${OEL_DEBIAN13_MAX_AGE_DAYS:-14}
jobs=${JOBS:-2}

die() {
  echo "test-debian13: FAIL: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts); run it with sudo"
for tool in debootstrap unshare chroot flock; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh debian13 installs it)"
done

# What the root holds: the suite, the mirrors, the package list and the steps below. A change of any makes it anew.
key=$( (echo "$suite $mirror $security_mirror"; cat scripts/install-deps.sh
  sed -n '/^make_root()/,/^}/p' scripts/debian13-root.sh) |
  sha256sum | cut -c1-16)
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

# The randomised user's amount (MONKEY_SEQUENCES, MONKEY_MIN_SEQUENCES, MONKEY_BUDGET_SECONDS, ...) reaches the
# tests in the root when it is set; nothing else of the caller's environment does.
passed=()
for name in MONKEY_SEQUENCES MONKEY_MIN_SEQUENCES MONKEY_BUDGET_SECONDS MONKEY_LENGTH MONKEY_SEED; do
  if [ -n "${!name+set}" ]; then passed+=("$name=${!name}"); fi
done
export passed_env="${passed[*]}"

ready="$cache/$key"
if [ -f "$ready/.ready" ] && [ -n "$(find "$ready/.ready" -mtime "+$max_age_days")" ]; then
  echo "== the $suite root is older than $max_age_days days: made anew"
  rm -rf "$ready"
fi
if [ ! -f "$ready/.ready" ]; then
  started=$SECONDS
  make_root "$cache/$key.partial" "$cache" test
  rm -rf "$ready"
  mv "$cache/$key.partial" "$ready"
  date -u +%FT%TZ >"$ready/.ready"
  echo "== $suite root made in $((SECONDS - started)) s"
  # Roots of earlier package lists are of no further use.
  find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec rm -rf {} +
else
  echo "== $suite root from $(cat "$ready/.ready") ($ready)"
fi

# The run's overlay: the cached root below, the run's changes above, both gone at the end.
work=$(mktemp -d /var/tmp/oeltropfen-debian13.XXXXXX)
cleanup() {
  umount "$work/merged" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/upper" "$work/work" "$work/merged"
mount -t overlay overlay -o "lowerdir=$ready,upperdir=$work/upper,workdir=$work/work" "$work/merged"
mkdir "$work/merged/src"
# The working tree as it is, committed or not, without build folders.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp -a --parents -t "$work/merged/src"

quoted_args=""
if [ $# -gt 0 ]; then printf -v quoted_args '%q ' "$@"; fi
started=$SECONDS
in_root private "$work/merged" bash -c "set -euo pipefail
  cd /src
  echo \"== Debian \$(cat /etc/debian_version), \$(g++ --version | head -n1), Qt \$(dpkg-query -W -f='\${Version}' libqt6core6t64 2>/dev/null || dpkg-query -W -f='\${Version}' libqt6core6)\"
  bash scripts/install-deps.sh test
  cmake -S . -B /build -DBUILD_TESTING=ON -DOELTROPFEN_WERROR=ON >/build.log
  cmake --build /build -j $jobs >>/build.log 2>&1 || { tail -n 60 /build.log; echo 'build failed'; exit 1; }
  echo '== built with warnings as errors:' \$(grep -c 'warning:' /build.log) 'warnings'
  status=0
  QT_QPA_PLATFORM=offscreen ctest --test-dir /build --output-on-failure -j $jobs $quoted_args || status=\$?
  grep -h '^monkey: ran' /build/Testing/Temporary/LastTest.log || true
  exit \$status"
echo "== Debian 13 build and tests in $((SECONDS - started)) s"
