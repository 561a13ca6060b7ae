#!/usr/bin/env bash
# Sets up what is missing, builds velquist and runs all its tests: the suite
# under AddressSanitizer and UndefinedBehaviorSanitizer first, then each fuzz
# target for a short while ($VELQUIST_FUZZ_SECONDS, default 60), then the
# normal build, whose CTest summary ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export VELQUIST_REAL_APKS="$PWD/build/real-apks"
scripts/fetch-real-apks.sh "$VELQUIST_REAL_APKS"

scripts/build.sh build-asan -DVELQUIST_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/testing/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j "$(nproc)")
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

scripts/fuzz.sh "${VELQUIST_FUZZ_SECONDS:-60}"

scripts/build.sh build
cd build && ctest --output-on-failure -j "$(nproc)"
