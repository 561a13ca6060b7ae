#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the smoke program of scripts/windows/smoke/ against the cross-built
# Qt of the cache (build-windows/smoke/) and drives it under Wine in Xvfb:
# the windows platform plugin, Qt's Chinese texts from the resources, the
# Windows resources, and the folder dialog answered by typing a Z:\ path.
# Prints the sizes of the program and the time a fresh Wine prefix takes.
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="$windows_tree/build-windows/smoke"
cmake -S "$windows_tree/scripts/windows/smoke" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log" >&2; windows_fail "smoke: configure failed"; }
ninja -C "$out" -j "$windows_jobs" >"$out.build.log" 2>&1 ||
  { cat "$out.build.log" >&2; windows_fail "smoke: build failed"; }
exe="$out/smoke.exe"
"$windows_triplet-strip" -o "$out/smoke-stripped.exe" "$exe"
windows_say "smoke.exe: $(stat -c %s "$exe") bytes, stripped $(stat -c %s "$out/smoke-stripped.exe")"
"$windows_tree/scripts/windows/check-imports.sh" "$exe"
"$windows_triplet-objdump" -h "$exe" | grep -q '\.rsrc' || windows_fail "smoke.exe carries no resources"

source "$windows_tree/testing/e2e_lib.sh"
source "$windows_tree/testing/wine_lib.sh"
WINE_CHINESE=1 wine_prefix
windows_say "fresh Wine prefix: $wine_prefix_seconds s"
start_x
folder="$tmp/选择 folder"
mkdir -p "$folder"
started=$SECONDS
wine_start "$(winepath -w "$out/smoke-stripped.exe")"
wait_for 60 xdotool search --onlyvisible --name '^Velquist smoke$' || fail "no window"
windows_say "window after $((SECONDS - started)) s"
win=$(xdotool search --onlyvisible --name '^Velquist smoke$' | head -n1)
sleep 1
xdotool mousemove --window "$win" 160 90 click 1
wait_for 30 xdotool search --onlyvisible --name '^Select Folder$' || fail "no folder dialog"
dialog=$(xdotool search --onlyvisible --name '^Select Folder$' | head -n1)
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 1
xdotool type --delay 20 "Z:${folder//\//\\}"
xdotool key Return
wait_for 30 grep -q '^folder: ' "$wine_tmp/stdout" || fail "no folder printed: $(cat "$wine_tmp/stdout")"
wait "$wine_app" || fail "the program ended with status $?"
cat "$wine_tmp/stdout"
grep -qx 'platform: windows' "$wine_tmp/stdout" || fail "not the windows platform plugin"
grep -qx 'translations: :/translations loaded' "$wine_tmp/stdout" || fail "Qt's Chinese texts not loaded"
grep -qx 'cancel: 取消' "$wine_tmp/stdout" || fail "Qt's texts not in Chinese"
grep -qxF "folder: Z:$folder" "$wine_tmp/stdout" || fail "not the folder typed"
windows_say "smoke test passed"
