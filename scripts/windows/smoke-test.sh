#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the smoke program of scripts/windows/smoke/ against the cross-built
# Qt of the cache (build-windows/smoke/) and drives it under Wine in Xvfb:
# the windows platform plugin, Qt's Chinese texts from the resources, the
# Windows resources, and the folder dialog answered by typing a Z:\ path.
# (velquist.exe's own zip and installer are tested by testing/e2e_wine_test.sh.)
# Prints the sizes of the program and the time a fresh Wine prefix takes.
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="$windows_tree/build-windows/smoke"
mkdir -p "$out"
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
folder="$tmp/picked folder"
mkdir -p "$folder"
started=$SECONDS
wine_start "$(winepath -w "$out/smoke-stripped.exe")"
wait_for 60 xdotool search --onlyvisible --name '^Velquist smoke$' || fail "no window"
windows_say "window after $((SECONDS - started)) s"
win=$(xdotool search --onlyvisible --name '^Velquist smoke$' | head -n1)
sleep 1
xdotool mousemove --window "$win" 160 90 click 1
visible_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$w"; done | paste -sd '|'
}
# Wine's folder dialog has a title of its own, in the prefix's language
# ("选择文件夹" under zh_CN): the dialog is the other visible window.
wait_for 30 sh -c "xdotool search --onlyvisible --name . | grep -vx '$win' | grep -q ." ||
  fail "no folder dialog; windows: $(visible_windows); output: $(cat "$wine_tmp/stdout")"
dialog=$(xdotool search --onlyvisible --name . | grep -vx "$win" | head -n1)
windows_say "folder dialog: $(xdotool getwindowname "$dialog")"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 1
xdotool type --delay 20 "Z:${folder//\//\\}"
xdotool key Return
wait_for 30 grep -q '^folder: ' "$wine_tmp/stdout" || fail "no folder printed: $(cat "$wine_tmp/stdout")"
wait "$wine_app" || fail "the program ended with status $?"
# The Windows C runtime ends its lines with CR LF.
tr -d '\r' <"$wine_tmp/stdout" >"$wine_tmp/output"
cat "$wine_tmp/output"
grep -qx 'platform: windows' "$wine_tmp/output" || fail "not the windows platform plugin"
grep -qx 'translations: :/translations loaded' "$wine_tmp/output" || fail "Qt's Chinese texts not loaded"
grep -qx 'cancel: 取消' "$wine_tmp/output" || fail "Qt's texts not in Chinese"
grep -qxF "folder: Z:$folder" "$wine_tmp/output" || fail "not the folder typed"
grep -qx 'font: Noto Sans CJK SC' "$wine_tmp/output" || fail "the dialog font is not substituted"

windows_say "smoke test passed"
