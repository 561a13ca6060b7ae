#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds (or finds in the cache) the C libraries and Qt for Windows,
# whose current prefixes the cache's links `libs` and `qt` name (the
# toolchain file looks there), and says which they are.
set -euo pipefail
source "$(dirname "$0")/common.sh"
mkdir -p "$windows_cache"
libs="$("$windows_tree/scripts/windows/build-libs.sh")"
qt="$("$windows_tree/scripts/windows/build-qt.sh")"
windows_say "libs: $libs"
windows_say "qt:   $qt"
