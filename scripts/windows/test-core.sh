#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the core and its tests (velquist_core_tests, no Qt) for
# Windows into build-windows-core/ against the libraries of the cache, and
# runs them under Wine in a fresh prefix (testing/wine_lib.sh); ends with
# CTest's summary. Arguments go to ctest (e.g. -R Windows).
set -euo pipefail
tree="$(cd "$(dirname "$0")/../.." && pwd)"
out="$tree/build-windows-core"
jobs="${VELQUIST_JOBS:-4}"
cache="${VELQUIST_WINDOWS_CACHE:-/var/cache/velquist-windows}"
cmake -S "$tree" -B "$out" -G Ninja -DVELQUIST_APP=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-w64-x86_64.cmake" \
  -DVELQUIST_WINDOWS_PREFIXES="$cache/libs" >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log" >&2; echo "test-core: configure failed" >&2; exit 1; }
ninja -C "$out" -j "$jobs"
source "$tree/testing/wine_lib.sh"
wine_prefix
cd "$out"
ctest -j "$jobs" --output-on-failure "$@"
