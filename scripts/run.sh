#!/usr/bin/env bash
# Sets up what is missing, builds velquist and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DBUILD_TESTING=OFF
exec build/velquist
