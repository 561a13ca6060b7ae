#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that are missing: those of
# deps/run-packages.txt (building and running) with "run", those of
# deps/package-packages.txt as well with "package", and those of
# deps/test-packages.txt too with "test"; for "test" it also generates the
# zh_CN.UTF-8 locale. With "windows", those of deps/windows-packages.txt
# alone (the Windows cross-build and its Wine tests). Runs as root, or
# through sudo.
# Usage: scripts/setup.sh [run|package|test|windows]   (default: test)
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-test}"
lists=(deps/run-packages.txt)
case "$what" in
  run) ;;
  package) lists+=(deps/package-packages.txt) ;;
  test) lists+=(deps/package-packages.txt deps/test-packages.txt) ;;
  windows) lists=(deps/windows-packages.txt) ;;
  *) echo "usage: scripts/setup.sh [run|package|test|windows]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
  # A Node.js from outside Debian brings its own npm, with which Debian's npm
  # package conflicts; the tests need the command only.
  [ "$pkg" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
need_locale=""
if [ "$what" = test ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  need_locale=1
fi
[ ${#missing[@]} -gt 0 ] || [ -n "$need_locale" ] || exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "scripts/setup.sh: installing ${missing[*]:-the zh_CN.UTF-8 locale} needs root: run it as root, or install sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  # Recommended packages are left out: the lists name everything the build,
  # the program and the tests use.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ "$what" = test ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "Generating the zh_CN.UTF-8 locale"
  "${as_root[@]}" sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  "${as_root[@]}" locale-gen >/dev/null
fi
