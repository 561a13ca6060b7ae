#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds (or finds in the cache) the C libraries and Qt for Windows and
# writes $VELQUIST_WINDOWS_CACHE/env.sh, which names their prefixes for other
# scripts: VELQUIST_WINDOWS_LIBS, VELQUIST_WINDOWS_QT, VELQUIST_WINDOWS_PREFIXES
# (both, for the toolchain file) and VELQUIST_WINDOWS_TOOLCHAIN.
set -euo pipefail
source "$(dirname "$0")/common.sh"
mkdir -p "$windows_cache"
libs="$("$windows_tree/scripts/windows/build-libs.sh")"
qt="$("$windows_tree/scripts/windows/build-qt.sh")"
cat >"$windows_cache/env.sh.new" <<ENV
# The current cross-built dependencies for Windows (scripts/windows/build-deps.sh).
VELQUIST_WINDOWS_LIBS=$libs
VELQUIST_WINDOWS_QT=$qt
VELQUIST_WINDOWS_PREFIXES="$libs;$qt"
VELQUIST_WINDOWS_TOOLCHAIN=$windows_toolchain_file
export VELQUIST_WINDOWS_LIBS VELQUIST_WINDOWS_QT VELQUIST_WINDOWS_PREFIXES VELQUIST_WINDOWS_TOOLCHAIN
ENV
mv "$windows_cache/env.sh.new" "$windows_cache/env.sh"
windows_say "libs: $libs"
windows_say "qt:   $qt"
