#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang, ASan, UBSan, libFuzzer) in build-fuzz/ and
# runs each for the given number of seconds (default 60), on seeds made by the
# test fixtures plus the corpus kept from earlier runs in build-fuzz/corpus.
# Fails on any finding.  Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(zip_reader_fuzz dex_reader_fuzz)
scripts/setup.sh test
scripts/build.sh build-fuzz -DVELQUIST_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19
mkdir -p build-fuzz/corpus/zip_reader_fuzz build-fuzz/corpus/dex_reader_fuzz build-fuzz/findings
build-fuzz/fuzz/make_seeds build-fuzz/corpus/zip_reader_fuzz build-fuzz/corpus/dex_reader_fuzz
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
    build-fuzz/corpus/"$target" 2>&1 | grep -E '^(#[0-9]+[[:space:]]+DONE|==|stat::number_of_executed_units|stat::peak_rss)|ERROR|SUMMARY|Test unit written' | tail -n 8
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "$target found a fault"; exit 1; }
done
