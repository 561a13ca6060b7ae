#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows leg of the tests: scripts/package-windows.sh (installs what
# deps/windows-packages.txt lists and is missing, builds the cached Qt and
# libraries when they are missing, then velquist.exe, its zip archive and its
# installer in build-windows/), the core's tests cross-built and run under
# Wine (scripts/windows/test-core.sh), and the end-to-end test of the real
# velquist.exe and its installer under a Chinese Wine in Xvfb
# (testing/e2e_wine_test.sh), on folders that the Linux build's fixture
# programs write (built in $1, default build/, with the tests' packages:
# scripts/setup.sh test). Prints the time of each step.
# Usage: scripts/test-windows.sh [LINUX-BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build="${1:-build}"
leg_start=$SECONDS
step_start=$SECONDS
timed() {  # timed WHAT: the time since the last step
  echo "[windows] $1: $((SECONDS - step_start)) s" >&2
  step_start=$SECONDS
}
scripts/package-windows.sh
timed "packages, cache, velquist.exe, zip and installer"
scripts/windows/test-core.sh
timed "the core's tests under Wine"
scripts/setup.sh test
scripts/build.sh "$linux_build" >/dev/null
timed "the Linux fixture programs"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)"
forum="$(sed -n 's/^VELQUIST_FORUM_URL:STRING=//p' build-windows/CMakeCache.txt)"
bash testing/e2e_wine_test.sh build-windows/stripped/velquist.exe \
  "build-windows/velquist-$version-setup.exe" "$linux_build/make_sample_folder" \
  "$linux_build/make_long_run_folder" "$forum"
timed "the end-to-end test under Wine"
echo "[windows] the Windows leg took $((SECONDS - leg_start)) s" >&2
