#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds velquist.exe for Windows against the dependencies of the cache
# into build-windows/, strips it, checks that it imports only Windows' own
# DLLs, and packs the zip archive and the installer
# (scripts/windows/make-packages.sh) with the project's version.
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="$windows_tree/build-windows"
mkdir -p "$out"
windows_say "configuring velquist for Windows in $out"
cmake -S "$windows_tree" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" -DBUILD_TESTING=OFF -DVELQUIST_BENCH=OFF \
  >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; windows_fail "configure failed"; }
windows_say "building velquist.exe"
ninja -C "$out" -j "$windows_jobs" velquist >"$out/build.log" 2>&1 ||
  { tail -n 60 "$out/build.log" >&2; windows_fail "build failed ($out/build.log)"; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")"
[ -n "$version" ] || windows_fail "no project version in $out/CMakeCache.txt"
mkdir -p "$out/stripped"
"$windows_triplet-strip" -o "$out/stripped/velquist.exe" "$out/velquist.exe"
"$windows_tree/scripts/windows/check-imports.sh" "$out/stripped/velquist.exe"
"$windows_tree/scripts/windows/make-packages.sh" "$out/stripped/velquist.exe" "$version" "$out"
