#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the Windows program: the real velquist.exe under a
# Chinese Wine (zh_CN) in Xvfb with openbox, operated as a person would. It
# checks the window's title and client size, the images written into the
# working folder (the bytes the Linux build carries), presses 点击检测, types
# the folder as Z:\... into Windows' folder dialog and reads the log pane
# back through the clipboard, byte for byte: the sample folder (an ad asset,
# a packer, ad signatures), a damaged archive (the box 检测已停止, read
# through its own copy key, closed with Return) and a.apk beside A.ZIP (a
# clash on Windows' case-insensitive names); presses 前往论坛 with a
# stand-in browser; then, in the middle of long runs, ends the program with
# taskkill /F and with SIGKILL of its Wine process (its scratch files are
# delete-on-close: nothing may stay), closes it with taskkill without /F
# (WM_CLOSE) and ends the session (WM_QUERYENDSESSION, WM_ENDSESSION): the
# run stops as when the window is closed. Then the window at 144 dots
# per inch (150 %): whole, scaled (at 192 Wine 8 gives the window the whole
# screen and paints part of it). Last the installer:
# silently installed, its Start-menu shortcut started (the images land in
# %LOCALAPPDATA%\Velquist), silently uninstalled.
# Usage: e2e_wine_test.sh VELQUIST.EXE SETUP.EXE MAKE_SAMPLE_FOLDER MAKE_LONG_RUN_FOLDER
#        FORUM_URL [SCREENSHOT-FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/wine_lib.sh"
exe=$(realpath "$1")
setup=$(realpath "$2")
make_sample=$(realpath "$3")
make_long=$(realpath "$4")
forum="$5"
shots="${6:+$(realpath -m "$6")}"
[ -z "$shots" ] || mkdir -p "$shots"

WINE_CHINESE=1 wine_prefix
# Room for the window at 150 % (882x815 does not fit 1280x800).
start_x 2560x1600
title='^Velquist-by Marrowen$'

# A stand-in browser: Wine's winebrowser, which ShellExecute runs for an
# address, hands it to xdg-open.
mkdir -p "$tmp/bin" "$tmp/work"
cat >"$tmp/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >> "$tmp/opened"
STUB
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH"

