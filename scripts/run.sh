#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what building and running need (deps/run-packages.txt), builds the
# program in build-run/ and starts it there: the program writes its two
# images, tb.ico and beijing.png, into its working directory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run --target velquist -j "${VELQUIST_JOBS:-$(nproc)}"
cd build-run
exec ./velquist
