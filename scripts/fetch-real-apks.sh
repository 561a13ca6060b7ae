#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fetches real APKs (those shipped by the npm packages io.appium.settings and
# appium-uiautomator2-server) into the folder $1, for the test that compares
# the ZIP reader with unzip. Always succeeds; when it can't fetch them it says
# why on standard error, and that test reports itself skipped.
set -uo pipefail
dir="$1"
[ -n "$(ls "$dir"/*.apk 2>/dev/null)" ] && exit 0
say() { echo "scripts/fetch-real-apks.sh: no real APKs: $*" >&2; exit 0; }
command -v npm >/dev/null || say "npm is not installed (scripts/setup.sh test installs it)"
mkdir -p "$dir" && cd "$dir" || say "can't create $dir"
npm pack --silent io.appium.settings appium-uiautomator2-server >/dev/null 2>npm-pack.log ||
  say "npm pack failed (offline?): $(grep -v "^[[:space:]]*$" npm-pack.log | tail -n 1)"
rm -f npm-pack.log
for tarball in *.tgz; do
  tar xzf "$tarball" --wildcards --strip-components=2 'package/apks/*.apk' 2>/dev/null
  rm -f "$tarball"
done
[ -n "$(ls ./*.apk 2>/dev/null)" ] || say "the npm packages held no APKs"
exit 0
