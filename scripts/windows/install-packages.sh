#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages of deps/windows-packages.txt that are missing
# (without recommended packages: the list names everything used). Runs as
# root, or through sudo.
set -euo pipefail
source "$(dirname "$0")/common.sh"
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$windows_tree/deps/windows-packages.txt" |
  grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -gt 0 ] || exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    windows_fail "installing ${missing[*]} needs root: run it as root, or install sudo"
  as_root=(sudo)
fi
windows_say "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null
