#!/usr/bin/env bash
# Fetches real APKs (those shipped by the npm packages io.appium.settings and
# appium-uiautomator2-server) into the folder $1, for the tests that compare
# the ZIP reader with unzip. Prints nothing and succeeds when offline.
set -uo pipefail
dir="$1"
[ -n "$(ls "$dir"/*.apk 2>/dev/null)" ] && exit 0
mkdir -p "$dir" && cd "$dir" || exit 0
command -v npm >/dev/null || exit 0
npm pack --silent io.appium.settings appium-uiautomator2-server >/dev/null 2>&1 || exit 0
for tarball in *.tgz; do
  tar xzf "$tarball" --wildcards --strip-components=2 'package/apks/*.apk' 2>/dev/null
  rm -f "$tarball"
done
exit 0