# start_velquist DIR: velquist.exe from DIR (its working folder); $app is
# its Wine process (the window's _NET_WM_PID), $win its framed window.
start_velquist() {
  start_app "$1" wine "$exe"
}
# ended_by WHAT: waits for the program's end and sets $status.
ended_by() {
  wait_for 30 sh -c "! kill -0 $app" || fail "the program did not end after $1"
  status=0
  wait "$app" || status=$?
}
# client_size: the window's client area, "WIDTHxHEIGHT".
client_size() {
  xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'
}
# read_log FILE: the log pane's text, selected and copied as a person would.
read_log() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool mousemove --window "$win" 200 300 click 1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.5
  xclip -o -selection clipboard >"$1" || fail "nothing on the clipboard"
}
# choose FOLDER: 点击检测, then FOLDER typed as Z:\... into the dialog, which
# is the only other visible window.
choose() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool mousemove --window "$win" $((43 + 75)) $((472 + 18)) click 1
  wait_for 30 sh -c "xdotool search --onlyvisible --name . | grep -vx '$win' | grep -q ." ||
    fail "no folder dialog"
  local dialog
  dialog=$(xdotool search --onlyvisible --name . | grep -vx "$win" | head -n1)
  [ "$(xdotool getwindowname "$dialog")" = 选择文件夹 ] ||
    fail "the dialog is titled $(xdotool getwindowname "$dialog")"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 1
  xdotool type --delay 10 "$(winepath -w "$1")"
  xdotool key Return
  wait_for 20 sh -c "! xdotool search --onlyvisible --name '^选择文件夹$' | grep -q ." ||
    fail "the dialog stayed"
}
# scratch_files FOLDER: the dex files of FOLDER that the run wrote (six
# hexadecimal digits; not the user's 123456.dex or mine.dex).
scratch_files() {
  ls "$1" | grep -E '^[0-9a-f]{6}\.dex$' | grep -vx 123456.dex || true
}
listing() { ls "$1" | LC_ALL=C sort | paste -sd ' '; }
banner() {  # the banner line of archive $1, as scan/banner_line.cpp centres it
  local name="$1" left right
  right=$(((75 - ${#name}) / 2))
  left=$((75 - ${#name} - right))
  printf '=%.0s' $(seq "$left")
  printf '%s' "$name"
  printf '=%.0s' $(seq "$right")
  printf '\n'
}

start_velquist "$tmp/work"
cd "$tmp/work"
[ "$(xdotool getwindowname "$win")" = "Velquist-by Marrowen" ] || fail "title"
[ "$(client_size)" = 588x543 ] || fail "client size $(client_size)"
cmp -s tb.ico "$here/../app/resources/tb.ico" || fail "tb.ico is not the carried one"
cmp -s beijing.png "$here/../app/resources/beijing.png" || fail "beijing.png is not the carried one"
[ "$(listing .)" = "beijing.png tb.ico" ] || fail "working folder: $(listing .)"

# 1. The sample folder: the log as on Linux.
mkdir "$tmp/sample" "$tmp/damaged"
"$make_sample" "$tmp/sample"
choose "$tmp/sample"
expected="$tmp/expected"
{
  banner shop
  printf '%s\n' "Assets文件夹中发现版权侠广告配置" "接下来开始检测dex文件" "(若无输出则表示可能不存在引流配置)"
  printf '%s\n' "加固状态:360加固" "请先脱壳再使用本工具" "dex文件中发现微云广告配置"
  printf '%s\n' "dex文件中发现本地弹窗配置" "dex文件中发现本地弹窗配置"
} >"$expected"
wait_for 30 test -e "$tmp/sample/shop.zip" || fail "shop.apk was not renamed"
wait_for 30 sh -c "[ -z \"\$(ls '$tmp/sample' | grep -vx -e mine.dex -e shop.zip)\" ]" ||
  fail "sample folder: $(listing "$tmp/sample")"
sleep 1
read_log "$tmp/log"
cmp -s "$tmp/log" "$expected" || { diff "$expected" "$tmp/log" >&2 || true; fail "log text"; }
[ "$(listing "$tmp/sample")" = "mine.dex shop.zip" ] || fail "sample folder: $(listing "$tmp/sample")"
[ "$(cat "$tmp/sample/mine.dex")" = "the user's own file" ] || fail "mine.dex changed"
echo "sample folder: the log byte for byte"

# stopped_box WHAT NAME: the box 检测已停止 over the window; its text,
# copied with Ctrl+C (a Windows message box copies its title, text and
# buttons), names NAME and a reason; Return closes it.
stopped_box() {
  wait_for 30 xdotool search --onlyvisible --name '^检测已停止$' || fail "$1: no box"
  local box
  box=$(xdotool search --onlyvisible --name '^检测已停止$' | head -n1)
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  sleep 0.5
  printf 'nothing copied' | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+c
  sleep 0.5
  xclip -o -selection clipboard | tr -d '\r' >"$tmp/box"
  grep -qF "$2" "$tmp/box" && grep -q '原因：' "$tmp/box" ||
    { cat "$tmp/box" >&2; fail "$1: the box does not name $2 and a reason"; }
  xdotool key Return
  wait_for 10 sh -c "! xdotool search --onlyvisible --name '^检测已停止$' | grep -q ." ||
    fail "$1: Return did not close the box"
}

# 2. A damaged archive: the run stops at its last entry, the box says so,
# and the scratch files of the entries before are gone.
"$make_long" "$tmp/damaged" 3 1 damaged
choose "$tmp/damaged"
stopped_box "damaged archive" long.zip
banner long >>"$expected"
read_log "$tmp/log"
cmp -s "$tmp/log" "$expected" || { diff "$expected" "$tmp/log" >&2 || true; fail "log after the damaged archive"; }
[ "$(listing "$tmp/damaged")" = "123456.dex long.zip mine.dex notes.txt" ] ||
  fail "damaged folder: $(listing "$tmp/damaged")"
grep -qF 'velquist: detection ended: unpack entry: ' "$tmp/stderr" &&
  grep -qF 'long.zip (classes3.dex): CRC-32 mismatch (damaged data)' "$tmp/stderr" ||
  fail "standard error: $(cat "$tmp/stderr")"
echo "damaged archive: stopped, the box seen and closed, no scratch file left"

# 3. a.apk beside A.ZIP: the names clash on Windows, the run stops at the
# rename and renames nothing; the log gets no line.
mkdir "$tmp/clash"
cp "$tmp/sample/shop.zip" "$tmp/clash/a.apk"
printf 'an archive of the user' >"$tmp/clash/A.ZIP"
choose "$tmp/clash"
stopped_box "name clash" "a.apk"
read_log "$tmp/log"
cmp -s "$tmp/log" "$expected" || { diff "$expected" "$tmp/log" >&2 || true; fail "log after the clash"; }
[ "$(listing "$tmp/clash")" = "A.ZIP a.apk" ] || fail "clash folder: $(listing "$tmp/clash")"
cmp -s "$tmp/clash/a.apk" "$tmp/sample/shop.zip" && [ "$(cat "$tmp/clash/A.ZIP")" = "an archive of the user" ] ||
  fail "the clash changed a file"
grep -qF 'velquist: detection ended: rename: ' "$tmp/stderr" || fail "standard error: $(cat "$tmp/stderr")"
echo "a.apk beside A.ZIP: stopped at the rename, nothing renamed"

# 4. 前往论坛 opens the forum page in the browser and appends nothing.
xdotool mousemove --window "$win" $((386 + 76)) $((472 + 19)) click 1
wait_for 30 test -s "$tmp/opened" || fail "no browser was started"
[ "$(cat "$tmp/opened")" = "$forum" ] || fail "opened $(cat "$tmp/opened")"
read_log "$tmp/log"
cmp -s "$tmp/log" "$expected" || fail "the forum button changed the log"
echo "前往论坛: the browser was asked for $forum"
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
ended_by "alt+F4"
[ "$status" = 0 ] || fail "exit status $status after alt+F4"

# 5. Ends in the middle of a long run: a folder of several long archives,
# so that the run appends (and handles the window's messages) between them
# while scratch files come and go.
long_folder() {  # long_folder DIR: eight archives of six 8 MiB dex entries
  local i
  mkdir -p "$1" "$tmp/one"
  for i in 1 2 3 4 5 6 7 8; do
    "$make_long" "$tmp/one" 6 8
    mv "$tmp/one/long.apk" "$1/long$i.apk"
  done
  mv "$tmp/one/mine.dex" "$tmp/one/123456.dex" "$tmp/one/notes.txt" "$1/"
  rm -r "$tmp/one"
}
# mid_run END...: a long run started, END (a command) run once the run has a
# scratch file in the folder; sets $status and $folder.
long_runs=0
mid_run() {
  long_runs=$((long_runs + 1))
  folder="$tmp/long$long_runs"
  long_folder "$folder"
  start_velquist "$tmp/work"
  choose "$folder"
  wait_for 60 sh -c "ls '$folder' | grep -E '^[0-9a-f]{6}\.dex$' | grep -vxq 123456.dex" ||
    fail "$1: no scratch file came"
  ended_at=$SECONDS
  "${@:2}"
  ended_by "$1"
}
# no_scratch_left WHAT: the long folder holds the user's files and each
# archive once, renamed whole (every .apk became .zip before the first
# archive was read), and no scratch file.
no_scratch_left() {
  local want="123456.dex long1.zip long2.zip long3.zip long4.zip long5.zip long6.zip long7.zip"
  want="$want long8.zip mine.dex notes.txt"
  [ "$(listing "$folder")" = "$want" ] || fail "$1: left $(listing "$folder")"
  [ "$(cat "$folder/mine.dex")" = "the user's own file" ] || fail "$1: mine.dex changed"
}
quietly() { "$@" >/dev/null 2>&1; }  # taskkill's messages are in the prefix's code page
mid_run "taskkill /F" quietly wine taskkill /F /IM velquist.exe
[ "$status" != 0 ] || fail "taskkill /F: exit status 0"
wait_for 10 sh -c "[ -z \"\$(ls '$folder' | grep -E '^[0-9a-f]{6}\.dex$' | grep -vx 123456.dex)\" ]" ||
  fail "taskkill /F left $(scratch_files "$folder")"
no_scratch_left "taskkill /F"
echo "taskkill /F in the middle of a run: no scratch file left"

kill_wine_process() { kill -KILL "$app"; }
mid_run "SIGKILL" kill_wine_process
wait_for 10 sh -c "[ -z \"\$(ls '$folder' | grep -E '^[0-9a-f]{6}\.dex$' | grep -vx 123456.dex)\" ]" ||
  fail "SIGKILL left $(scratch_files "$folder")"
no_scratch_left "SIGKILL"
echo "SIGKILL of the Wine process in the middle of a run: no scratch file left"

# Without /F, taskkill sends WM_CLOSE: the window closes as with its close
# button, the run stops at its next append and removes its scratch files,
# no box opens, the program ends with status 0.
mid_run "taskkill" quietly wine taskkill /IM velquist.exe
[ "$status" = 0 ] || fail "taskkill: exit status $status"
[ $((SECONDS - ended_at)) -lt 20 ] || fail "taskkill: the run went on ($((SECONDS - ended_at)) s)"
[ -z "$(scratch_files "$folder")" ] || fail "taskkill left $(scratch_files "$folder")"
no_scratch_left "taskkill"
grep -qF 'velquist: detection ended: append to the log pane: the window has been closed' "$tmp/stderr" ||
  fail "taskkill: standard error: $(cat "$tmp/stderr")"
echo "taskkill (WM_CLOSE) in the middle of a run: closed as by its close button"

# The session's end (log-off, shut-down, restart; wineboot sends
# WM_QUERYENDSESSION and WM_ENDSESSION): the window is closed at the
# question and the run stops; Wine, like Windows, ends the process as soon
# as it has answered WM_ENDSESSION, which comes inside the same processing
# of events, so the process may end before the run has removed its files:
# Windows removes them (delete-on-close), and no rename is cut.
mid_run "the session's end" quietly wine wineboot --end-session
[ "$status" = 0 ] || [ "$status" = 137 ] || fail "the session's end: exit status $status"
[ $((SECONDS - ended_at)) -lt 20 ] || fail "the session's end: the run went on ($((SECONDS - ended_at)) s)"
wait_for 10 sh -c "[ -z \"\$(ls '$folder' | grep -E '^[0-9a-f]{6}\.dex$' | grep -vx 123456.dex)\" ]" ||
  fail "the session's end left $(scratch_files "$folder")"
no_scratch_left "the session's end"
echo "the session's end in the middle of a run: ended (status $status), no scratch file left"

# 6. 150 %: the system's dots per inch (LogPixels) set in the prefix; the
# per-monitor aware program makes its 588x543 client area that much larger.
# (At 192 dots per inch Wine 8 gives the window the whole screen and paints
# part of it; at 144 the lowest 47 pixels stay unpainted in a screenshot.)
for dpi in 96 144; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
    fail "LogPixels $dpi"
  start_velquist "$tmp/work"
  want="$(((588 * dpi + 48) / 96))x$(((543 * dpi + 48) / 96))"  # rounded, as the toolkit does
  [ "$(client_size)" = "$want" ] || fail "$dpi dpi: client size $(client_size), not $want"
  if [ -n "$shots" ]; then
    xdotool mousemove 0 0
    sleep 1
    import -window "$win" "$shots/velquist-$dpi-dpi.png"
  fi
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  ended_by "alt+F4 at $dpi dpi"
  echo "$dpi dpi: client area $want"
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

# 7. The installer and the uninstaller, silently; the Start-menu shortcut
# starts the program in %LOCALAPPDATA%\Velquist, where it writes its images.
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
programs="$user_dir/AppData/Local/Programs/Velquist"
work="$user_dir/AppData/Local/Velquist"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velquist.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist'
wine "$setup" /S || fail "the installer failed"
installed="LICENSE.txt README.txt THIRD-PARTY-LICENSES.txt uninstall.exe velquist.exe"
[ "$(listing "$programs")" = "$installed" ] || fail "installed: $(listing "$programs")"
cmp -s "$programs/velquist.exe" "$exe" || fail "the installed velquist.exe is not the one built"
[ -d "$work" ] && [ -z "$(ls -A "$work")" ] || fail "no empty working folder"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
strings -el "$shortcut" | grep -q 'AppData\\Local\\Velquist$' ||
  fail "the shortcut's working folder is not %LOCALAPPDATA%\\Velquist"
wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
  fail "no uninstaller registered"
# Started as the Start menu starts it: the shortcut opened by the shell.
wine start /unix "$shortcut" >/dev/null 2>&1 &
pids+=($!)
wait_for 60 xdotool search --onlyvisible --name "$title" || fail "the shortcut started no window"
win=$(xdotool search --onlyvisible --name "$title" | head -n1)
cmp -s "$work/tb.ico" "$here/../app/resources/tb.ico" || fail "tb.ico not in the working folder"
cmp -s "$work/beijing.png" "$here/../app/resources/beijing.png" ||
  fail "beijing.png not in the working folder"
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
wait_for 30 sh -c "! xdotool search --onlyvisible --name '$title' | grep -q ." ||
  fail "the installed program did not end"
echo "installed: the shortcut starts velquist.exe in %LOCALAPPDATA%\\Velquist"
# The uninstaller removes what was installed and the two images; a file of
# the user's in the working folder stays, and so does the folder.
printf 'mine' >"$work/mine.txt"
wine "$programs/uninstall.exe" /S || fail "the uninstaller failed"
wait_for 30 test ! -e "$programs" || fail "the program folder stayed: $(listing "$programs")"
[ ! -e "$shortcut" ] || fail "the shortcut stayed"
[ "$(listing "$work")" = "mine.txt" ] || fail "the working folder holds $(listing "$work")"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller stayed registered"
# Without the user's file, the working folder goes too.
rm "$work/mine.txt"
wine "$setup" /S || fail "the second install failed"
wine "$programs/uninstall.exe" /S || fail "the second uninstall failed"
wait_for 30 test ! -e "$work" || fail "the empty working folder stayed"
echo "uninstalled: everything installed and the two images gone, the user's file kept"
echo "end-to-end test under Wine passed"
