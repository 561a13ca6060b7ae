#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the core and its tests (velquist_core_tests, no Qt) for
# Windows into build-windows-core/ against the libraries of the cache, and
# runs them under Wine in a fresh prefix (testing/wine_lib.sh); ends with
# CTest's summary. Arguments go to ctest (e.g. -R Windows).
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="$windows_tree/build-windows-core"
cmake -S "$windows_tree" -B "$out" -G Ninja -DVELQUIST_APP=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" \
  -DVELQUIST_WINDOWS_PREFIXES="$windows_cache/libs" >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log" >&2; windows_fail "test-core: configure failed"; }
ninja -C "$out" -j "$windows_jobs"
source "$windows_tree/testing/wine_lib.sh"
wine_prefix
cd "$out"
ctest -j "$windows_jobs" --output-on-failure "$@"
