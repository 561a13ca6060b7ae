#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian 13 leg of CI: scripts/test.sh in a Debian 13 ("trixie")
# root on this machine (what it leaves out is said at its end). The root is made with debootstrap --variant=minbase
# from the mirror this machine's apt uses and kept between runs (with what
# scripts/setup.sh installed into it) in $VELQUIST_TRIXIE_ROOT (default
# /var/cache/velquist-ci/trixie-root); it is made again when it is missing,
# when its stamp (the day it was made) is older than $VELQUIST_TRIXIE_DAYS
# days (default 7), or when it no longer runs apt. For the leg /proc, /sys,
# /dev, /dev/pts and a fresh /run are mounted in it, and unmounted again
# however the leg ends. A clone of this tree (in a git checkout: its
# committed HEAD; else a copy without build folders) goes to /root/velquist
# in the root, replacing the last run's. Root only.
# Usage: scripts/ci-trixie.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="${VELQUIST_TRIXIE_ROOT:-/var/cache/velquist-ci/trixie-root}"
max_days="${VELQUIST_TRIXIE_DAYS:-7}"
stamp="$root/.velquist-ci-stamp"
[ "$(id -u)" -eq 0 ] || { echo "scripts/ci-trixie.sh: needs root (debootstrap, chroot, mount)" >&2; exit 1; }

# The Debian mirror of this machine's apt sources (deb822 or one-line form),
# leaving the security archive out.
mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' |
    tr ' ' '\n' | grep -v -e security -e '^$' | head -n 1)
  [ -n "$uri" ] || uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' |
    grep -v security | head -n 1)
  echo "${uri:-http://deb.debian.org/debian}"
}

mounted_below() { findmnt -rn -o TARGET | grep -q "^$1\(/\|$\)"; }

root_is_usable() {
  [ -f "$stamp" ] || return 1
  local made
  made=$(cat "$stamp")
  [ $(( ($(date +%s) - $(date -d "$made" +%s)) / 86400 )) -lt "$max_days" ] || return 1
  chroot "$root" /usr/bin/apt-get --version >/dev/null 2>&1 || return 1
  [ -z "$(chroot "$root" /usr/bin/dpkg --audit 2>/dev/null)" ]
}

make_root() {
  if mounted_below "$root"; then
    echo "scripts/ci-trixie.sh: something is mounted below $root; unmount it first" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root" "$root.new"
  mkdir -p "$(dirname "$root")"
  local from
  from=$(mirror)
  echo "Making a Debian 13 root in $root from $from"
  command -v debootstrap >/dev/null || apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends debootstrap >/dev/null
  debootstrap --variant=minbase trixie "$root.new" "$from" >"$(dirname "$root")/debootstrap.log" 2>&1 || {
    tail -n 20 "$(dirname "$root")/debootstrap.log" >&2
    exit 1
  }
  date -u +%F >"$root.new/.velquist-ci-stamp"
  mv "$root.new" "$root"
}

root_is_usable || make_root
echo "Debian 13 root: $root, made $(cat "$stamp")"

points=()
unmount_all() {
  local i
  for ((i = ${#points[@]} - 1; i >= 0; i--)); do
    umount "${points[i]}" 2>/dev/null || umount -l "${points[i]}"
  done
}
trap unmount_all EXIT
mount_in() {  # mount_in POINT MOUNT-ARGUMENTS...
  mkdir -p "$root$1"
  mount "${@:2}" "$root$1"
  points+=("$root$1")
}
mount_in /proc -t proc proc
mount_in /sys --bind /sys
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /run -t tmpfs -o mode=755 tmpfs
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

rm -rf --one-file-system "$root/root/velquist"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git clone -q --no-hardlinks "$PWD" "$root/root/velquist"
else
  mkdir -p "$root/root/velquist"
  tar --exclude='./build*' -cf - . | tar -x -C "$root/root/velquist"
fi

# What the leg leaves out, so that CI with both legs and the Windows leg
# fits its time on a small machine, unless asked for:
#  - the Windows leg, which runs once, on the machine's own release (its Qt
#    cache is kept there); VELQUIST_TRIXIE_WINDOWS_LEG=1 runs it here too,
#    cross-building Qt 6.8 into the root's own cache the first time;
#  - fuzzing, the same targets with the same clang 19 as on the machine's
#    release (VELQUIST_TRIXIE_FUZZ_SECONDS, default 0);
#  - the normal build's suite at the end, whose tests the sanitizer build
#    has run on this release just before (VELQUIST_TRIXIE_FINAL_SUITE=1 runs
#    it); the normal build itself still serves the installed package's test.
echo "== Debian 13: scripts/test.sh"
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root TERM="${TERM:-dumb}" CI="${CI:-}" ${VELQUIST_JOBS:+VELQUIST_JOBS=$VELQUIST_JOBS} \
  VELQUIST_FUZZ_SECONDS="${VELQUIST_TRIXIE_FUZZ_SECONDS:-0}" \
  VELQUIST_FINAL_SUITE="${VELQUIST_TRIXIE_FINAL_SUITE:-0}" \
  VELQUIST_WINDOWS_LEG="${VELQUIST_TRIXIE_WINDOWS_LEG:-0}" \
  /bin/bash -c 'cd /root/velquist && scripts/test.sh'
