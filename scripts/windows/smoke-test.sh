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

# The packages, with the smoke program standing in for velquist.exe; the
# installer and its uninstaller, silently.
"$windows_tree/scripts/windows/make-packages.sh" "$out/smoke-stripped.exe" 1.0.0 "$out"
unzip -Z1 "$out/velquist-1.0.0-windows-x64.zip" | sort | paste -sd ' ' |
  grep -qx 'LICENSE.txt README.txt THIRD-PARTY-LICENSES.txt velquist.exe' || fail "zip contents"
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
programs="$user_dir/AppData/Local/Programs/Velquist"
work="$user_dir/AppData/Local/Velquist"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velquist.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist'
wine_run "$(winepath -w "$out/velquist-1.0.0-setup.exe")" /S || fail "the installer failed"
for f in velquist.exe LICENSE.txt README.txt THIRD-PARTY-LICENSES.txt uninstall.exe; do
  [ -f "$programs/$f" ] || fail "not installed: $f"
done
[ -d "$work" ] || fail "no working folder"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
strings -el "$shortcut" | grep -q 'AppData\\Local\\Velquist$' ||
  fail "the shortcut's working folder is not the working folder"
wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
  fail "no uninstaller registered"
# The program's two images go with it; anything else the user put there
# stays, and so does the folder.
touch "$work/tb.ico" "$work/beijing.png" "$work/mine.txt"
wine_run "$programs/uninstall.exe" /S || fail "the uninstaller failed"
wait_for 30 test ! -e "$programs" || fail "the program folder stayed: $(ls "$programs")"
[ ! -e "$shortcut" ] || fail "the shortcut stayed"
[ ! -e "$work/tb.ico" ] && [ ! -e "$work/beijing.png" ] || fail "the images stayed"
[ -f "$work/mine.txt" ] || fail "the uninstaller removed a file it did not install"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller stayed registered"
# Without other files the working folder goes too.
rm "$work/mine.txt"
wine_run "$(winepath -w "$out/velquist-1.0.0-setup.exe")" /S || fail "the second install failed"
wine_run "$programs/uninstall.exe" /S || fail "the second uninstall failed"
wait_for 30 test ! -e "$work" || fail "the empty working folder stayed"
windows_say "smoke test passed"
