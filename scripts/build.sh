#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds velquist in build/ (or the folder given as $1, with
# any further arguments passed to CMake), with $VELQUIST_JOBS parallel jobs
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j "${VELQUIST_JOBS:-$(nproc)}"
