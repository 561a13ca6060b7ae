#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark: sets up what is missing, builds in build-bench/ (Release),
# makes the corpus in a temporary folder (or $VELQUIST_CORPUS, kept), and
# compares whole detection runs with unzip. Writes docs/benchmark.{json,md,png}.
# Usage: bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
scripts/setup.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
corpus="${VELQUIST_CORPUS:-}"
if [ -z "$corpus" ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
bench/make_corpus.sh "$corpus" build-bench/make_synthetic_apk
python3 bench/compare.py build-bench "$corpus" "$runs" docs
