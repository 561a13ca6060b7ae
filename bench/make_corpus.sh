#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmark corpus in the folder $1 (never committed):
#   real-1, real-3, real-30   the real APKs of the npm packages
#                             appium-uiautomator2-server and io.appium.settings
#                             (fetched with npm pack), and copies of them
#   synthetic-1, -10, -100    synthetic APKs with realistic dex files
# Usage: make_corpus.sh DIR MAKE_SYNTHETIC_APK
set -euo pipefail
dir="$1"
make_synthetic="$(realpath "$2")"
mkdir -p "$dir/fetch"
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../scripts/fetch-real-apks.sh" "$dir/fetch"
server=$(ls "$dir"/fetch/appium-uiautomator2-server-v*.apk)
reals=("$server" "$dir/fetch/settings_apk-debug.apk" "$dir/fetch/appium-uiautomator2-server-debug-androidTest.apk")
for f in "${reals[@]}"; do [ -f "$f" ] || { echo "missing $f (npm pack failed?)" >&2; exit 1; }; done

mkdir -p "$dir/real-1" "$dir/real-3" "$dir/real-30"
ln -f "$server" "$dir/real-1/server.apk"
for i in 0 1 2; do ln -f "${reals[$i]}" "$dir/real-3/real$i.apk"; done
for copy in $(seq 0 9); do
  for i in 0 1 2; do cp "${reals[$i]}" "$dir/real-30/copy${copy}_real$i.apk"; done
done

mkdir -p "$dir/synthetic-source"
for seed in $(seq 1 100); do
  [ -f "$dir/synthetic-source/s$seed.apk" ] || "$make_synthetic" "$dir/synthetic-source/s$seed.apk" "$seed"
done
for n in 1 10 100; do
  mkdir -p "$dir/synthetic-$n"
  for seed in $(seq 1 "$n"); do ln -f "$dir/synthetic-source/s$seed.apk" "$dir/synthetic-$n/s$seed.apk"; done
done
