#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the built program in a real X server (Xvfb + openbox),
# operated as a person would: it checks the window's title, size, position,
# that it can't be resized or maximized and that its WM_CLASS is the desktop
# entry's StartupWMClass, that it writes its images into the working
# directory it was started in, presses 点击检测, types the folder into the
# dialog, reads the log pane back through the clipboard, presses 前往论坛
# with a stand-in browser, and closes the window.
# Usage: e2e_x11_test.sh VELQUIST MAKE_SAMPLE_FOLDER FORUM_URL [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
velquist=$(realpath "$1")
make_sample=$(realpath "$2")
forum="$3"
screenshot="${4:+$(realpath -m "$4")}"

start_x

# A stand-in browser that records the address it is asked to open.
mkdir -p "$tmp/bin" "$tmp/work" "$tmp/scan"
cat >"$tmp/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >> "$tmp/opened"
STUB
chmod +x "$tmp/bin/xdg-open"
"$make_sample" "$tmp/scan"

start_app "$tmp/work" env PATH="$tmp/bin:$PATH" "$velquist"
cd "$tmp/work"

# Title, client size, frame position, fixed size, once the window manager
# has framed the window.
[ "$(xdotool getwindowname "$win")" = "Velquist-by Marrowen" ] || fail "title"
geometry() { xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
  /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
read -r cx cy cw ch < <(geometry)
[ "$cw" = 588 ] && [ "$ch" = 543 ] || fail "client size ${cw}x${ch}"
read -r left _ top _ < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
[ $((cx - left)) = $(((1280 - 588) / 2)) ] && [ $((cy - top)) = $(((800 - 543) / 2)) ] ||
  fail "frame at $((cx - left)),$((cy - top))"
xprop -id "$win" WM_NORMAL_HINTS | grep -q 'program specified minimum size: 588 by 543' || fail "min size"
xprop -id "$win" WM_NORMAL_HINTS | grep -q 'program specified maximum size: 588 by 543' || fail "max size"
xdotool windowsize "$win" 800 700
sleep 0.5
read -r _ _ cw ch < <(geometry)
[ "$cw" = 588 ] && [ "$ch" = 543 ] || fail "resized to ${cw}x${ch}"
# Close and minimize, no maximize: in the Motif hints the program sets
# (functions, decorations) and in what the window manager then allows.
read -r _ functions decorations _ < <(xprop -id "$win" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
[ $((functions & 0x10)) = 0 ] && [ $((decorations & 0x40)) = 0 ] ||
  fail "maximize offered: Motif hints $functions $decorations"
[ $((functions & 0x28)) = $((0x28)) ] || fail "no close or minimize: Motif functions $functions"
allowed=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
! grep -q MAXIMIZE <<<"$allowed" || fail "the window manager allows maximize: $allowed"
grep -q _NET_WM_ACTION_MINIMIZE <<<"$allowed" && grep -q _NET_WM_ACTION_CLOSE <<<"$allowed" ||
  fail "allowed: $allowed"
# Docks match the window to the desktop entry by its WM_CLASS.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$here/../app/resources/org.velquist.velquist.desktop.in")
xprop -id "$win" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"[^\"]*\", \"$wm_class\"" ||
  fail "$(xprop -id "$win" WM_CLASS), StartupWMClass=$wm_class"
cmp -s tb.ico "$here/../app/resources/tb.ico" || fail "tb.ico"
cmp -s beijing.png "$here/../app/resources/beijing.png" || fail "beijing.png"

# 点击检测, then the folder typed into the dialog.
choose_folder_in "$win" "$tmp/scan"
wait_for 20 sh -c "! xdotool search --onlyvisible --name . | grep -vx '$win' | grep -q ." ||
  fail "the dialog stayed"
wait_for 20 test -e "$tmp/scan/shop.zip" || fail "shop.apk was not renamed"
sleep 1
if [ -n "$screenshot" ]; then
  xdotool mousemove 0 0
  sleep 0.3
  import -window root -crop "$((588 + left * 2))x$((543 + top + left))+$((cx - left))+$((cy - top))" \
    "$screenshot"
fi

# The log pane's text, selected and copied as a person would.
xdotool mousemove --window "$win" 200 300 click 1
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.5
xclip -o -selection clipboard >"$tmp/log" || fail "nothing on the clipboard"
expected="$tmp/expected"
{
  printf '%s\n' "====================================shop==================================="
  printf '%s\n' "Assets文件夹中发现版权侠广告配置" "接下来开始检测dex文件" "(若无输出则表示可能不存在引流配置)"
  printf '%s\n' "加固状态:360加固" "请先脱壳再使用本工具" "dex文件中发现微云广告配置"
  printf '%s\n' "dex文件中发现本地弹窗配置" "dex文件中发现本地弹窗配置"
} >"$expected"
cmp -s "$tmp/log" "$expected" || { diff "$expected" "$tmp/log" >&2; fail "log text"; }
[ "$(ls "$tmp/scan" | sort | tr '\n' ' ')" = "mine.dex shop.zip " ] || fail "scan folder: $(ls "$tmp/scan")"
[ "$(cat "$tmp/scan/mine.dex")" = "the user's own file" ] || fail "mine.dex changed"

# 前往论坛 opens the forum page and appends nothing.
xdotool mousemove --window "$win" $((386 + 76)) $((472 + 19)) click 1
wait_for 10 test -s "$tmp/opened" || fail "no browser was started"
[ "$(cat "$tmp/opened")" = "$forum" ] || fail "opened $(cat "$tmp/opened")"
xdotool mousemove --window "$win" 200 300 click 1
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
xclip -o -selection clipboard | cmp -s - "$expected" || fail "the forum button changed the log"

# Closing the window ends the program with status 0.
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
wait_for 10 sh -c "! kill -0 $app" || fail "the program did not end"
wait "$app" || fail "exit status $?"
echo "end-to-end test passed"
