#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark: sets up what is missing, builds in build-bench/ (Release),
# makes the corpus in a temporary folder (or $VELQUIST_CORPUS, kept and
# reused: the big entries take minutes to make), compares whole detection
# runs with the floor (bench_floor, bench/floor.cpp) and with unzip,
# alternating, and runs the append benchmark where it is built. Writes
# docs/benchmark.{json,md,png}, beside the figures of
# docs/benchmark-before.json (--save-before rewrites that file from this run).
# Usage: bench/run.sh [RUNS] [--save-before]
#   RUNS  runs per median (7); see bench/compare.py for the environment
#         variables (runs of the big entries, time cap, budget, one corpus).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
save=()
for arg in "$@"; do
  case "$arg" in
    --save-before) save=(--save-before) ;;
    *) runs="$arg" ;;
  esac
done
scripts/setup.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVELQUIST_BENCH=ON
corpus="${VELQUIST_CORPUS:-}"
if [ -z "$corpus" ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
start=$(date +%s)
bench/make_corpus.sh "$corpus" build-bench
echo "corpus ready in $(($(date +%s) - start)) s: $corpus"
python3 bench/compare.py build-bench "$corpus" "$runs" docs "${save[@]}"
echo "bench/run.sh took $(($(date +%s) - start)) s"
