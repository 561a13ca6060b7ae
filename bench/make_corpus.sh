#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmark corpus in the folder $1 (never committed); what is
# there already is kept and reused:
#   real-1, real-3, real-30   the real APKs of the npm packages
#                             appium-uiautomator2-server and io.appium.settings
#                             (fetched with npm pack), and copies of them
#   synthetic-1, -10, -100    synthetic APKs with realistic dex files
#   small-1000                1,000 small APKs, one 3,000-string dex each
#   many-findings             a dex file with 100,000 ad findings
#   shared-string             262,144 string identifiers at one 1 MiB string
#   shared-string-finding     the same, the string holding a signature
#   overlapping-strings       16,384 identifiers at consecutive offsets
#                             inside 1 MiB of 'L'
#   many-dex-5000             5,000 dex entries named classes.dex
#   big-300m, big-1g          one dex entry of 300 MiB / 1 GiB: the real
#                             server APK's classes.dex over and over (about
#                             0.6 GB of disk for both, 1.3 GB more while a
#                             run unpacks; skipped with VELQUIST_BENCH_BIG=0)
# Usage: make_corpus.sh DIR BUILD_DIR
set -euo pipefail
dir="$1"
build="$(realpath "$2")"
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
  for i in 0 1 2; do
    [ -f "$dir/real-30/copy${copy}_real$i.apk" ] || cp "${reals[$i]}" "$dir/real-30/copy${copy}_real$i.apk"
  done
done

mkdir -p "$dir/synthetic-source"
for seed in $(seq 1 100); do
  [ -f "$dir/synthetic-source/s$seed.apk" ] || "$build/make_synthetic_apk" "$dir/synthetic-source/s$seed.apk" "$seed"
done
for n in 1 10 100; do
  mkdir -p "$dir/synthetic-$n"
  for seed in $(seq 1 "$n"); do ln -f "$dir/synthetic-source/s$seed.apk" "$dir/synthetic-$n/s$seed.apk"; done
done

# One archive per folder: make_stress_apk KIND into FOLDER/NAME.apk [N].
one() {
  local folder="$1" kind="$2"
  shift 2
  [ -f "$dir/$folder/$folder.apk" ] && return 0
  mkdir -p "$dir/$folder"
  "$build/make_stress_apk" "$kind" "$dir/$folder/$folder.apk.part" "$@"
  mv "$dir/$folder/$folder.apk.part" "$dir/$folder/$folder.apk"
}
if [ "$(ls "$dir/small-1000" 2>/dev/null | wc -l)" -ne 1000 ]; then
  rm -rf "$dir/small-1000"
  "$build/make_stress_apk" small "$dir/small-1000" 1000
fi
one many-findings many-findings
one shared-string shared-string
one shared-string-finding shared-string-finding
one overlapping-strings overlapping-strings
one many-dex-5000 many-dex 5000
if [ "${VELQUIST_BENCH_BIG:-1}" != 0 ]; then
  template="$dir/fetch/server-classes.dex"
  [ -f "$template" ] || unzip -p "$server" classes.dex >"$template"
  one big-300m big 300 "$template"
  one big-1g big 1024 "$template"
fi
