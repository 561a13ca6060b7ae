#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds velquist for Windows 10 and 11 (x86-64) on Debian, from Debian's
# packages and sources only: installs what deps/windows-packages.txt lists
# and is missing (root or sudo), cross-builds the C libraries and a static Qt
# from Debian's sources into the cache ($VELQUIST_WINDOWS_CACHE, default
# /var/cache/velquist-windows; a warm cache takes seconds), then
# build-windows/velquist.exe, build-windows/velquist-VERSION-windows-x64.zip and
# build-windows/velquist-VERSION-setup.exe. The Qt source's version is that of
# the installed Qt host tools (6.4.2 on Debian 12, 6.8.2 on Debian 13).
# Usage: scripts/package-windows.sh [deps]   (deps: stop after the cache)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows
scripts/windows/build-deps.sh
[ "${1:-}" = deps ] && exit 0
scripts/windows/build-velquist.sh
